#pragma once
// The player's retention day: whole days since the first day the game ran on this device.
// Day zero is kept in the settings store, so it survives restarts and updates of the game.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestavo {

class Retention {
  public:
    static constexpr std::string_view RETENTION_TIMESTAMP = "retentionStamp";

    // Stamps day zero if this is the first run, then counts the days up to now.
    Retention();

    // The count made at construction; it does not move on past midnight while the game runs.
    // While the device clock lies before day zero the count is negative and is made again at
    // every read, so it recovers once the clock is put right.
    int32_t Day();

  private:
    void StampDayZeroIfAbsent(int64_t nowLocalTicks);
    void UpdateDay(int64_t nowLocalTicks);
    // Stores today at 00:00 (with the current seconds) and returns the text stored.
    std::string WriteStamp(int64_t nowLocalTicks);

    int32_t day = -1;
};

}  // namespace Kestavo
