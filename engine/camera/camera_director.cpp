/*
 * Keeps references to the enabled cameras and brains, which enter and leave in their own enable
 * and disable moments. At the end of a frame it drops dead references, moves the cameras, picks
 * one and hands it to the brains. That order lets a brain copy a pose already updated for this
 * frame.
 */
#include "engine/camera/camera_director.hpp"

#include <algorithm>

#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"

namespace engine {

void CameraDirector::OnPhase(Phase phase) {
    if (phase != Phase::EndOfFrame) return;
    // Objects destroyed this frame read empty already; their disabled moment comes later.
    std::erase_if(cameras_, [](const Ref<VirtualCamera>& c) { return !c; });
    std::erase_if(brains_, [](const Ref<CameraBrain>& b) { return !b; });
    const float dt = engine_.clock().delta;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        if (VirtualCamera* camera = cameras_[i].Get()) camera->UpdatePose(dt);
    }
    VirtualCamera* live = Pick();
    for (size_t i = 0; i < brains_.size(); ++i) {
        if (CameraBrain* brain = brains_[i].Get()) brain->Advance(dt, live);
    }
}

VirtualCamera* CameraDirector::Pick() const {
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& ref : cameras_) {
        VirtualCamera* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        // With priorities 10, 10 and 5 and sequence numbers 3, 5 and 9, the camera numbered 5
        // wins: priority decides first, and the number only splits ties.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority &&
             c->ActivationSequence() > best->ActivationSequence())) {
            best = c;
        }
    }
    return best;
}

uint64_t CameraDirector::Enter(VirtualCamera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) {
        cameras_.emplace_back(&camera);
    }
    // Enabling a camera again gives it a higher number, which moves it ahead of others of equal
    // priority.
    return nextSequence_++;
}

void CameraDirector::Leave(VirtualCamera& camera) {
    std::erase(cameras_, &camera);
}

void CameraDirector::Enter(CameraBrain& brain) {
    if (std::find(brains_.begin(), brains_.end(), &brain) == brains_.end()) {
        brains_.emplace_back(&brain);
    }
}

void CameraDirector::Leave(CameraBrain& brain) {
    std::erase(brains_, &brain);
}

}  // namespace engine
