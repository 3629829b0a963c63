/*
 * Finds the interface element under a screen point and turns presses and releases into button
 * clicks. HitTest does the central work: it takes the registered buttons and images, checks each
 * against its own chain of ancestors and keeps the hit that is last in draw order. OnPhase runs it
 * when the pointer goes down or up and remembers the pressed button in between, while
 * PointerOverUi and ButtonHeldDown run it on demand. ClickButton sends a scripted pointer through
 * this same path; Press skips the pointer and raises the click directly.
 */
#include "engine/ui/ui_events.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/input/number_text.hpp"
#include "engine/input/pointer.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raycast_targets.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {
namespace {

// One enabled group that doesn't block is enough, even beside one that does. Hits asks this of
// every ancestor, so a group further down can't undo it.
bool LetsRaycastsThrough(const SceneObject& o) {
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (const auto* g = c->As<CanvasGroup>(); g && !g->blocksRaycasts) {
            return true;
        }
    }
    return false;
}

// Where a target lies in draw order: the active scene before the surviving one, then the
// sibling indices from the root down (depth-first, parents before children).
struct DrawPosition {
    bool surviving = false;
    std::vector<int> indices;
};

// Indices are gathered from the object up and then reversed, so that the comparison starts at the
// root.
DrawPosition DrawPositionOf(const SceneObject& o, const Scene& surviving) {
    DrawPosition at;
    for (const SceneObject* a = &o; a; a = a->Parent()) at.indices.push_back(a->SiblingIndex());
    std::reverse(at.indices.begin(), at.indices.end());
    at.surviving = o.OwnerScene() == &surviving;
    return at;
}

// The arguments are swapped on purpose: `a` draws after `b` when b's indices sort before a's. {1,
// 0, 2} draws after its ancestor {1, 0}, and {2} after both. Equal positions give false.
bool DrawsAfter(const DrawPosition& a, const DrawPosition& b) {
    if (a.surviving != b.surviving) return a.surviving;
    // An ancestor comes before its descendants, which lexicographical order gives.
    return std::lexicographical_compare(b.indices.begin(), b.indices.end(), a.indices.begin(),
                                        a.indices.end());
}

// One target seen through its ancestors: shown under an enabled Canvas, not let through by a
// CanvasGroup, its rectangle placed from its innermost Canvas down. The Button it belongs to is
// the nearest one on it or above it, up to its outermost Canvas.
class TargetPlacement {
  public:
    TargetPlacement(Vec2 pixels, Vec2 screen) : pixels_(pixels), screen_(screen) {}

    // Whether the target on `o` is under the pointer; `hit` gets it and its button if so.
    bool Hits(SceneObject& o, UiHit& hit) {
        // One placement serves all targets of a hit test, so the previous target's path has to go
        // first.
        path_.clear();
        for (SceneObject* a = &o; a; a = a->Parent()) path_.push_back(a);
        int innermost = -1;
        int outermost = -1;
        // Runs from the root down to the target, so `innermost` ends at the last canvas met and
        // `outermost` stays at the first.
        for (int i = int(path_.size()) - 1; i >= 0; --i) {
            const SceneObject& a = *path_[i];
            if (a.IsDestroyed() || !a.ActiveInHierarchy() || LetsRaycastsThrough(a)) return false;
            if (const Canvas* canvas = a.GetComponent<Canvas>()) {
                if (!canvas->IsActiveAndEnabled()) return false;  // nothing below it is shown
                innermost = i;
                if (outermost < 0) outermost = i;
            }
        }
        if (innermost < 0) return false;
        const Canvas& canvas = *path_[innermost]->GetComponent<Canvas>();
        UiRect rect = canvas.Rect(screen_);
        // A target on the canvas's own object uses the canvas's rectangle. Any other needs its own
        // RectTransform; objects in between without one are passed over.
        bool hasRect = innermost == 0;
        for (int i = innermost - 1; i >= 0; --i) {
            if (const auto* rt = path_[i]->GetComponent<RectTransform>()) {
                rect = rt->Place(rect);
                hasRect = i == 0;
            }
        }
        // Both sides are in the innermost canvas's units. The rectangle is the layout's, so the
        // smaller look of a pressed button doesn't move its edge away from the pointer.
        if (!hasRect || !rect.Contains(canvas.ScreenToCanvas(pixels_, screen_))) return false;
        hit = {&o, nullptr};
        // The search may go past the innermost canvas, up to the outermost. It takes the nearest
        // button whether or not it can be clicked; callers check that, which is how a
        // non-interactable button keeps the press from those beneath it.
        for (int i = 0; i <= outermost && !hit.button; ++i)
            hit.button = path_[i]->GetComponent<Button>();
        return true;
    }

  private:
    Vec2 pixels_;
    Vec2 screen_;
    std::vector<SceneObject*> path_;  // the target's object first, then each parent
};

void Warn(std::string_view path, const std::string& why) {
    Log::Warning("ui: cannot click " + std::string(path) + ": " + why);
}

}  // namespace

UiEvents::UiEvents(Engine& engine) : engine_(engine) {
    engine.GetService<Input>();
}

Input& UiEvents::GetInput() const {
    return engine_.GetService<Input>();
}

