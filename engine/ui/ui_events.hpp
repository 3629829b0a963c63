#pragma once
// Pointer events for the user interface: which element the pointer is over, and button
// clicks.
//
// Each frame, in Phase::Input, the service first calls Input::Poll(), so it always works on
// this frame's pointer even when the engine runs it before the Input service (it only samples
// once per frame). It converts the pointer's pixel position into each canvas's units and finds
// the top-most raycast target under it. Raycast targets are the elements, with a
// RectTransform and under an enabled Canvas, that have an enabled Image with raycastTarget
// set or an enabled Button; a CanvasGroup that does not block raycasts takes its subtree out.
// Top-most is last in draw order: the active scene's roots, then the surviving scene's, each
// depth-first, parents before children, in sibling order. Only the enabled Buttons and Images
// (RaycastTargets) are looked at, each through its own ancestors, never the whole scene.
//
// A target belongs to the nearest Button on it or above it. A click is a press and a release
// whose top-most targets belong to the same button, clickable both times (see
// Button::IsClickable); the release raises the button's onClick. A non-interactable button on
// top therefore swallows the press: nothing beneath it clicks.
//
// The Input service is never consumed: game code reads the raw pointer whether or not a
// button took it, and asks PointerOverUi() to tell the two apart.

#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/button.hpp"

namespace engine {

class Input;

struct UiHit {
    SceneObject* object = nullptr;  // the top-most raycast target; null when none
    Button* button = nullptr;       // the button it belongs to, if any
};

class UiEvents : public System {
  public:
    explicit UiEvents(Engine& engine);

    void OnPhase(Phase phase) override;

    // Whether the pointer is over a raycast target of the user interface in this frame.
    // Worked out on demand, so frames in which the pointer neither goes down nor up cost
    // nothing here.
    bool PointerOverUi() const;
    // The button that took the current press, while the pointer is held; null otherwise.
    Button* PressedButton() const { return pressed_.Get(); }
    // The pressed button while the pointer is still over it (a release now would click it):
    // the one drawn pressed. Null otherwise.
    Button* ButtonHeldDown() const;
    // The top-most raycast target under a point in screen pixels (origin bottom-left).
    UiHit HitTest(Vec2 pixels) const;
    // The button's centre in screen pixels.
    Vec2 ScreenCentre(const Button& button) const;

    // Queues a press and a release on the centre of the button at `path` on the scripted
    // pointer (after whatever it already holds, with a release first if it ends pressed);
    // the click lands when those frames run. False, with a warning naming the path, when
    // there is no such button, it is not clickable, its centre is off screen or covered by
    // another target, or the Input's source is not a ScriptedPointer.
    bool ClickButton(std::string_view path);
    // Runs the button's click listeners at once if it is clickable; otherwise false, with a
    // warning naming the path and the reason.
    bool Press(Button& button);

  private:
    Input& GetInput() const;

    Engine& engine_;
    Ref<Button> pressed_;
    mutable bool overUi_ = false;
    mutable int64_t overUiFrame_ = -1;
};

}  // namespace engine
