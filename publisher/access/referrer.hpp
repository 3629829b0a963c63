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

// Stored by value under "PREF_REFERRER": the numbers belong to the stored format. Only value 1
// is ever tested for or sent; the others are the networks a referrer source may report, kept
// by number so that a stored value reads back as it was written.
enum class Network {
    Facebook = 1,
    Network2 = 2,
    Network3 = 3,
    Network4 = 4,
    Network5 = 5,
    Network6 = 6,
    Network7 = 7,
    Network8 = 8,
    Network9 = 9,
    Network10 = 10,
    Network11 = 11,
    Network12 = 12,
    Network13 = 13,
};

// "facebook" for Network::Facebook, the one name the report sends; "" for every other value.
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
