/*
 * Maps ad formats and banner positions to fixed lower-case texts, returned as views of string
 * literals that stay valid for the whole run.
 */
#include "engine/sdk/ad_mediation.hpp"

namespace engine {

std::string_view FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::None:
            break;
    }
    // None breaks out of the switch to here, as would a value outside the enum.
    return "";
}

std::string_view PositionName(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
            return "top-left";
        case BannerPosition::TopCenter:
            return "top-center";
        case BannerPosition::TopRight:
            return "top-right";
        case BannerPosition::Centered:
            return "centered";
        case BannerPosition::BottomLeft:
            return "bottom-left";
        case BannerPosition::BottomCenter:
            return "bottom-center";
        case BannerPosition::BottomRight:
            return "bottom-right";
    }
    // Each named position returns above, so only a value outside the enum gets here.
    return "";
}

}  // namespace engine
