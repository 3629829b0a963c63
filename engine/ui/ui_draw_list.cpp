/*
 * Walks the object trees of the active and the surviving scene and appends quads for what is
 * shown, in drawing order. Build keeps the screen size, the pressed button and the output list in
 * members for the walk. What passes down the tree (rectangle, placement, alpha and tint) travels
 * in a Level taken by value, so changes made for one object reach its descendants but not its
 * siblings. Both atlases start out null, so SetAtlases has to run before Build for sprites and
 * texts to appear.
 */
#include "engine/ui/ui_draw_list.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {
namespace {

// The tint multiplies all four channels, the group alpha only the colour's own alpha.
Vec4 Shaded(Vec4 color, Vec4 tint, float alpha) {
    Vec4 c = color * tint;
    c.a *= alpha;
    return c;
}

// Covers this object's own groups only; Visit multiplies the results down the tree. Two groups of
// 0.5 on one object give 0.25, and no group gives 1.
float GroupAlpha(const SceneObject& object) {
    float alpha = 1;
    for (const auto& c : object.Components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (const auto* group = c->As<CanvasGroup>()) alpha *= group->alpha;
    }
    return alpha;
}

// The picture of the first active, enabled feed on the object that has one.
FeedPicture FedPicture(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (const auto* feed = dynamic_cast<const ImageFeed*>(c.get())) {
            if (FeedPicture picture = feed->CurrentPicture(); picture.image) return picture;
        }
    }
    return {};
}

// A fed picture's quads: those of a plain sprite whose cell is the whole picture.
void AppendPictureQuads(const FeedPicture& picture, const UiRect& rect, Vec4 tint, float fill,
                        const UiPlacement& placement, std::vector<UiQuad>& out) {
    // Position and borders keep their zeros, so the cell starts at the picture's corner and
    // nothing is sliced.
    Sprite whole;
    whole.width = picture.image->width;
    whole.height = picture.image->height;
    // Marks where this picture's quads begin, so the loop below leaves those of earlier elements
    // alone.
    const size_t first = out.size();
    AppendSpriteQuads(&whole, rect, tint, fill, placement, out);
    for (size_t i = first; i < out.size(); ++i) {
        out[i].kind = UiQuadKind::Picture;
        out[i].picture = picture.image;
        out[i].pictureSerial = picture.serial;
    }
}

template <class T>
const T* Enabled(const SceneObject& object) {
    const T* component = object.GetComponent<T>();
    return component && component->IsActiveAndEnabled() ? component : nullptr;
}

}  // namespace

void UiDrawListBuilder::SetAtlases(const SpriteAtlas* sprites, const GlyphAtlas* glyphs) {
    sprites_ = sprites;
    glyphs_ = glyphs;
}

void UiDrawListBuilder::Build(Engine& engine, Vec2 screenPixels, const Button* pressed,
                              std::vector<UiQuad>& out) {
    out.clear();
    screen_ = screenPixels;
    pressed_ = pressed;
    out_ = &out;
    // The surviving scene comes second, which puts its interface on top.
    for (Scene* scene : {&engine.ActiveScene(), &engine.SurvivingScene()}) {
        for (const SceneObject* root : scene->Roots()) {
            // Roots are asked for their state in the whole hierarchy; below them ActiveSelf is
            // enough, because the walk only gets there through active parents.
            if (root->ActiveInHierarchy()) Visit(*root, Level{});
        }
    }
    out_ = nullptr;
}

void UiDrawListBuilder::Visit(const SceneObject& object, Level level) {
    if (object.IsDestroyed()) return;
    bool hasRect = false;
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        if (!canvas->IsActiveAndEnabled()) return;  // nothing below it is shown
        // A canvas, nested or not, starts from a fresh Level: it is placed from the screen and
        // takes no alpha, tint or scale from the objects above it.
        level = Level{};
        level.inCanvas = true;
        level.rect = canvas->Rect(screen_);
        level.placement.scale = Vec2(canvas->ScaleFactor(screen_));
        hasRect = true;
    } else if (level.inCanvas) {
        if (const auto* rt = object.GetComponent<RectTransform>()) {
            // Reads the parent's rectangle and replaces it with the object's own, which the
            // children then get as theirs.
            level.rect = rt->Place(level.rect);
            const Vec3 scale = object.LocalScale();
            if (scale.x != 1 || scale.y != 1) {
                // The scale goes into the placement and leaves the rectangle alone, so children
                // are laid out as if unscaled. A pivot of (0.5, 0.5) in a rectangle from (100,
                // 100) of size (200, 100) lies at (200, 150).
                const Vec2 pivot = level.rect.min + level.rect.Size() * rt->pivot;
                level.placement = level.placement.ScaledAbout(pivot, Vec2(scale.x, scale.y));
            }
            hasRect = true;
        }
    }
    if (level.inCanvas) {
        level.alpha *= GroupAlpha(object);
        if (level.alpha <= 0) return;  // so is everything below
        // Without the null test, objects that have no Button would match when nothing is pressed.
        if (pressed_ && object.GetComponent<Button>() == pressed_) {
            level.tint *= pressedLook.tint;
            level.placement =
                level.placement.ScaledAbout(level.rect.Center(), Vec2(pressedLook.scale));
        }
        // An object without a rectangle of its own draws nothing but hands its parent's rectangle
        // on to its children.
        if (hasRect) DrawElement(object, level);
    }
    for (const SceneObject* child : object.Children()) {
        if (child->ActiveSelf()) Visit(*child, level);
    }
}

void UiDrawListBuilder::DrawElement(const SceneObject& object, const Level& level) {
    if (const Image* image = Enabled<Image>(object)) {
        const Vec4 color = Shaded(image->color, level.tint, level.alpha);
        if (const FeedPicture picture = FedPicture(object); picture.image) {
            AppendPictureQuads(picture, level.rect, color, image->FillAmount(), level.placement,
                               *out_);
        } else {
            // An empty name means a plain colour by choice, so it skips the lookup and its
            // warning.
            const Sprite* sprite =
                image->sprite.empty() ? nullptr : FindSprite(image->sprite, object);
            AppendSpriteQuads(sprite, level.rect, color, image->FillAmount(), level.placement,
                              *out_);
        }
    }
    // Comes after the image so that the text lies on top of it.
    DrawText(object, level);
}

void UiDrawListBuilder::DrawText(const SceneObject& object, const Level& level) {
    if (const Text* text = Enabled<Text>(object); text && glyphs_ && !text->text.empty()) {
        const TextLayout layout = LayoutText(*glyphs_, text->text, text->fontSize, level.rect);
        AppendTextQuads(*glyphs_, layout, Shaded(text->color, level.tint, level.alpha), outline,
                        level.placement, *out_);
    }
}

const Sprite* UiDrawListBuilder::FindSprite(const std::string& name, const SceneObject& object) {
    if (!sprites_) return nullptr;
    const Sprite* sprite = sprites_->Find(name);
    // Names are inserted only when the lookup fails, and `second` is true only for a new one, so a
    // missing sprite isn't reported again on every build.
    if (!sprite && reportedSprites_.insert(name).second) {
        Log::Warning("ui: the sprite atlas has no sprite \"" + name + "\" (the Image on " +
                     object.Path() + "); drawn untextured");
    }
    return sprite;
}

}  // namespace engine
