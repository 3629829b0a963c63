/*
 * Enabling joins the list of lights; disabling and destruction both leave it through place_.
 */
#include "engine/render/light.hpp"

namespace engine {

Light::~Light() {
    LeaveRenderList(&RenderRegistry::lights, place_);
}

void Light::OnEnable() {
    CurrentRenderRegistry().lights.Join(*this, place_);
}

void Light::OnDisable() {
    LeaveRenderList(&RenderRegistry::lights, place_);
}

}  // namespace engine
