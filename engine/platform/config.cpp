/*
 * Reads a JSON settings file of named groups and answers typed lookups by "group.name" keys, with
 * a built-in default for each known key. The table in Settings() drives everything: the type of a
 * default decides which JSON values fit, how errors describe them, and which getter answers. Load
 * clears earlier results, checks the file in stages (size, UTF-8, oversized numbers, JSON, object)
 * and stores only the values that pass. The getters look there first and then in the table, so a
 * missing or broken file still leaves each setting usable. Rejected values are logged, except that
 * a setting marked secret never has its value shown.
 */
#include "engine/platform/config.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/platform/url.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

using nlohmann::json;

// Caps the bytes of a file's value that a log line quotes. Shown adds "..." after the cut, so its
// result can reach 43 bytes.
constexpr size_t kShownValueBytes = 40;

// Works on bytes. The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise
// be negative, fall below 0x20 and count as a control character.
bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool IsEmptyOrAdSdkKey(std::string_view text) {
    return text.empty() || IsAdSdkKey(text);
}

// The empty test comes first because front() and back() need at least one character. Dots may only
// separate non-empty parts, so "a.b" passes while ".a", "a." and "a..b" fail.
bool IsPackageIdentifier(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    if (text.find("..") != std::string_view::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// Looks at the scheme and the host only; the port, path and query are not checked here.
bool IsHttpUrl(std::string_view text) {
    const std::string scheme = UrlScheme(text);
    return (scheme == "http" || scheme == "https") && !UrlHost(text).empty();
}

bool IsPathText(std::string_view text) {
    return !text.empty() && !HasControlCharacters(text);
}

bool IsEmptyOrPathText(std::string_view text) {
    return text.empty() || IsPathText(text);
}

// Both ends of the range are allowed, since Read compares with >= and <=. The default must be a
// double here: its type is what makes Read accept fractions.
ConfigSetting Number(std::string_view key, double value, double minimum, double maximum) {
    ConfigSetting setting;
    setting.key = key;
    setting.defaultValue = value;
    setting.minimum = minimum;
    setting.maximum = maximum;
    return setting;
}
ConfigSetting WholeNumber(std::string_view key, int value, int minimum, int maximum) {
    // Number serves only to fill in the key and range. The default it sets is a double, so the
    // next line must replace it with an int, or the setting would be read as a fractional number.
    ConfigSetting setting = Number(key, minimum, minimum, maximum);
    setting.defaultValue = value;
    return setting;
}
ConfigSetting Flag(std::string_view key, bool value) {
    ConfigSetting setting;
    setting.key = key;
    setting.defaultValue = value;
    return setting;
}
// `form` completes the messages "must be ..." and "expected ...", so word it as a noun phrase and
// keep it in step with what isValid accepts. The default itself is not run through isValid.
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

// Built on the first call and kept until the program ends, so pointers and spans into it stay
// usable. Adding an entry means raising the array size in both places: too many entries fail to
// compile, but too few would leave a blank setting with an empty key at the end.
const std::array<ConfigSetting, 13>& Settings() {
    namespace K = ConfigKey;
    static const std::array<ConfigSetting, 13> settings = {
        Number(K::kHttpTimeoutSeconds, 30, 0.1, 600),
        Flag(K::kHttpFollowRedirects, true),
        WholeNumber(K::kHttpMaxRedirects, 5, 0, 20),
        // Empty: the system's store of certificate authorities.
        Text(K::kHttpCaBundleFile, "", IsEmptyOrPathText,
             "a file path without control characters, or \"\" for the system's store"),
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
        Text(K::kAccessReportUrl, "http://127.0.0.1:3000/client/access", IsHttpUrl,
             "an http or https URL"),
        WholeNumber(K::kAccessReportRetryThreshold, 1, 0, 1000),
    };
    return settings;
}

// A name is a group when some key continues it with a dot. The dot test keeps a mere prefix out:
// for a key "http.x", "http" matches but "htt" does not, as the next character is 'p'. The size
// test comes first so that the index stays inside the key.
bool IsGroup(std::string_view name) {
    return std::any_of(Settings().begin(), Settings().end(), [&](const ConfigSetting& s) {
        return s.key.size() > name.size() && s.key.starts_with(name) && s.key[name.size()] == '.';
    });
}

// Tells Load to hide whatever stands in place of the whole group, because a value written one
// level too high may be the secret itself.
bool GroupHasSecret(std::string_view name) {
    return std::any_of(Settings().begin(), Settings().end(), [&](const ConfigSetting& s) {
        return s.secret && s.key.size() > name.size() && s.key.starts_with(name) &&
               s.key[name.size()] == '.';
    });
}

// A value as the file gave it, cut short so one huge text cannot flood the log. JSON's own
// notation already escapes control characters, and parsed text is valid UTF-8, so the cut is
// made at a character boundary and nothing else needs escaping.
std::string Shown(const json& value) {
    // The replace handler makes dump substitute invalid UTF-8 instead of throwing, so building a
    // warning cannot fail for that reason.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() <= kShownValueBytes) return text;
    // text[cut] is the first byte left out. If it continues a character, the cut moves back to
    // that character's start: with a two-byte character at bytes 39 and 40, the cut goes from 40
    // to 39 and the whole character is dropped.
    size_t cut = kShownValueBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// Fifteen significant digits hide binary rounding, so 0.1 prints as "0.1" and 600 as "600". The
// longest such output is well under the buffer's 40 bytes.
std::string FormatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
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
                // Only int and double get here, and an int converts to double exactly, so whole
                // numbers print without a fraction.
                return FormatNumber(static_cast<double>(v));
            }
        },
        value);
}