void UiEvents::OnPhase(Phase phase) {
    if (phase != Phase::Input) return;
    Input& input = GetInput();
    input.Poll();
    // Leaves before the hit test on frames without a press or release; PointerOverUi then works
    // out its answer if asked.
    if (!input.PointerDown() && !input.PointerUp()) return;
    const UiHit hit = HitTest(input.PointerPosition());
    // Stored with the frame number so that PointerOverUi needn't repeat the test in this frame.
    overUi_ = hit.object != nullptr;
    overUiFrame_ = engine_.clock().frame;
    // The press is handled before the release, so a frame that has both can still click.
    if (input.PointerDown()) {
        // Stores null when the press lands elsewhere, so an earlier button can't be clicked by the
        // coming release.
        pressed_ = hit.button && hit.button->IsClickable() ? hit.button : nullptr;
    }
    if (input.PointerUp()) {
        Button* pressed = pressed_.Get();
        // Cleared before the listeners run, so that they already see no pressed button.
        pressed_.Reset();
        // Clickability is asked again because it may have changed since the press. The null test
        // matters: without it, a release over no button after a press on none would compare null
        // with null.
        if (pressed && pressed == hit.button && pressed->IsClickable()) pressed->onClick.Raise();
    }
}

bool UiEvents::PointerOverUi() const {
    // The answer holds for the whole frame, even if the interface changes after the first call.
    if (overUiFrame_ != engine_.clock().frame) {
        overUi_ = HitTest(GetInput().PointerPosition()).object != nullptr;
        overUiFrame_ = engine_.clock().frame;
    }
    return overUi_;
}

Button* UiEvents::ButtonHeldDown() const {
    Button* pressed = pressed_.Get();
    const Input& input = GetInput();
    if (!pressed || !input.PointerHeld()) return nullptr;
    // Tested anew on each call. Sliding off the button gives null, and sliding back gives the
    // button again, since `pressed_` stays set until the release.
    return HitTest(input.PointerPosition()).button == pressed ? pressed : nullptr;
}

UiHit UiEvents::HitTest(Vec2 pixels) const {
    UiHit top;
    const RaycastTargets* targets = engine_.FindService<RaycastTargets>();
    if (!targets) return top;
    TargetPlacement placement(pixels, GetInput().ScreenSize());
    DrawPosition topAt;
    auto consider = [&](SceneObject& o) {
        // An object with both a Button and an Image turns up in both lists; if it is already on
        // top there is nothing more to work out.
        if (top.object == &o) return;
        UiHit hit;
        if (!placement.Hits(o, hit)) return;
        DrawPosition at = DrawPositionOf(o, engine_.SurvivingScene());
        // Draw order decides, not the order of the lists, so buttons and images can be gone
        // through separately.
        if (top.object && !DrawsAfter(at, topAt)) return;
        top = hit;
        topAt = std::move(at);
    };
    for (const Ref<Button>& ref : targets->Buttons()) {
        const Button* button = ref.Get();
        if (button && button->IsActiveAndEnabled()) consider(button->Object());
    }
    for (const Ref<Image>& ref : targets->Images()) {
        const Image* image = ref.Get();
        if (image && image->IsActiveAndEnabled() && image->raycastTarget) consider(image->Object());
    }
    return top;
}

// Gives (0, 0) for a button under no canvas. A button without a RectTransform gets the centre of
// its canvas's rectangle, which suits one placed on the canvas object itself.
Vec2 UiEvents::ScreenCentre(const Button& button) const {
    const Vec2 screen = GetInput().ScreenSize();
    const SceneObject& object = button.Object();
    const Canvas* canvas = object.GetComponentInParent<Canvas>();
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!canvas) return {0, 0};
    const UiRect rect = rt ? rt->RectInCanvas(canvas->Size(screen)) : canvas->Rect(screen);
    return canvas->CanvasToScreen(rect.Center(), screen);
}

// Every check comes before the first queued event, so a refused click leaves the scripted pointer
// as it was.
bool UiEvents::ClickButton(std::string_view path) {
    SceneObject* object = engine_.FindObject(path);
    if (!object) {
        Warn(path, "no object has this path");
        return false;
    }
    Button* button = object->GetComponent<Button>();
    if (!button) {
        Warn(path, "the object has no Button");
        return false;
    }
    if (std::string why = button->WhyNotClickable(); !why.empty()) {
        Warn(path, why);
        return false;
    }
    if (!object->GetComponent<RectTransform>() && !object->GetComponent<Canvas>()) {
        Warn(path, "the object has no RectTransform to aim at");
        return false;
    }
    const Vec2 centre = ScreenCentre(*button);
    const Vec2 screen = GetInput().ScreenSize();
    if (!UiRect{{0, 0}, screen}.Contains(centre)) {
        Warn(path, "its centre " + NumberText(centre) + " is off the screen");
        return false;
    }
    const UiHit hit = HitTest(centre);
    // Compares buttons, not objects: an image on a child of the button may cover the centre and
    // still pass, because its nearest button is this one.
    if (hit.button != button) {
        Warn(path, hit.object ? "its centre is covered by " + hit.object->Path()
                              : std::string("nothing takes the pointer at its centre"));
        return false;
    }
    auto* script = dynamic_cast<ScriptedPointer*>(&GetInput().Source());
    if (!script) {
        Warn(path, "the Input's pointer source is not a ScriptedPointer");
        return false;
    }
    // If the queue ended with the pointer down, another press would only continue that hold, so a
    // release has to come first.
    if (script->EndState().pressed) script->Release();
    script->Press(centre);
    script->Release();
    return true;
}

// Raises the click without a hit test, so a button that is covered or off the screen can be
// pressed this way too.
bool UiEvents::Press(Button& button) {
    if (std::string why = button.WhyNotClickable(); !why.empty()) {
        // A destroyed button isn't asked for its object, so the warning uses a fixed text in place
        // of the path.
        const std::string path = button.IsDestroyed() ? "(destroyed)" : button.Object().Path();
        Log::Warning("ui: button " + path + " not pressed: " + why);
        return false;
    }
    button.onClick.Raise();
    return true;
}

}  // namespace engine
