/*
 * Sends one access report per UTC day and remembers the day it was delivered. Access checks the
 * stored date, builds the form once and posts it; the completion handler either stores today's
 * date or schedules the same post again. Retries reuse the saved form, so an advertising id that
 * arrives after the form is built is not in that report. The URL and the retry limit are fixed at
 * construction.
 */
#include "publisher/access/accessor.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/url.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/settings/settings.hpp"
#include "engine/settings/utf8.hpp"
#include "publisher/access/identifier.hpp"
#include "publisher/access/referrer.hpp"

namespace Kestavo {
namespace {

using engine::Config;
using engine::ConfigKey::kAccessReportRetryThreshold;
using engine::ConfigKey::kAccessReportUrl;

std::string KnownPlatform(std::string name) {
    if (name == "android" || name == "ios") return name;
    return "unknown";
}

bool IsPhone(const std::string& platform) {
    return platform == "android" || platform == "ios";
}

Config& AppConfig() {
    return engine::Engine::Current().GetService<Config>();
}

// Phones without a configured URL take the built-in one unchecked; every other case reads the
// config value and must pass the HTTPS or loopback test. An empty result is the signal that makes
// PostAccess do nothing.
std::string ChooseUrl(const std::string& platform) {
    const Config& config = AppConfig();
    if (!config.IsFromFile(kAccessReportUrl) && IsPhone(platform)) {
        return std::string(Accessor::kPublisherUrl);
    }
    std::string url = config.GetString(kAccessReportUrl);
    if (engine::IsHttpsUrl(url) || engine::IsLoopbackUrl(url)) return url;
    engine::Log::Error("[PELLORA] config file '" + config.File().string() + "': " +
                       std::string(kAccessReportUrl) + " '" + engine::EscapeForLog(url, 200) +
                       "' is refused: the report carries device identifiers, so it goes over "
                       "HTTPS, or plain HTTP to a loopback address only; no report is sent");
    return "";
}

int ChooseRetryThreshold(const std::string& platform) {
    const Config& config = AppConfig();
    if (config.IsFromFile(kAccessReportRetryThreshold)) {
        return config.GetInt(kAccessReportRetryThreshold);
    }
    return IsPhone(platform) ? Accessor::kMobileRetryThreshold : Accessor::kOtherRetryThreshold;
}

// Applies to each redirect target the same rule as to the first URL, so a redirect cannot move the
// form onto plain HTTP outside loopback.
bool AllowRedirect(const std::string& target) {
    return engine::IsHttpsOrLoopbackUrl(target);
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// platform_ must stay declared before RETRY_THRESHOLD and url, because both are computed from it.
Accessor::Accessor(Identifier& identifier, Referrer& referrer)
    : identifier_(identifier),
      referrer_(referrer),
      platform_(KnownPlatform(engine::Device::Get().PlatformName())),
      RETRY_THRESHOLD(ChooseRetryThreshold(platform_)),
      url(ChooseUrl(platform_)) {}

std::string Accessor::CountryCode() const {
    return engine::Device::Get().LocaleRegion();
}

void Accessor::Access() {
    if (started_) return;
    started_ = true;
    if (!DidAccessToday()) CreateFormAndPost();
}

// Must run before CreateFormAndPost, which reads isInstall. The default "new" can never equal a
// yyyy-MM-dd date, so a first start counts as not yet reported.
bool Accessor::DidAccessToday() {
    const std::string last = engine::Settings::Store().GetString(lastAccess, "new");
    isInstall = last == "new";
    return TodayUtc() == last;
}

void Accessor::CreateFormAndPost() {
    form = {
        {"cc", CountryCode()},
        {"platform", platform_},
        {"package_name", engine::Device::Get().PackageIdentifier()},
        {"cuid", identifier_.CustomUser()},
        {"idfv", identifier_.ForVendor()},
        {"access_type", isInstall ? "install" : "access"},
    };
    // With tracking off the idfa field is left out altogether rather than sent empty.
    if (identifier_.TrackingEnabled()) form.emplace_back("idfa", identifier_.ForAdvertising());
    if (referrer_.Network() == Network::Facebook) {
        form.emplace_back("network", std::string(NetworkName(Network::Facebook)));
        form.emplace_back("deeplink_content", referrer_.ReferrerContent);
    }
    PostAccess();
}

void Accessor::PostAccess() {
    if (url.empty()) return;
    engine::HttpOptions options = engine::HttpOptions::FromConfig(AppConfig());
    options.followRedirects = true;
    // The config may lower the redirect limit but not raise it: 10 becomes 3, and -1 becomes 0.
    options.maxRedirects = std::clamp(options.maxRedirects, 0, kMaxRedirects);
    options.allowRedirect = AllowRedirect;
    // The callback holds a bare this, so it tests the weak pointer first; that expires when alive_
    // is destroyed along with the accessor.
    std::weak_ptr<bool> alive = alive_;
    engine::HttpClient::Get().PostForm(url, form, std::move(options),
                                       [this, alive](engine::HttpResult result) {
                                           if (!alive.expired()) onWebRequestComplete(result);
                                       });
}

void Accessor::onWebRequestComplete(const engine::HttpResult& result) {
    // A 3xx here is a redirect that was refused or one too many: the report did not arrive.
    const bool delivered = !result.connectionError && result.status >= 200 && result.status < 300;
    if (delivered) {
        engine::Log::Info("[PELLORA] SUCCESSFUL: " + std::to_string(result.status));
        engine::Settings::Store().SetString(lastAccess, TodayUtc());
        // Without this, a session ended without a quit reports "install" again next start.
        engine::Settings::FlushStore();
        return;
    }
    // The limit counts repeats, not posts: a threshold of 10 allows 11 posts, and 1 allows two.
    // Any failure uses up a repeat, whether a lost connection or a status such as 404.
    if (retryCount >= RETRY_THRESHOLD) return;
    ++retryCount;
    engine::Log::Info("[PELLORA] ERROR: " +
                      std::to_string(result.connectionError ? 0 : result.status));
    std::weak_ptr<bool> alive = alive_;
    engine::Engine::Current().CallAfterRealSeconds(kRetryWaitSeconds, [this, alive] {
        if (!alive.expired()) PostAccess();
    });
}

std::string Accessor::TodayUtc() const {
    return ShortDate(engine::WallClock::Get().UtcNowSeconds());
}

// Zero padding keeps the text in one fixed form, which DidAccessToday needs because it compares
// strings: year 2000, month 3, day 7 gives "2000-03-07".
std::string Accessor::ShortDate(std::int64_t utcSeconds) {
    const engine::CalendarTime date = engine::WallClock::UtcCalendar(utcSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.year),
                  date.month, date.day);
    return text;
}

}  // namespace Kestavo
