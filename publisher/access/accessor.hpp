#pragma once
// Decides whether today's access report is still due and posts it, with a bounded retry.
//
// "Today" is the UTC calendar day: the last successful report's date is kept under
// "PREF_LAST_ACCESS_DATE" as yyyy-MM-dd ("new" before the first one). A failed post is sent
// again after one second of real time, up to the retry threshold, never blocking the frame.
//
// Where the report goes: phones post to the publisher's HTTPS endpoint, every other platform
// to a development server on 127.0.0.1:3000 (tools/access-server); the config keys
// accessReport.url and accessReport.retryThreshold replace either. The form carries device
// identifiers, so plain HTTP is used for loopback URLs only: any other http:// URL is refused
// with an error and nothing is posted. Redirects are followed a few times, to HTTPS or
// loopback only, and only a final 2xx counts as delivered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/http_client.hpp"

namespace Kestavo {

class Identifier;
class Referrer;

class Accessor {
  public:
    static constexpr std::string_view kPublisherUrl = "https://access.kestavo.com/client/access";
    static constexpr int kMobileRetryThreshold = 10;
    static constexpr int kOtherRetryThreshold = 1;
    static constexpr int kMaxRedirects = 3;
    static constexpr double kRetryWaitSeconds = 1.0;
    static constexpr std::string_view lastAccess = "PREF_LAST_ACCESS_DATE";

    // Reads the platform and the config now; both objects must outlive this one.
    Accessor(Identifier& identifier, Referrer& referrer);

    // Posts today's report unless it was delivered already; at most one chain of attempts per
    // accessor, however often this is called.
    void Access();
    // Also notes whether a report was ever delivered, which makes the next one an "install".
    bool DidAccessToday();

    std::string CountryCode() const;
    // "android", "ios" or "unknown".
    const std::string& Platform() const { return platform_; }

    // The UTC date of `utcSeconds` as stored under "PREF_LAST_ACCESS_DATE".
    static std::string ShortDate(std::int64_t utcSeconds);

  private:
    void CreateFormAndPost();
    void PostAccess();
    void onWebRequestComplete(const engine::HttpResult& result);
    std::string TodayUtc() const;

    Identifier& identifier_;
    Referrer& referrer_;
    std::string platform_;
    int RETRY_THRESHOLD = kOtherRetryThreshold;
    std::string url;  // empty when the configured one was refused
    bool isInstall = false;
    int retryCount = 0;
    engine::HttpFields form;
    bool started_ = false;
    // Completions and retry timers that fire after this object is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Kestavo
