#pragma once
// The scene's user interface as one list of quads in drawing order (later ones on top), for
// the GPU's interface pass and the CPU previews alike.
//
// Every active, enabled Canvas is drawn over the screen, scaled from its reference resolution
// (see Canvas); a disabled one hides everything below it. The walk is the one pointer events
// use (see UiEvents): the active scene's roots, then the surviving scene's, depth-first,
// parents before children, in sibling order. Below a canvas each active element with a
// RectTransform is laid out in its parent's rectangle and draws, in this order:
//   - its enabled Image: the sprite stretched or nine-sliced into the rectangle, tinted by
//     the colour, shown from the left up to the fill amount; without a sprite (or with a
//     sprite the atlas lacks, warned about once per name) the colour alone; while a feed on
//     the object (a playing VideoPlayer, see ImageFeed) has a picture, that picture instead;
//   - its enabled Text, laid out in the middle of the rectangle, over a dark outline;
//   - then its children.
// Objects in between without a RectTransform are passed over.
//
// Looks that come down the hierarchy:
//   - the alpha of every enabled CanvasGroup on the element and above it multiplies the
//     element's alpha (the outline's too);
//   - the object's local scale (x and y) scales the element and everything below it about its
//     pivot, without changing the layout (pulses; a scale of zero hides);
//   - the pressed button (see UiEvents::ButtonHeldDown) and everything below it are drawn
//     darker and a little smaller about its centre.

#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/ui_quads.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// How a pressed button looks: its colours times `tint`, scaled by `scale` about its centre.
struct PressedLook {
    Vec4 tint{0.72f, 0.72f, 0.72f, 1};
    float scale = 0.94f;
};

class UiDrawListBuilder {
  public:
    // Without a sprite atlas images are drawn untextured (the colour alone); without a glyph
    // atlas texts are not drawn. The atlases must outlive the builder's use of them.
    void SetAtlases(const SpriteAtlas* sprites, const GlyphAtlas* glyphs);

    // Replaces `out` with the quads of every canvas on a screen `screenPixels` in size.
    // `pressed` is the button drawn pressed (null for none).
    void Build(Engine& engine, Vec2 screenPixels, const Button* pressed, std::vector<UiQuad>& out);

    TextOutline outline;
    PressedLook pressedLook;

  private:
    struct Level {
        bool inCanvas = false;
        UiRect rect;            // the parent's rectangle, canvas units
        UiPlacement placement;  // canvas units to screen pixels, scaling included
        float alpha = 1;
        Vec4 tint{1, 1, 1, 1};
    };

    void Visit(const SceneObject& object, Level level);
    void DrawElement(const SceneObject& object, const Level& level);
    void DrawText(const SceneObject& object, const Level& level);
    const Sprite* FindSprite(const std::string& name, const SceneObject& object);

    const SpriteAtlas* sprites_ = nullptr;
    const GlyphAtlas* glyphs_ = nullptr;
    Vec2 screen_{0, 0};
    const Button* pressed_ = nullptr;
    std::vector<UiQuad>* out_ = nullptr;
    std::set<std::string> reportedSprites_;
};

}  // namespace engine
