/*
 * Turns the raw body of a posted form into checked fields, and those fields into a JSON line for
 * storage and a short summary for the console. CheckAccessForm splits the body at '&' and '=',
 * decodes each half, then looks the name up in one fixed table of rules that gives the length
 * limit, the validator and the wording of the refusal. The first broken rule ends the check, and
 * the result then holds an error and no fields. The table's order is also the order of the fields
 * handed on, whatever order they were posted in. The two writers do not check again, so they
 * expect fields that have passed. Nothing here changes shared state, so calls may run on several
 * threads at once.
 */
#include "tools/access-server/access_report_form.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

namespace access_server {
namespace {

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsCuid(std::string_view v) {
    return v.size() == 32 && std::all_of(v.begin(), v.end(), IsLowerHex);
}
bool IsPlatform(std::string_view v) {
    return v == "android" || v == "ios" || v == "unknown";
}
bool IsAccessType(std::string_view v) {
    return v == "install" || v == "access";
}
// An empty text passes, as it does in the other checks that only test characters; an optional
// field may thus be sent empty.
bool IsRegion(std::string_view v) {
    return std::all_of(v.begin(), v.end(), IsAlnum);
}
bool IsPackageName(std::string_view v) {
    return std::all_of(v.begin(), v.end(),
                       [](char c) { return IsAlnum(c) || c == '.' || c == '_' || c == '-'; });
}
// Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the lower
// bound, as positive ones the upper.
bool IsPrintableAscii(std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}
bool IsNetworkName(std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF) without control
// characters, so a value can go into a JSON line and before a person's eyes unchanged.
bool IsPlainUtf8(std::string_view v) {
    size_t i = 0;
    while (i < v.size()) {
        const auto byte = static_cast<unsigned char>(v[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f) return false;
            ++i;
            continue;
        }
        int length = 0;
        unsigned int code = 0;
        // The high bits of the first byte give the sequence's length, and its remaining bits start
        // the code point. A stray continuation byte (10xxxxxx) matches none of the patterns and is
        // refused.
        if ((byte & 0xe0) == 0xc0) {
            length = 2;
            code = byte & 0x1f;
        } else if ((byte & 0xf0) == 0xe0) {
            length = 3;
            code = byte & 0x0f;
        } else if ((byte & 0xf8) == 0xf0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before the loop below could read
        // past it.
        if (i + length > v.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(v[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC the code starts at 2, becomes 2 *
            // 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to
        // 0, below 0x80, so it is refused as overlong.
        static constexpr std::array<unsigned int, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        // These take two bytes in UTF-8 (C2 80 to C2 9F), so the single-byte test above does not
        // catch them.
        if (code >= 0x80 && code < 0xa0) return false;  // C1 controls
        i += length;
    }
    return true;
}

// A rule's position is also its slot in CheckAccessForm and its place in the output, so moving a
// row changes the order of stored lines. The byte limits apply to decoded values.
constexpr std::array<FieldRule, 9> kRules = {{
    {"cc", false, 8, "letters and digits", IsRegion},
    {"platform", true, 16, "\"android\", \"ios\" or \"unknown\"", IsPlatform},
    {"package_name", false, 255, "letters, digits, '.', '_' and '-'", IsPackageName},
    {"cuid", true, 32, "32 lower-case hex digits", IsCuid},
    {"idfv", false, 64, "printable ASCII", IsPrintableAscii},
    {"access_type", true, 16, "\"install\" or \"access\"", IsAccessType},
    {"idfa", false, 64, "printable ASCII", IsPrintableAscii},
    {"network", false, 32, "lower-case letters, digits and '_'", IsNetworkName},
    {"deeplink_content", false, 2048, "UTF-8 text without control characters", IsPlainUtf8},
}};

// Names match exactly, case included. The pointer leads into kRules, which lets the caller work
// out the rule's index from it.
const FieldRule* FindRule(std::string_view name) {
    for (const FieldRule& rule : kRules) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty pieces are kept, so that the caller refuses them for having no '='. For "a=1&" the second
// round starts at 4, equal to the size, and adds an empty piece; with < in place of <= it would be
// lost. The views point into `body`.
std::vector<std::string_view> SplitPairs(std::string_view body) {
    std::vector<std::string_view> pairs;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        pairs.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return pairs;
}

// Printable text for a name the server does not know: it is shown, so it is cut and cleaned.
std::string Shown(std::string_view name) {
    std::string shown;
    // The quote is replaced because the message puts the name between quotes. A character of
    // several bytes becomes one '?' a byte.
    for (char c : name.substr(0, 32)) shown += (c >= 0x20 && c < 0x7f && c != '\'') ? c : '?';
    if (name.size() > 32) shown += "...";
    return shown;
}

FormCheck Refuse(std::string error) {
    FormCheck check;
    check.error = std::move(error);
    return check;
}

}  // namespace

std::span<const FieldRule> FieldRules() {
    return kRules;
}

// Decodes in a single pass, so "%2541" gives "%41" and no further. After a false return `decoded`
// holds only the part before the bad '%'.
bool DecodeFormComponent(std::string_view encoded, std::string& decoded) {
    decoded.clear();
    for (size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and is refused, while "%41"
            // has size 3 and gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= encoded.size()) return false;
            const int high = HexValue(encoded[i + 1]);
            const int low = HexValue(encoded[i + 2]);
            if (high < 0 || low < 0) return false;
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += c;
        }
    }
    return true;
}

FormCheck CheckAccessForm(std::string_view body) {
    if (body.size() > kMaxBodyBytes) return Refuse("the body is larger than 8 KiB");
    if (body.empty()) return Refuse("the body is empty");
    const std::vector<std::string_view> pairs = SplitPairs(body);
    if (pairs.size() > kMaxFields) return Refuse("the form has more than 16 fields");

    // One slot a rule. An empty optional means the field was not sent, which differs from a field
    // sent with an empty value.
    std::array<std::optional<std::string>, kRules.size()> values;
    for (std::string_view pair : pairs) {
        // Only the first '=' separates; later ones belong to the value. Splitting comes before
        // decoding, so an encoded %26 or %3D stays data.
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return Refuse("a form field has no '='");
        std::string name;
        std::string value;
        if (!DecodeFormComponent(pair.substr(0, equals), name) ||
            !DecodeFormComponent(pair.substr(equals + 1), value)) {
            return Refuse("a form field has a '%' not followed by two hex digits");
        }
        const FieldRule* rule = FindRule(name);
        if (rule == nullptr) return Refuse("unknown field '" + Shown(name) + "'");
        auto& slot = values[rule - kRules.data()];
        const std::string field = "field '" + std::string(rule->name) + "'";
        if (slot) return Refuse(field + " is given twice");
        // Measured after decoding, so "%41" counts as one byte. It comes before the validator,
        // which then sees only values within the limit.
        if (value.size() > rule->maxBytes) {
            return Refuse(field + " is longer than " + std::to_string(rule->maxBytes) + " bytes");
        }
        if (!rule->isValid(value)) return Refuse(field + " must be " + std::string(rule->form));
        slot = std::move(value);
    }

    FormCheck check;
    // A missing field can only be known once the whole form is read. The validators of the
    // required fields refuse an empty value, so a filled slot is enough here.
    for (size_t i = 0; i < kRules.size(); ++i) {
        if (values[i]) {
            check.fields.emplace_back(std::string(kRules[i].name), std::move(*values[i]));
        } else if (kRules[i].required) {
            return Refuse("field '" + std::string(kRules[i].name) + "' is missing");
        }
    }
    return check;
}

std::string IsoUtc(std::int64_t utcSeconds) {
    const std::time_t time = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    // gmtime_r writes into the caller's own struct, where gmtime would share one buffer between
    // threads. Second 0 gives "1970-01-01T00:00:00Z".
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string ReportJsonLine(const FormFields& fields, std::int64_t receivedUtcSeconds) {
    // The ordered type keeps the fields as inserted, with the time first; the plain json type
    // would sort them by name.
    nlohmann::ordered_json line;
    line["received"] = IsoUtc(receivedUtcSeconds);
    for (const auto& [name, value] : fields) line[name] = value;
    // An indent of -1 keeps the object on one line, and line breaks inside values are escaped.
    // Bytes that are not UTF-8 would be replaced instead of making dump throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReportSummary(const FormFields& fields) {
    // An absent field and an empty one both give "", so the optional parts below are left out in
    // either case. An install from ios with only cc=US added reads "install platform=ios cc=US".
    const auto value = [&](std::string_view name) -> std::string {
        for (const auto& [n, v] : fields) {
            if (n == name) return v;
        }
        return "";
    };
    // cc, platform and package_name passed character-set rules, so they print as they are.
    std::string summary = value("access_type") + " platform=" + value("platform");
    if (const std::string package = value("package_name"); !package.empty()) {
        summary += " package=" + package;
    }
    if (const std::string cc = value("cc"); !cc.empty()) summary += " cc=" + cc;
    if (const std::string network = value("network"); !network.empty()) {
        summary += " network=" + network;
    }
    return summary;
}

}  // namespace access_server
