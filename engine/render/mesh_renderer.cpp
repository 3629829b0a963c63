/*
 * Lists a renderer for drawing while it is enabled, and looks its material up by name until a
 * private instance replaces it.
 */
#include "engine/render/mesh_renderer.hpp"

#include "engine/core/engine.hpp"
#include "engine/render/material_library.hpp"

namespace engine {

MeshRenderer::~MeshRenderer() {
    // The list would otherwise keep dangling pointers to this object and place_; does nothing once
    // OnDisable has left.
    LeaveRenderList(&RenderRegistry::renderers, place_);
}

void MeshRenderer::OnEnable() {
    CurrentRenderRegistry().renderers.Join(*this, place_);
}

void MeshRenderer::OnDisable() {
    LeaveRenderList(&RenderRegistry::renderers, place_);
}

void MeshRenderer::SetMaterialName(std::string name) {
    // Setting the same name keeps the instance; a different one invalidates references
    // InstanceMaterial() returned.
    if (name == materialName_) return;
    materialName_ = std::move(name);
    instance_.reset();
}

Material& MeshRenderer::SharedMaterial() const {
    MaterialLibrary& library = Engine::Current().GetService<MaterialLibrary>();
    // Tried first so that the object's path is only built for an unknown name.
    if (Material* found = library.Find(materialName_)) return *found;
    return library.Get(materialName_, "MeshRenderer on " + Object().Path());
}

Material& MeshRenderer::InstanceMaterial() {
    if (!instance_) {
        const Material& shared = SharedMaterial();
        instance_ = std::make_unique<Material>(shared.name + " (Instance)");
        instance_->CopyValuesFrom(shared);
    }
    return *instance_;
}

Material& MeshRenderer::DrawnMaterial() const {
    return instance_ ? *instance_ : SharedMaterial();
}

}  // namespace engine
