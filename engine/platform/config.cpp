/*
 * Reads a JSON file of named groups into typed settings and answers lookups with the file's value
 * or a built-in default. One static table gives each setting its key, default, limits and text
 * check, and the type held by the default decides which JSON values Read accepts and which getters
 * can return the setting. Load discards the previous values, then stores those that pass Read; a
 * refused value is logged and leaves no entry, so Lookup falls back to the table.
 */
#include "engine/platform/config.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/log/log.hpp"
#include "engine/platform/url.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

using nlohmann::json;

// A configuration file is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kShownValueBytes = 40;

// The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
// negative there and count as below 0x20. With it they are 0x80 or more and pass.
bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool IsEmptyOrAdSdkKey(std::string_view text) {
    return text.empty() || IsAdSdkKey(text);
}

// Dots may only separate non-empty parts: "a.b" and plain "a" pass, while ".a", "a." and "a..b"
// fail.
bool IsPackageIdentifier(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    if (text.find("..") != std::string_view::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

bool IsHttpUrl(std::string_view text) {
    const std::string scheme = UrlScheme(text);
    return (scheme == "http" || scheme == "https") && !UrlHost(text).empty();
}

bool IsPlainFileName(std::string_view text) {
    // "." and ".." hold no '/', so they need a test of their own; they name directories, not
    // files.
    return !text.empty() && text != "." && text != ".." &&
           text.find('/') == std::string_view::npos && !HasControlCharacters(text);
}

bool IsPathText(std::string_view text) {
    return !text.empty() && !HasControlCharacters(text);
}

// The double parameter makes defaultValue hold a double even when the table passes a literal such
// as 30, and that selects the number case in Expected and Read.
ConfigSetting Number(std::string_view key, double value, double minimum, double maximum) {
    ConfigSetting setting;
    setting.key = key;
    setting.defaultValue = value;
    setting.minimum = minimum;
    setting.maximum = maximum;
    return setting;
}
ConfigSetting WholeNumber(std::string_view key, int value, int minimum, int maximum) {
    ConfigSetting setting = Number(key, minimum, minimum, maximum);
    // Number has just stored a double here. Assigning an int switches the variant to its int
    // alternative, which is what marks the setting as a whole number.
    setting.defaultValue = value;
    return setting;
}
ConfigSetting Flag(std::string_view key, bool value) {
    ConfigSetting setting;
    setting.key = key;
    setting.defaultValue = value;
    return setting;
}
// Read calls isValid on the file's text, and form is the wording Expected uses to say what would
// have passed, so the two must be changed together.
ConfigSetting Text(std::string_view key, std::string value, bool (*isValid)(std::string_view),
                   std::string_view form, bool secret = false) {
    ConfigSetting setting;
    setting.key = key;
    setting.defaultValue = std::move(value);
    setting.isValid = isValid;
    setting.form = form;
    setting.secret = secret;
    return setting;
}

// Built on the first call and kept until the program ends, so the span from Schema and the
// pointers from FindSetting stay valid. The array size must follow the table: an extra entry does
// not compile, but a missing one leaves a blank setting at the end.
const std::array<ConfigSetting, 13>& Settings() {
    namespace K = ConfigKey;
    static const std::array<ConfigSetting, 13> settings = {
        Number(K::kHttpTimeoutSeconds, 30, 0.1, 600),
        Flag(K::kHttpFollowRedirects, true),
        WholeNumber(K::kHttpMaxRedirects, 5, 0, 20),
        Text(K::kPackageIdentifier, "com.kestavo.brovik", IsPackageIdentifier,
             "a package identifier such as com.kestavo.brovik"),
        // Relative paths are read from the data directory.
        Text(K::kRemoteSettingsFile, "remote-settings.json", IsPathText,
             "a file path without control characters"),
        Text(K::kAdSdkKey, "", IsEmptyOrAdSdkKey, "86 characters of letters, digits, '-' and '_'",
             /*secret=*/true),
        Number(K::kTestAdLoadLatencySeconds, 0.5, 0, 60),
        Number(K::kTestAdFillRate, 1, 0, 1),
        Number(K::kTestAdInterstitialAutoCloseSeconds, 3, 0, 3600),
        Number(K::kTestAdDisplayFailureRate, 0, 0, 1),
        Text(K::kAnalyticsFileName, "analytics.jsonl", IsPlainFileName,
             "a file name without '/' or control characters"),
        Text(K::kAccessReportUrl, "http://127.0.0.1:3000/client/access", IsHttpUrl,
             "an http or https URL"),
        WholeNumber(K::kAccessReportRetryThreshold, 1, 0, 1000),
    };
    return settings;
}

bool IsGroup(std::string_view name) {
    return std::any_of(Settings().begin(), Settings().end(), [&](const ConfigSetting& s) {
        // The length test comes first so that the index of the dot is within the key. For a key
        // "http.x" the name "http" matches, while "htt" fails because the next character is 'p',
        // not a dot.
        return s.key.size() > name.size() && s.key.starts_with(name) && s.key[name.size()] == '.';
    });
}

bool GroupHasSecret(std::string_view name) {
    return std::any_of(Settings().begin(), Settings().end(), [&](const ConfigSetting& s) {
        return s.secret && s.key.size() > name.size() && s.key.starts_with(name) &&
               s.key[name.size()] == '.';
    });
}

std::string FormatNumber(double value) {
    std::ostringstream out;
    // Fifteen significant digits keep binary rounding out of the messages: 0.1 prints as 0.1
    // rather than 0.10000000000000001, and 600 prints without a decimal point.
    out.precision(15);
    out << value;
    return out.str();
}

std::string Describe(const ConfigValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + EscapeForLog(v, kShownValueBytes) + "\"";
            } else {
                return FormatNumber(static_cast<double>(v));
            }
        },
        value);
}

