#pragma once
// The app's configuration: one JSON file whose path the app gives (there is none by default,
// and then every setting has its default). The file groups settings by service:
//
//   {
//     "http":         { "timeoutSeconds": 30, "followRedirects": true, "maxRedirects": 5,
//                       "caBundleFile": "" },
//     "app":          { "packageIdentifier": "com.kestavo.brovik" },
//     "remoteSettings": { "file": "remote-settings.json" },
//     "ads":          { "sdkKey": "<86 characters>" },
//     "testAds":      { "loadLatencySeconds": 0.5, "fillRate": 1, ... },
//     "accessReport": { "url": "http://127.0.0.1:3000/client/access", "retryThreshold": 1 }
//   }
//
// and code asks for a setting by its dotted name, "http.timeoutSeconds" (see ConfigKey).
// "http.caBundleFile" names a PEM file of the certificate authorities that https servers are
// verified against, instead of the system's store (the default, ""); a relative path is taken
// from the working directory. Certificates are verified either way.
// Every setting of the schema is read by some code; a key of the file that is not in the
// schema is read by nothing, and gets a warning naming the file and the key's path.
// A bad file never stops the game: a value of the wrong type or out of range, or a number too
// large for a double, gives a warning that names the file and the key, and only that setting
// keeps its default. Truncated JSON and text that is not UTF-8 spoil the whole file: a warning
// names the file and every setting keeps its default. Bytes of the file quoted in a warning
// are escaped (\xNN), never written raw.
//
// Loading and reading happen on the main thread, at once, in any phase (the app loads the
// file before the first frame).
//
// Secret settings (the ad SDK key) live in memory only: no log line carries their value, not
// even a piece of it, and there is no built-in value.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.hpp"

namespace engine {

namespace ConfigKey {
inline constexpr std::string_view kHttpTimeoutSeconds = "http.timeoutSeconds";
inline constexpr std::string_view kHttpFollowRedirects = "http.followRedirects";
inline constexpr std::string_view kHttpMaxRedirects = "http.maxRedirects";
inline constexpr std::string_view kHttpCaBundleFile = "http.caBundleFile";
inline constexpr std::string_view kPackageIdentifier = "app.packageIdentifier";
inline constexpr std::string_view kRemoteSettingsFile = "remoteSettings.file";
inline constexpr std::string_view kAdSdkKey = "ads.sdkKey";
inline constexpr std::string_view kTestAdLoadLatencySeconds = "testAds.loadLatencySeconds";
inline constexpr std::string_view kTestAdFillRate = "testAds.fillRate";
inline constexpr std::string_view kTestAdInterstitialAutoCloseSeconds =
    "testAds.interstitialAutoCloseSeconds";
inline constexpr std::string_view kTestAdDisplayFailureRate = "testAds.displayFailureRate";
inline constexpr std::string_view kAccessReportUrl = "accessReport.url";
inline constexpr std::string_view kAccessReportRetryThreshold = "accessReport.retryThreshold";
}  // namespace ConfigKey

using ConfigValue = std::variant<bool, int, double, std::string>;

// One entry of the schema. Numbers must lie in [minimum, maximum]; text must pass `isValid`
// (when set), which `form` describes for the warning.
struct ConfigSetting {
    std::string_view key;
    ConfigValue defaultValue;
    double minimum = 0;
    double maximum = 0;
    bool (*isValid)(std::string_view text) = nullptr;
    std::string_view form;
    bool secret = false;
};

class Config : public Service {
  public:
    // A configuration file is a few hundred bytes; anything this large is not one.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    Config() = default;
    explicit Config(Engine&) {}

    // Reads `file`, replacing whatever an earlier Load gave. Returns false, after a warning,
    // when the file as a whole cannot be used (missing, larger than kMaxFileBytes, not UTF-8,
    // not JSON, not an object); then every setting has its default.
    bool Load(const std::filesystem::path& file);
    const std::filesystem::path& File() const { return file_; }

    // The file's value if it gave a valid one, else the schema default. `fallback` is returned
    // (with a warning) only for a key the schema does not have or of another type; GetDouble
    // also reads whole-number settings.
    std::string GetString(std::string_view key, std::string fallback = {}) const;
    double GetDouble(std::string_view key, double fallback = 0) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // True when the value comes from the file rather than the default.
    bool IsFromFile(std::string_view key) const;

    static std::span<const ConfigSetting> Schema();
    static const ConfigSetting* FindSetting(std::string_view key);

  private:
    const ConfigValue* Lookup(std::string_view key, std::string_view wanted) const;
    std::string Quoted() const;
    void ReadSetting(const ConfigSetting& setting, const nlohmann::json& value);
    void WarnTooLarge(const ConfigSetting& setting, const std::string& token) const;

    std::filesystem::path file_;
    std::map<std::string, ConfigValue, std::less<>> values_;
};

// An ad SDK key: 86 characters, each a letter, a digit, '-' or '_'.
bool IsAdSdkKey(std::string_view text);

}  // namespace engine
