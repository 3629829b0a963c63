#pragma once
// The Input service: the primary pointer's state for the current frame, horizontal drag
// events and the application's focus.
//
//   Input& input = Engine::Current().GetService<Input>();
//   if (input.PointerDown()) ...
//   input.AddDragListener(this, [this](float dx) { Steer(dx); });
//
// The pointer source is sampled once per frame in Phase::Input (see pointer.hpp for what a
// sample can and cannot show). Other Phase::Input systems that read the pointer call Poll()
// first, which samples on the first call of a frame and does nothing after, so they see this
// frame's state whatever order the engine runs its systems in.

#include <functional>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/input/pointer.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Input : public System {
  public:
    explicit Input(Engine& engine);

    void OnPhase(Phase phase) override;
    // Samples the source unless it has already been sampled in this engine frame.
    void Poll();

    // ---- the primary pointer -----------------------------------------------------------
    // Held is true in the down frame too and false in the up frame.
    bool PointerDown() const { return current_.pressed && !previous_.pressed; }
    bool PointerHeld() const { return current_.pressed; }
    bool PointerUp() const { return !current_.pressed && previous_.pressed; }
    // Pixels from the bottom-left corner; where the pointer last was when released.
    Vec2 PointerPosition() const { return current_.position; }

    // Not owned; it must outlive its use here (set null before destroying it). Null goes
    // back to the built-in source, which never presses. The new source is first sampled in
    // the next frame, and compared with the last sample of the old one.
    void SetSource(PointerSource* source);
    PointerSource& Source() const { return *source_; }

    // ---- the screen --------------------------------------------------------------------
    float ScreenWidth() const { return screen_.x; }
    float ScreenHeight() const { return screen_.y; }
    Vec2 ScreenSize() const { return screen_; }
    // Pixels. Sizes that are not positive and finite are refused with a warning.
    void SetScreenSize(float width, float height);

    // ---- horizontal drags --------------------------------------------------------------
    // Each frame in which the pointer was held in the previous frame and still is, and its x
    // changed, every listener gets (x now - x before) / screen width: a drag across the
    // whole screen adds up to 1 (or -1). The down and up frames never drag. A listener whose
    // owner has been destroyed is dropped; a null owner keeps it until RemoveDragListeners.
    // Listeners may add or remove listeners while being called: one added first hears the
    // next frame's drag, one removed before its turn is not called.
    void AddDragListener(const Entity* owner, std::function<void(float)> listener);
    // Every listener of `owner`; null removes those added without an owner.
    void RemoveDragListeners(const Entity* owner);
    size_t DragListenerCount() const;

    // ---- application focus -------------------------------------------------------------
    // The app reports focus changes here; each real change is forwarded once to every active
    // behaviour (Engine::SendFocus). Repeats of the current state are ignored.
    void SetFocus(bool focused);
    bool HasFocus() const { return focused_; }

  private:
    struct DragListener {
        ObjectId owner;
        bool hasOwner = false;
        bool removed = false;
        std::function<void(float)> call;
    };

    void EmitDrag(float magnitude);
    void DropRemovedListeners();

    Engine& engine_;
    ManualPointer idle_;
    PointerSource* source_ = &idle_;
    PointerSample previous_;
    PointerSample current_;
    int64_t polledFrame_ = -1;
    Vec2 screen_{1080, 1920};
    std::vector<DragListener> dragListeners_;
    int emitting_ = 0;
    bool focused_ = true;
};

}  // namespace engine
