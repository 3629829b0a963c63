#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequences.
bool IsValidUtf8(std::string_view text);

// The code points of `text`; each byte that does not start a well-formed sequence reads as
// one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// `text` made safe to put in a log line: printable ASCII and well-formed non-ASCII characters
// stay, control characters, backslashes and stray bytes become \xNN, and anything past
// `max_bytes` is replaced by "...".
std::string EscapeForLog(std::string_view text, size_t max_bytes = 80);

// A file's path for a log line: escaped as above, in single quotes.
std::string QuotedPath(const std::filesystem::path& file);

}  // namespace engine
