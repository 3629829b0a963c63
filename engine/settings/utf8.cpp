/*
 * Checks, decodes and escapes UTF-8 text. The three text functions walk the input by byte index
 * and ask ValidSequenceAt at each position, which combines the lead byte, second byte and
 * continuation checks; they differ in what they do when it answers 0. No state is kept between
 * calls.
 */
#include "engine/settings/utf8.hpp"

#include <cstdint>

namespace engine {
namespace {

// Length of the sequence that starts with `lead`, or 0 if no sequence may start with it.
size_t SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms of ASCII, and bytes from F5 up would pass
    // U+10FFFF, so they fall through to 0 like stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The first continuation byte carries the limits that rule out overlong forms, surrogates
// and code points beyond U+10FFFF.
bool SecondByteAllowed(std::uint8_t lead, std::uint8_t second) {
    switch (lead) {
        case 0xE0:
            // E0 followed by 80 to 9F would encode a value below U+0800, which fits in two bytes.
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return second >= 0x80 && second <= 0xBF;
    }
}

bool IsContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

std::uint8_t ByteAt(std::string_view text, size_t i) {
    return static_cast<std::uint8_t>(text[i]);
}

// Length of the well-formed sequence starting at `i`, or 0 if the bytes there are not one.
size_t ValidSequenceAt(std::string_view text, size_t i) {
    const std::uint8_t lead = ByteAt(text, i);
    const size_t length = SequenceLength(lead);
    // Needs i within the text. The length test must come before the reads below, which go up to i
    // + length - 1.
    if (length == 0 || text.size() - i < length) return 0;
    if (length > 1 && !SecondByteAllowed(lead, ByteAt(text, i + 1))) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (!IsContinuation(ByteAt(text, i + k))) return 0;
    }
    return length;
}

void AppendHexEscape(std::string& out, std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
}

bool IsPlainAscii(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = ValidSequenceAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view text) {
    // Indexed by sequence length; entry 0 only fills the gap, since length 0 is handled before the
    // lookup.
    static constexpr std::uint8_t kPayloadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::u32string decoded;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = ValidSequenceAt(text, i);
        if (length == 0) {
            decoded.push_back(U'\uFFFD');
            // Only one byte is skipped, so decoding resumes at the next possible lead: E2 82 41
            // gives U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        char32_t code = ByteAt(text, i) & kPayloadMask[length];
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        for (size_t k = 1; k < length; ++k) code = (code << 6) | (ByteAt(text, i + k) & 0x3F);
        decoded.push_back(code);
        i += length;
    }
    return decoded;
}

std::string EscapeForLog(std::string_view text, size_t max_bytes) {
    std::string escaped;
    size_t i = 0;
    while (i < text.size() && i < max_bytes) {
        const std::uint8_t byte = ByteAt(text, i);
        const size_t length = byte < 0x80 ? 0 : ValidSequenceAt(text, i);
        if (length > 1) {
            // A character that would cross the limit is dropped whole, and i stays short of the
            // end, so "..." follows. The limit counts input bytes; the output can be longer, as
            // one escaped byte takes four characters.
            if (i + length > max_bytes) break;
            escaped.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (IsPlainAscii(byte)) {
            escaped.push_back(static_cast<char>(byte));
        } else {
            AppendHexEscape(escaped, byte);
        }
        ++i;
    }
    if (i < text.size()) escaped += "...";
    return escaped;
}

std::string QuotedPath(const std::filesystem::path& file) {
    return "'" + EscapeForLog(file.string(), 200) + "'";
}

}  // namespace engine
