#pragma once
// Renders a font's characters into a glyph atlas (engine/ui/glyph_atlas.hpp) with
// stb_truetype: one signed distance field a glyph, packed into one grey image.

#include <string>
#include <string_view>

#include "engine/ui/glyph_atlas.hpp"

namespace uibuild {

struct FontAtlasSettings {
    // The em in atlas pixels.
    float emPixels = 48;
    // Pixels of distance field kept round each outline: the widest outline or glow a shader
    // can draw, in atlas pixels.
    int margin = 8;
};

// The characters of a charset file's text: each code point once, in increasing order; line
// breaks and other control characters are passed over.
std::u32string CharsetOf(std::string_view utf8);

// False with `error` when the font cannot be read or lacks one of the characters (naming
// `fontName` and the character).
bool BuildFontAtlas(const std::string& fontBytes, const std::string& fontName,
                    const std::u32string& characters, const FontAtlasSettings& settings,
                    engine::GlyphAtlas& out, std::string& error);

}  // namespace uibuild
