#pragma once
// The install network (which ad network the install came from) and the deep-link content that
// came with it. Nothing in the game finds a network by itself: initialize makes the
// information final at once, and CompleteFind, AlreadyHasReferrer and SetNetwork are where a
// referrer source would plug in.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kestavo {

// Stored by value under "PREF_REFERRER": the numbers belong to the stored format.
enum class Network {
    Facebook = 1,
    Google = 2,
    Unity = 3,
    AppLovin = 4,
    IronSource = 5,
    Vungle = 6,
    AdColony = 7,
    Chartboost = 8,
    TikTok = 9,
    Snapchat = 10,
    Twitter = 11,
    Apple = 12,
    Mintegral = 13,
};

// "facebook" for Network::Facebook, and so on; "" for a value outside the enumeration.
std::string_view NetworkName(Network network);

class Referrer {
  public:
    using OnReferrerReady = std::function<void()>;

    explicit Referrer(OnReferrerReady onReady);

    void initialize();
    void CompleteFind();
    bool IsReferrerReady() const { return isReferrerReady; }

    // Empty when no network is stored.
    std::optional<Kestavo::Network> Network() const;
    // An empty value leaves a stored network in place.
    void SetNetwork(std::optional<Kestavo::Network> network);
    bool AlreadyHasReferrer() const { return Network().has_value(); }

    std::string ReferrerContent;

  private:
    void MarkReady();

    bool isReferrerReady = false;
    OnReferrerReady onReferrerReady;
    std::string referrer;
};

}  // namespace Kestavo
