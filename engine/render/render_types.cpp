/*
 * Binds the keys used in scene data to the members of the render components; a key may differ from
 * its member, as "material" fills materialName_.
 */
#include "engine/render/render_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine {

void RegisterRenderTypes() {
    // materialName_ is private, so this function has to stay a friend of MeshRenderer.
    RegisterComponent<MeshRenderer>("MeshRenderer")
        .Field("mesh", &MeshRenderer::mesh)
        .Field("material", &MeshRenderer::materialName_);
    RegisterComponent<Camera>("Camera")
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("depth", &Camera::depth);
    RegisterComponent<Light>("Light")
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
}

}  // namespace engine