std::string Expected(const ConfigSetting& setting) {
    const std::string range =
        " from " + FormatNumber(setting.minimum) + " to " + FormatNumber(setting.maximum);
    // The case numbers are the positions of bool, int and double in ConfigValue, with text as the
    // default case. Reordering the variant's types would silently change the meaning here and in
    // Read.
    switch (setting.defaultValue.index()) {
        case 0:
            return "true or false";
        case 1:
            return "a whole number" + range;
        case 2:
            return "a number" + range;
        default:
            return setting.form.empty() ? std::string("text") : std::string(setting.form);
    }
}

// The value as the file gave it, or nothing when it does not fit the setting.
std::optional<ConfigValue> Read(const ConfigSetting& setting, const json& value) {
    const double low = setting.minimum;
    const double high = setting.maximum;
    switch (setting.defaultValue.index()) {
        case 0:
            if (value.is_boolean()) return value.get<bool>();
            return std::nullopt;
        case 1:
            // The library also reports unsigned numbers as integers, so this test must come first.
            // Comparing as uint64_t keeps a value beyond the int64_t range from wrapping into the
            // allowed one; it needs a maximum of zero or more. With limits 0 to 20, 5 is accepted
            // and 21 refused. A value written as 5.0 is a floating-point number and fits neither
            // branch.
            if (value.is_number_unsigned()) {
                const auto n = value.get<uint64_t>();
                if (n <= static_cast<uint64_t>(high) && static_cast<double>(n) >= low) {
                    return static_cast<int>(n);
                }
            } else if (value.is_number_integer()) {
                const auto n = value.get<int64_t>();
                if (static_cast<double>(n) >= low && static_cast<double>(n) <= high) {
                    return static_cast<int>(n);
                }
            }
            return std::nullopt;
        case 2:
            // Integers count as numbers too, so 30 and 30.0 both work. With limits 0.1 to 600,
            // 0.05 is refused, not raised to the minimum.
            if (value.is_number()) {
                const double n = value.get<double>();
                if (std::isfinite(n) && n >= low && n <= high) return n;
            }
            return std::nullopt;
        default:
            if (value.is_string()) {
                std::string text = value.get<std::string>();
                // A setting without a check takes any string.
                if (!setting.isValid || setting.isValid(text)) return text;
            }
            return std::nullopt;
    }
}

}  // namespace

