// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/run_types.hpp"
#include "game/run/touch_translate.hpp"

// A non-inline member function may have one definition in a program, so this empty body and a real
// one cannot be linked together.
void FeverManager::OnFeverMode() {}
void FeverManager::OffFeverMode() {}
void FeverManager::FeverBtn() {}
// The parameters are unnamed because the types alone match the declaration and the values are not
// used.
void FeverManager::OnInterstitialDisplayed(std::string, engine::AdInfo) {}
void FeverManager::OnIntersitialDismissed(std::string, engine::AdInfo) {}
void FeverManager::OnCreate() {}
void FeverManager::ApplyColours(engine::Rgba8, engine::Rgba8) {}
void FollowCam::SwapCamera(int) {}
void FollowCam::StartCamAction() {}
void FollowCam::ResetCam() {}
// For a pointer return type `{}` is a null pointer, which callers must test for.
engine::VirtualCamera* FollowCam::GetAim(engine::VirtualCamera*) { return {}; }
engine::VirtualCamera* FollowCam::GetBody(engine::VirtualCamera*) { return {}; }
void FollowCam::OnCreate() {}
void FollowCam::OnFirstFrame() {}
void PlayerController::ResetPlayer() {}
void PlayerController::StartAnimation() {}
void PlayerController::CollisionFood(engine::Collider&) {}
void PlayerController::FailAnt() {}
void PlayerController::LastBabyFail() {}
void PlayerController::DownCount() {}
void PlayerController::OnBaby() {}
engine::Vec3 PlayerController::OffBaby() { return {}; }
void PlayerController::MergeBaby() {}
void PlayerController::OnFeverPlayer() {}
void PlayerController::OffFeverPlayer() {}
void PlayerController::BuildDance() {}
void PlayerController::OnCreate() {}
void PlayerController::OnFirstFrame() {}
void PlayerController::OnFrame() {}
void PlayerController::OnTriggerEnter(engine::Collider&) {}
// With no co_await or co_return in its body this is an ordinary function, not a coroutine: it
// hands back a default Routine and has no steps to run.
engine::Routine PlayerController::ReserRotation() { return {}; }
engine::Routine PlayerController::SizeLevel_One() { return {}; }
engine::Routine PlayerController::SizeLevel_Two() { return {}; }
engine::Routine PlayerController::ChangeCap() { return {}; }
engine::Routine PlayerController::EndDelay() { return {}; }
// The call from RegisterGameTypes links against this, but no run type is registered by it.
void RegisterRunTypes() {}
void TouchTranslate::Drag(float) {}
// A non-const reference cannot be made from `{}`, so the component's own object is returned.
engine::SceneObject& TouchTranslate::Target() { return Object(); }
void TouchTranslate::OnEnable() {}
void TouchTranslate::OnDisable() {}
void TouchTranslate::OnFrame() {}