// The index follows the order of ConfigValue's alternatives: bool, int, double, then text. Read
// switches on the same numbers, so reordering the alternatives means changing both. For a setting
// from 0.1 to 600 the result is "a number from 0.1 to 600".
std::string Expected(const ConfigSetting& setting) {
    const std::string range =
        " from " + FormatNumber(setting.minimum) + " to " + FormatNumber(setting.maximum);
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
            // nlohmann also reports unsigned numbers as integers, so this test must come first: a
            // value above the int64_t range would otherwise wrap when fetched as signed and might
            // land inside the range.
            if (value.is_number_unsigned()) {
                const auto n = value.get<uint64_t>();
                // Comparing with the maximum as integers avoids the rounding of huge values to
                // double. The cast needs a maximum of zero or more. Once both tests pass, the
                // value fits an int, because WholeNumber takes its limits as ints.
                if (n <= static_cast<uint64_t>(high) && static_cast<double>(n) >= low) {
                    return static_cast<int>(n);
                }
            } else if (value.is_number_integer()) {
                const auto n = value.get<int64_t>();
                if (static_cast<double>(n) >= low && static_cast<double>(n) <= high) {
                    return static_cast<int>(n);
                }
            }
            // A number written with a fraction or exponent, even 5.0, is a float to the parser and
            // is refused here.
            return std::nullopt;
        case 2:
            // Whole numbers count too, so both 30 and 30.0 suit a fractional setting.
            if (value.is_number()) {
                const double n = value.get<double>();
                if (std::isfinite(n) && n >= low && n <= high) return n;
            }
            return std::nullopt;
        default:
            if (value.is_string()) {
                std::string text = value.get<std::string>();
                // Without an isValid function any string is accepted.
                if (!setting.isValid || setting.isValid(text)) return text;
            }
            return std::nullopt;
    }
}

// A number of the file beyond the range of a double, and the object keys that lead to it from
// the top (up to the first list on the way).
struct TooLargeNumber {
    // For {"a": {"b": 1e999}} this holds "a", "b". For {"a": [1e999]} it holds just "a", since the
    // path stops at the list, and IsGroupValue then matches "a".
    std::vector<std::string> keys;
    std::string token;