bool IsAdSdkKey(std::string_view text) {
    return text.size() == 86 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

std::span<const ConfigSetting> Config::Schema() {
    return Settings();
}

const ConfigSetting* Config::FindSetting(std::string_view key) {
    for (const ConfigSetting& s : Settings()) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

std::string Config::Quoted() const {
    return "config file '" + EscapeForLog(file_.string(), 200) + "'";
}

bool Config::Load(const std::filesystem::path& file) {
    // Done before anything can fail, so a failed load leaves the defaults rather than the previous
    // file's values, and Quoted already names the new file.
    values_.clear();
    file_ = file;
    const std::string usingDefaults = "; every setting keeps its default";

    std::string text;
    if (const std::error_code error = ReadWholeFile(file, kMaxFileBytes, text)) {
        const std::string reason =
            error == std::errc::file_too_large
                ? "it is larger than " + std::to_string(kMaxFileBytes) + " bytes"
                : error.message();
        Log::Warning("cannot read " + Quoted() + ": " + reason + usingDefaults);
        return false;
    }
    // The parser would refuse bad UTF-8 too, but as a syntax error; testing first lets the message
    // name the real cause.
    if (!IsValidUtf8(text)) {
        Log::Warning(Quoted() + " is not UTF-8 text" + usingDefaults);
        return false;
    }
    json document;
    // parse_error derives from json::exception, so its handler must stay first, or the general one
    // would also take syntax errors.
    try {
        document = json::parse(text);
    } catch (const json::parse_error& failure) {
        // The parser's own messages quote the text it stopped at, which may be a piece of a
        // secret, so only the position is reported.
        Log::Warning(Quoted() + " is not valid JSON (error near byte " +
                     std::to_string(failure.byte) + ")" + usingDefaults);
        return false;
    } catch (const json::exception&) {
        // Only numbers beyond the range of a double get here.
        Log::Warning(Quoted() + " holds a number too large to read" + usingDefaults);
        return false;
    }
    // A bare number, string or array is valid JSON as well, but has no group names to walk.
    if (!document.is_object()) {
        Log::Warning(Quoted() + " must hold a JSON object of groups such as \"http\"" +
                     usingDefaults);
        return false;
    }

    auto readSetting = [&](const ConfigSetting& setting, const json& value) {
        if (std::optional<ConfigValue> read = Read(setting, value)) {
            values_.emplace(std::string(setting.key), std::move(*read));
            return;
        }
        const std::string where = Quoted() + ": key '" + std::string(setting.key) + "'";
        // This branch must return before the message below, which prints the value from the file.
        if (setting.secret) {
            Log::Error(where + " must be " + Expected(setting) + " (value hidden); it is not used");
            return;
        }
        Log::Warning(where + " has value " + EscapeForLog(value.dump(), kShownValueBytes) +
                     ", expected " + Expected(setting) + "; using the default " +
                     Describe(setting.defaultValue));
    };

    for (const auto& [groupName, group] : document.items()) {
        if (!IsGroup(groupName)) {
            Log::Warning(Quoted() + ": unknown key '" + EscapeForLog(groupName) + "' is ignored");
            continue;
        }
        if (!group.is_object()) {
            // A string or number in place of the group may be the secret itself, written one level
            // too high, so nothing of it is shown if any setting in the group is secret.
            const std::string shown = GroupHasSecret(groupName)
                                          ? std::string("(hidden)")
                                          : EscapeForLog(group.dump(), kShownValueBytes);
            Log::Warning(Quoted() + ": key '" + groupName + "' has value " + shown +
                         ", expected an object of settings; its settings keep their defaults");
            continue;
        }
        for (const auto& [name, value] : group.items()) {
            // Settings lie exactly one level down: group "http" and name "x" give "http.x". An
            // object found here is treated as a plain value, and Read refuses it.
            const std::string key = groupName + "." + name;
            if (const ConfigSetting* setting = FindSetting(key)) {
                readSetting(*setting, value);
            } else {
                Log::Warning(Quoted() + ": unknown key '" + EscapeForLog(key) + "' is ignored");
            }
        }
    }
    // True means the file was read as an object of groups; single settings may still have been
    // refused.
    return true;
}

// Null only for a key the table lacks. A known key that the file leaves out yields the table's
// default, not the caller's fallback: GetDouble for the HTTP timeout with fallback 10 then returns
// 30. The result may point into values_, so it must not be kept across a Load.
const ConfigValue* Config::Lookup(std::string_view key, std::string_view wanted) const {
    const ConfigSetting* setting = FindSetting(key);
    if (!setting) {
        Log::Warning("config: there is no setting '" + EscapeForLog(key) + "'; asked for " +
                     std::string(wanted) + ", the caller's fallback is used");
        return nullptr;
    }
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : &setting->defaultValue;
}

namespace {
void WarnWrongType(std::string_view key, std::string_view wanted) {
    Log::Warning("config: setting '" + std::string(key) + "' is not " + std::string(wanted) +
                 "; the caller's fallback is used");
}
}  // namespace

std::string Config::GetString(std::string_view key, std::string fallback) const {
    const ConfigValue* value = Lookup(key, "text");
    if (!value) return fallback;
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    // Read stores the same type as the default, so a mismatch here comes from the caller choosing
    // the wrong getter, not from the file.
    WarnWrongType(key, "text");
    return fallback;
}

double Config::GetDouble(std::string_view key, double fallback) const {
    const ConfigValue* value = Lookup(key, "a number");
    if (!value) return fallback;
    if (const auto* number = std::get_if<double>(value)) return *number;
    // An int converts to double exactly, so whole-number settings can be read this way without a
    // warning.
    if (const auto* whole = std::get_if<int>(value)) return *whole;
    WarnWrongType(key, "a number");
    return fallback;
}

// A setting declared with Number holds a double even when its value is whole, such as 3, so asking
// for it here warns and returns the fallback instead of cutting off a fraction.
int Config::GetInt(std::string_view key, int fallback) const {
    const ConfigValue* value = Lookup(key, "a whole number");
    if (!value) return fallback;
    if (const auto* whole = std::get_if<int>(value)) return *whole;
    WarnWrongType(key, "a whole number");
    return fallback;
}

bool Config::GetBool(std::string_view key, bool fallback) const {
    const ConfigValue* value = Lookup(key, "true or false");
    if (!value) return fallback;
    if (const auto* flag = std::get_if<bool>(value)) return *flag;
    WarnWrongType(key, "true or false");
    return fallback;
}

// True even when the file repeats the default; false when the file named the setting but its value
// was refused.
bool Config::IsFromFile(std::string_view key) const {
    return values_.find(key) != values_.end();
}

}  // namespace engine
