#include "engine/ui/ui_events.hpp"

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
#include "engine/ui/rect_transform.hpp"

namespace engine {
namespace {

// Over the component list directly: this runs for every UI object in every frame.
template <class T, class Pred>
bool AnyComponent(const SceneObject& o, Pred pred) {
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (const auto* t = dynamic_cast<const T*>(c.get()); t && pred(*t)) return true;
    }
    return false;
}

bool IsRaycastTarget(const SceneObject& o) {
    return AnyComponent<Image>(o, [](const Image& image) { return image.raycastTarget; }) ||
           AnyComponent<Button>(o, [](const Button&) { return true; });
}

bool LetsRaycastsThrough(const SceneObject& o) {
    return AnyComponent<CanvasGroup>(o, [](const CanvasGroup& g) { return !g.blocksRaycasts; });
}

// One depth-first pass in draw order; every later hit replaces the earlier one.
class HitWalk {
  public:
    HitWalk(Vec2 pixels, Vec2 screen) : pixels_(pixels), screen_(screen) {}

    void Roots(const std::vector<SceneObject*>& roots) {
        for (SceneObject* root : roots) Visit(*root, Level{});
    }
    const UiHit& Top() const { return top_; }

  private:
    struct Level {
        bool inCanvas = false;
        Vec2 point{0, 0};  // the pointer in the current canvas's units
        UiRect rect;
        Button* button = nullptr;
    };

    void Visit(SceneObject& o, Level level) {
        if (o.IsDestroyed() || !o.ActiveInHierarchy() || LetsRaycastsThrough(o)) return;
        bool hasRect = false;
        if (const Canvas* canvas = o.GetComponent<Canvas>()) {
            if (!canvas->IsActiveAndEnabled()) return;  // nothing below it is shown
            level.inCanvas = true;
            level.point = canvas->ScreenToCanvas(pixels_, screen_);
            level.rect = canvas->Rect(screen_);
            hasRect = true;
        } else if (!level.inCanvas) {
            for (SceneObject* child : o.Children()) Visit(*child, level);
            return;
        } else if (const auto* rt = o.GetComponent<RectTransform>()) {
            level.rect = rt->Place(level.rect);
            hasRect = true;
        }
        if (Button* button = o.GetComponent<Button>()) level.button = button;
        if (hasRect && IsRaycastTarget(o) && level.rect.Contains(level.point)) {
            top_ = {&o, level.button};
        }
        for (SceneObject* child : o.Children()) Visit(*child, level);
    }

    Vec2 pixels_;
    Vec2 screen_;
    UiHit top_;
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
    if (!input.PointerDown() && !input.PointerUp()) return;
    const UiHit hit = HitTest(input.PointerPosition());
    overUi_ = hit.object != nullptr;
    overUiFrame_ = engine_.clock().frame;
    if (input.PointerDown()) {
        pressed_ = hit.button && hit.button->IsClickable() ? hit.button : nullptr;
    }
    if (input.PointerUp()) {
        Button* pressed = pressed_.Get();
        pressed_.Reset();
        if (pressed && pressed == hit.button && pressed->IsClickable()) pressed->onClick.Raise();
    }
}

bool UiEvents::PointerOverUi() const {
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
    return HitTest(input.PointerPosition()).button == pressed ? pressed : nullptr;
}

UiHit UiEvents::HitTest(Vec2 pixels) const {
    HitWalk walk(pixels, GetInput().ScreenSize());
    walk.Roots(engine_.ActiveScene().Roots());
    walk.Roots(engine_.SurvivingScene().Roots());
    return walk.Top();
}

Vec2 UiEvents::ScreenCentre(const Button& button) const {
    const Vec2 screen = GetInput().ScreenSize();
    const SceneObject& object = button.Object();
    const Canvas* canvas = object.GetComponentInParent<Canvas>();
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!canvas) return {0, 0};
    const UiRect rect = rt ? rt->RectInCanvas(canvas->Size(screen)) : canvas->Rect(screen);
    return canvas->CanvasToScreen(rect.Center(), screen);
}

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
    if (script->EndState().pressed) script->Release();
    script->Press(centre);
    script->Release();
    return true;
}

bool UiEvents::Press(Button& button) {
    if (std::string why = button.WhyNotClickable(); !why.empty()) {
        const std::string path = button.IsDestroyed() ? "(destroyed)" : button.Object().Path();
        Log::Warning("ui: button " + path + " not pressed: " + why);
        return false;
    }
    button.onClick.Raise();
    return true;
}

}  // namespace engine
