#pragma once
// The access-report form as the development server accepts it. Posts come from anywhere on
// the machine, so nothing is trusted: the body is decoded strictly, every field is checked
// against its rule, and a form that breaks one is refused whole, naming the field but never
// echoing its value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace access_server {

inline constexpr std::size_t kMaxBodyBytes = 8 * 1024;
inline constexpr std::size_t kMaxFields = 16;

struct FieldRule {
    std::string_view name;
    bool required;
    std::size_t maxBytes;
    // What the value must look like, for the refusal ("32 lower-case hex digits").
    std::string_view form;
    bool (*isValid)(std::string_view value);
};

// In the order the game sends them, which is also the order they are written in.
std::span<const FieldRule> FieldRules();

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct FormCheck {
    std::string error;  // empty when the form is a valid report
    FormFields fields;  // valid fields in FieldRules order
    bool Ok() const { return error.empty(); }
};

// `body` is application/x-www-form-urlencoded UTF-8 text.
FormCheck CheckAccessForm(std::string_view body);

// The percent-decoding of one name or value ('+' is a space); false for a '%' not followed by
// two hex digits.
bool DecodeFormComponent(std::string_view encoded, std::string& decoded);

// One JSON object on one line (no newline at its end): the receive time (UTC, ISO 8601) and
// the fields in order.
std::string ReportJsonLine(const FormFields& fields, std::int64_t receivedUtcSeconds);

// What the console shows of a report: no identifier, not even a part of one.
std::string ReportSummary(const FormFields& fields);

std::string IsoUtc(std::int64_t utcSeconds);

}  // namespace access_server
