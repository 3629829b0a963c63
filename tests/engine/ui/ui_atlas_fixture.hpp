#pragma once
// The interface atlases as the build made them (content/ui in the built content folder).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"

namespace ui_atlas_test {

inline std::filesystem::path BuiltUiDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return std::filesystem::path(dir ? dir : "") / "ui";
}

// The glyph atlas of the shipped font; a load failure fails the test.
inline engine::GlyphAtlas ShippedGlyphs() {
    engine::GlyphAtlas atlas;
    std::string error;
    EXPECT_TRUE(engine::LoadGlyphAtlas(BuiltUiDir(), "brovik-ui", atlas, error)) << error;
    return atlas;
}

inline engine::SpriteAtlas ShippedSprites() {
    engine::SpriteAtlas atlas;
    std::string error;
    EXPECT_TRUE(engine::LoadSpriteAtlas(BuiltUiDir(), "sprites", atlas, error)) << error;
    return atlas;
}

}  // namespace ui_atlas_test
