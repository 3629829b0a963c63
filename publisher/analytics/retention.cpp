#include "publisher/analytics/retention.hpp"

#include <string>

#include "engine/log/log.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/analytics/date_stamp.hpp"

namespace Kestavo {
namespace {

std::string StoreName() {
    const auto& file = engine::Settings::Store().File();
    return file.empty() ? std::string("settings store (in memory)")
                        : "settings store " + file.string();
}

}  // namespace

Retention::Retention() {
    // One reading of the clock for both steps: two could fall on either side of midnight.
    const int64_t nowLocalTicks = LocalTicksNow();
    StampDayZeroIfAbsent(nowLocalTicks);
    UpdateDay(nowLocalTicks);
}

int32_t Retention::Day() {
    if (day < 0) UpdateDay(LocalTicksNow());
    return day;
}

void Retention::StampDayZeroIfAbsent(int64_t nowLocalTicks) {
    if (engine::Settings::Store().HasKey(RETENTION_TIMESTAMP)) return;
    WriteStamp(nowLocalTicks);
}

void Retention::UpdateDay(int64_t nowLocalTicks) {
    const std::string text = engine::Settings::Store().GetString(RETENTION_TIMESTAMP, "");
    StampReading stamp = ReadLocalDateStamp(text);
    if (!stamp.localTicks) {
        engine::Log::Warning(StoreName() + ": \"" + std::string(RETENTION_TIMESTAMP) + "\" = \"" +
                             text + "\" is not a date stamp (" + std::string(stamp.problem) +
                             "); day zero is stamped again from today");
        stamp = ReadLocalDateStamp(WriteStamp(nowLocalTicks));
    }
    // Only a clock outside the years 1 to 9999 makes even a fresh stamp unreadable.
    const int64_t dayZero = stamp.localTicks.value_or(nowLocalTicks);
    // Local readings on both sides, so a day is a calendar day even across a clock change.
    day = static_cast<int32_t>((nowLocalTicks - dayZero) / kTicksPerDay);
}

std::string Retention::WriteStamp(int64_t nowLocalTicks) {
    const std::string text = LocalDateStampText(SameDayAtHour(nowLocalTicks, 0));
    engine::Settings::Store().SetString(RETENTION_TIMESTAMP, text);
    // Written through at once: a first session killed before its next flush would otherwise
    // find no stamp at the next start and begin the count again.
    engine::Settings::FlushStore();
    return text;
}

}  // namespace Kestavo