    // The number is the value of `group` itself, or lies inside the value of `group.name`.
    bool IsGroupValue(std::string_view group) const { return keys.size() == 1 && keys[0] == group; }
    // Deeper numbers match as well: keys "a", "b", "c" count as inside "a.b", because the whole
    // value of that setting is spoilt.
    bool IsIn(std::string_view group, std::string_view name) const {
        return keys.size() >= 2 && keys[0] == group && keys[1] == name;
    }
};

// Lets the real parser decide, so the answer agrees with the later parse of the document.
// out_of_range must be caught before its base class, json::exception; a malformed token ends in
// the second handler and counts as not too large.
bool IsTooLargeForADouble(const std::string& token) {
    try {
        [[maybe_unused]] const json number = json::parse(std::string_view(token));
    } catch (const json::out_of_range&) {
        return true;
    } catch (const json::exception&) {
    }
    return false;
}

// A key as the file spells it, escapes decoded; a broken one is left for the parse to report.
std::string DecodedKey(std::string_view quoted) {
    try {
        const json key = json::parse(quoted);
        if (key.is_string()) return key.get<std::string>();
    } catch (const json::exception&) {
    }
    return std::string(quoted);
}

// nlohmann's parser gives up on the whole document at a number beyond the range of a double.
// Such numbers are found first and replaced by null, padded with spaces so that byte positions
// stay true, and listed in `found`: the rest of the file still reads, and the setting that held
// one keeps its default with a warning of its own. Only the JSON tokens that matter are told
// apart here (strings, brackets, ',' and ':'); anything malformed is left for the parse.
std::string WithoutTooLargeNumbers(std::string_view text, std::vector<TooLargeNumber>& found) {
    struct Level {
        bool isObject;
        std::string key;
    };
    // One entry per open bracket, outermost first. Each object remembers the last key read in it,
    // so together the entries spell the path to the current position.
    std::vector<Level> levels;
    bool expectingKey = false;
    // The scan reads `text` and edits this copy. Replacements keep the length, so one index serves
    // both.
    std::string readable(text);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // Strings are skipped whole, so brackets, commas and digits inside them are not taken
            // for structure. A backslash skips the character after it, which keeps an escaped
            // quote from ending the string.
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size()) break;
            // expectingKey is true only while the innermost open level is an object, so
            // levels.back() exists here. Strings after a ':' or inside a list are values and leave
            // the key alone.
            if (expectingKey) levels.back().key = DecodedKey(text.substr(i, end + 1 - i));
            i = end + 1;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            // Takes any run of characters that can occur in a number, without checking its
            // grammar.
            size_t end = text.find_first_not_of("0123456789+-.eE", i);
            if (end == std::string_view::npos) end = text.size();
            std::string token(text.substr(i, end - i));
            if (IsTooLargeForADouble(token)) {
                TooLargeNumber number{{}, token};
                for (const Level& level : levels) {
                    if (!level.isObject) break;
                    number.keys.push_back(level.key);
                }
                found.push_back(std::move(number));
                // "1e999" becomes "null" and one space. The subtraction cannot wrap: the shortest
                // literals beyond a double, such as 1e309, have five characters.
                readable.replace(i, token.size(), "null" + std::string(token.size() - 4, ' '));
            }
            i = end;
        } else {
            if (c == '{' || c == '[') {
                levels.push_back({c == '{', {}});
                expectingKey = c == '{';
            } else if (c == '}' || c == ']') {
                // Tolerates a stray closing bracket, and does not check that its kind matches the
                // opening one.
                if (!levels.empty()) levels.pop_back();
                expectingKey = false;
            } else if (c == ',') {
                // A comma announces a key only in an object; in a list the next string is another
                // value.
                expectingKey = !levels.empty() && levels.back().isObject;
            } else if (c == ':') {
                expectingKey = false;
            }
            ++i;
        }
    }
    return readable;
}

