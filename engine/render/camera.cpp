/*
 * Keeps an enabled camera in the current render registry and warns about clip and angle values
 * that cannot work. OnEnable joins the list through place_; OnDisable and the destructor both
 * leave it through the same place.
 */
#include "engine/render/camera.hpp"

#include <string>
#include "engine/input/number_text.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {

// The shortest text that reads back as the same float: "0.3", not "0.300000".
std::string ShortNumber(float value) {
    return NumberText(value);
}

void WarnField(const Camera& camera, const char* field, float value, const char* rule) {
    Log::Warning("Camera on " + camera.Object().Path() + ": " + field + " " + ShortNumber(value) +
                 " " + rule);
}

}  // namespace

Camera::~Camera() {
    LeaveRenderList(&RenderRegistry::cameras, place_);
}

void Camera::OnEnable() {
    CurrentRenderRegistry().cameras.Join(*this, place_);
    // Negating the valid range also catches NaN, which fails every comparison; 0 and 180
    // themselves are reported too.
    if (!(fieldOfView > 0 && fieldOfView < 180)) {
        WarnField(*this, "fieldOfView", fieldOfView, "is outside (0, 180) degrees");
    }
    if (!(nearClip > 0)) WarnField(*this, "nearClip", nearClip, "must be above 0");
    if (!(farClip > nearClip)) WarnField(*this, "farClip", farClip, "must be beyond nearClip");
}

void Camera::OnDisable() {
    LeaveRenderList(&RenderRegistry::cameras, place_);
}

}  // namespace engine
