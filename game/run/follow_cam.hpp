#pragma once
// Chooses the live virtual camera by showing and hiding the children of `CamSet`: 1 the
// title view, 2 to 4 the run views of the three size levels, 5 the end view. Child 0 is not
// switched.

#include "engine/camera/virtual_camera.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class FollowCam : public engine::Behaviour {
  public:
    static constexpr int kCameraCount = 6;
    static constexpr float kRunShadowDistance = 50.0f;

    static inline engine::Ref<FollowCam> instance;

    engine::Ref<engine::SceneObject> CamSet;  // scene value

    void SwapCamera(int camNum);
    void StartCamAction();
    void ResetCam();
    // The aim and body stages of a virtual camera; null when it has none. Unused by the game.
    engine::VirtualCamera* GetAim(engine::VirtualCamera* tempCam);
    engine::VirtualCamera* GetBody(engine::VirtualCamera* tempCam);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    engine::ReportOnce report_{*this};
};
