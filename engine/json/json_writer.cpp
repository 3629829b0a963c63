#include "engine/json/json_writer.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/detail/conversions/to_chars.hpp>

namespace engine::json {
namespace {

// The length of the UTF-8 character at the start of `text`, or 0 when its first byte cannot
// start one; `valid` is how many of its bytes are right (all of them for a whole character).
// The ranges are those of well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF.
size_t Utf8Character(std::string_view text, size_t& valid) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    valid = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        valid = 0;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return length;
        const unsigned char b = byte(i);
        if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return length;
        ++valid;
    }
    return length;
}

void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20) {
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
        out += code;
    } else {
        out += static_cast<char>(c);
    }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (size_t at = 0; at < text.size();) {
        size_t valid = 0;
        const size_t length = Utf8Character(text.substr(at), valid);
        if (length == 1) {
            AppendEscaped(out, static_cast<unsigned char>(text[at]));
            ++at;
        } else if (length != 0 && valid == length) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            // The bytes read so far are dropped; the one that broke the character is read
            // again as the start of the next.
            out += "\xEF\xBF\xBD";
            at += valid == 0 ? 1 : valid;
        }
    }
    out += '"';
}

std::string NumberJson(double value) {
    if (!std::isfinite(value)) return "null";
    // nlohmann's own Grisu2 routine, alone without its JSON value: the digits it chooses are
    // not always the shortest nor the closest (227.50637817382813 for a float whose closest
    // 17 digits end in 2), and stored files keep the digits they always had.
    char text[64];
    return std::string(text, nlohmann::detail::to_chars(text, text + sizeof text, value));
}

Writer& Writer::BeginObject() {
    return Open('{');
}
Writer& Writer::EndObject() {
    return Close('}');
}
Writer& Writer::BeginList() {
    return Open('[');
}
Writer& Writer::EndList() {
    return Close(']');
}

Writer& Writer::Key(std::string_view key) {
    BeforeValue();
    AppendQuoted(out_, key);
    out_ += indent_ < 0 ? ":" : ": ";
    afterKey_ = true;
    return *this;
}

Writer& Writer::Text(std::string_view text) {
    BeforeValue();
    AppendQuoted(out_, text);
    return *this;
}

Writer& Writer::Integer(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

Writer& Writer::Number(double value) {
    BeforeValue();
    out_ += NumberJson(value);
    return *this;
}

Writer& Writer::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

Writer& Writer::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

void Writer::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_ += ',';
    level.empty = false;
    NewLine();
}

Writer& Writer::Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    levels_.push_back({});
    return *this;
}

Writer& Writer::Close(char bracket) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) NewLine();
    out_ += bracket;
    return *this;
}

void Writer::NewLine() {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(levels_.size() * size_t(indent_), ' ');
}

}  // namespace engine::json
