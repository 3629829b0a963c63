#pragma once
// Whether a text gives an identifier away: the whole value, or a piece of it (its first or its
// last twelve characters), since a line that cuts an id short still tells it.

#include <string>
#include <string_view>
#include <vector>

namespace privacy::test {

inline constexpr size_t kIdentifierPiece = 12;

inline std::vector<std::string> IdentifierPieces(const std::string& value) {
    if (value.size() <= kIdentifierPiece) return {value};
    return {value, value.substr(0, kIdentifierPiece),
            value.substr(value.size() - kIdentifierPiece)};
}

inline bool MentionsIdentifier(std::string_view text, const std::string& value) {
    for (const std::string& piece : IdentifierPieces(value)) {
        if (text.find(piece) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace privacy::test