// Gives the first match in file order, or null. The pointer goes into `numbers`, so it lasts only
// while that vector is unchanged.
const TooLargeNumber* FindTooLarge(const std::vector<TooLargeNumber>& numbers,
                                   const auto& matches) {
    const auto it = std::find_if(numbers.begin(), numbers.end(), matches);
    return it == numbers.end() ? nullptr : &*it;
}

}  // namespace

// Refuses empty text; the setting itself allows that through IsEmptyOrAdSdkKey.
bool IsAdSdkKey(std::string_view text) {
    return text.size() == 86 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

std::span<const ConfigSetting> Config::Schema() {
    return Settings();
}

// A null result means the key is not in the table, which callers report as an unknown key. The
// match is exact, including case.
const ConfigSetting* Config::FindSetting(std::string_view key) {
    for (const ConfigSetting& s : Settings()) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

std::string Config::Quoted() const {
    return "config file '" + EscapeForLog(file_.string(), 200) + "'";
}

// True means the file was read as a JSON object, even if some or all of its settings were refused
// with a warning. False means no value was taken from it.
bool Config::Load(const std::filesystem::path& file) {
    // Cleared before anything can fail, so values from an earlier file never survive a failed
    // load. The path is stored next because Quoted, used in each message below, reads it.
    values_.clear();
    file_ = file;
    const std::string usingDefaults = "; every setting keeps its default";

    std::string text;
    if (const std::error_code error = ReadWholeFile(file, kMaxFileBytes, text)) {
        const std::string reason = error == std::errc::file_too_large
                                       ? "it is larger than " + std::to_string(kMaxFileBytes) +
                                             " bytes, the cap for a config file"
                                       : error.message();
        Log::Warning("cannot read " + Quoted() + ": " + reason + usingDefaults);
        return false;
    }
    // Checked ahead of the parse so that a wrong encoding gets its own message instead of a JSON
    // error.
    if (!IsValidUtf8(text)) {
        Log::Warning(Quoted() + " is not UTF-8 text" + usingDefaults);
        return false;
    }
    std::vector<TooLargeNumber> tooLarge;
    json document;
    try {
        // Every parse at run time reads a string_view: the web build then carries one
        // instantiation of nlohmann's parser.
        const std::string bare = WithoutTooLargeNumbers(text, tooLarge);
        document = json::parse(std::string_view(bare));
    } catch (const json::exception& failure) {
        // The parser's own messages quote the text it stopped at, which may be a piece of a
        // secret, so only the position is reported.
        const auto* parseError = dynamic_cast<const json::parse_error*>(&failure);
        Log::Warning(Quoted() + " is not valid JSON" +
                     (parseError ? " (error near byte " + std::to_string(parseError->byte) + ")"
                                 : std::string()) +
                     usingDefaults);
        return false;
    }
    if (!document.is_object()) {
        Log::Warning(Quoted() + " must hold a JSON object of groups such as \"http\"" +
                     usingDefaults);
        return false;
    }

    for (const auto& groupItem : document.items()) {
        // Named copies: the lambdas below capture them (clang 14 captures no structured binding).
        const std::string groupName = groupItem.key();
        const json& group = groupItem.value();
        const std::string groupKey = "key '" + EscapeForLog(groupName) + "'";
        if (!IsGroup(groupName)) {
            Log::Warning(Quoted() + ": unknown " + groupKey +
                         " is ignored: no setting has that name, so nothing reads it");
            continue;
        }
        const bool hidden = GroupHasSecret(groupName);
        // Must come before the object test: the number now reads as null, and that test would
        // report a value the file does not contain.
        if (const TooLargeNumber* number = FindTooLarge(
                tooLarge, [&](const TooLargeNumber& n) { return n.IsGroupValue(groupName); })) {
            Log::Warning(
                Quoted() + ": " + groupKey + " holds a number too large to read" +
                (hidden ? "" : " (" + EscapeForLog(number->token, kShownValueBytes) + ")") +
                "; its settings keep their defaults");
            continue;
        }
        // Without this, a group written as a plain value or a list would be walked as if its
        // contents were settings.
        if (!group.is_object()) {
            const std::string shown = hidden ? std::string("(hidden)") : Shown(group);
            Log::Warning(Quoted() + ": " + groupKey + " has value " + shown +
                         ", expected an object of settings; its settings keep their defaults");
            continue;
        }
        for (const auto& item : group.items()) {
            const std::string name = item.key();
            const json& value = item.value();
            // Rebuilds the full key, so name "b" in group "a" is looked up as "a.b".
            const std::string key = groupName + "." + name;
            const ConfigSetting* setting = FindSetting(key);
            if (!setting) {
                Log::Warning(Quoted() + ": unknown key '" + EscapeForLog(key) +
                             "' is ignored: no setting has that name, so nothing reads it");
            } else if (const TooLargeNumber* number = FindTooLarge(
                           tooLarge,
                           [&](const TooLargeNumber& n) { return n.IsIn(groupName, name); })) {
                // Goes ahead of ReadSetting for the same reason as above: the parsed value holds a
                // null that the file never had.
                WarnTooLarge(*setting, number->token);
            } else {
                ReadSetting(*setting, value);
            }
        }
    }
    return true;
}

// Reports and stores nothing, so the default stays in force. A secret is logged as an error
// without its token; others show the token, cut short, and the default used instead.
void Config::WarnTooLarge(const ConfigSetting& setting, const std::string& token) const {
    const std::string where = Quoted() + ": key '" + std::string(setting.key) + "'";
    if (setting.secret) {
        Log::Error(where + " holds a number too large to read (value hidden); it is not used");
        return;
    }
    Log::Warning(where + " holds a number too large to read (" +
                 EscapeForLog(token, kShownValueBytes) + "); using the default " +
                 Describe(setting.defaultValue));
}

// Stores a value only when it fits. A refused one leaves no entry, which is how Lookup comes to
// return the default: 25 redirects against a maximum of 20 logs a warning and leaves 5.
void Config::ReadSetting(const ConfigSetting& setting, const json& value) {
    if (std::optional<ConfigValue> read = Read(setting, value)) {
        values_.emplace(std::string(setting.key), std::move(*read));
        return;
    }
    const std::string where = Quoted() + ": key '" + std::string(setting.key) + "'";
    if (setting.secret) {
        Log::Error(where + " must be " + Expected(setting) + " (value hidden); it is not used");
        return;
    }
    Log::Warning(where + " has value " + Shown(value) + ", expected " + Expected(setting) +
                 "; using the default " + Describe(setting.defaultValue));
}

// `wanted` only words the warning. The result points either into values_, where the next Load
// invalidates it, or into the table; the getters copy from it at once. Null is returned only for a
// key the table lacks.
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

// The fallback covers just an unknown key or a setting of another type. A setting absent from the
// file, or refused by Load, gives the table's default instead, here and in the other getters.
std::string Config::GetString(std::string_view key, std::string fallback) const {
    const ConfigValue* value = Lookup(key, "text");
    if (!value) return fallback;
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    WarnWrongType(key, "text");
    return fallback;
}

double Config::GetDouble(std::string_view key, double fallback) const {
    const ConfigValue* value = Lookup(key, "a number");
    if (!value) return fallback;
    if (const auto* number = std::get_if<double>(value)) return *number;
    // Whole-number settings may be read as doubles, since each int converts exactly. Flags may
    // not.
    if (const auto* whole = std::get_if<int>(value)) return *whole;
    WarnWrongType(key, "a number");
    return fallback;
}

// Does not convert the other way: a setting declared with Number is refused here even when its
// value is whole, such as 30.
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

// False for an unknown key and for a value the file gave but Load refused; true even when the file
// repeats the default.
bool Config::IsFromFile(std::string_view key) const {
    return values_.find(key) != values_.end();
}

}  // namespace engine
