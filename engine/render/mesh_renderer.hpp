#pragma once
// Draws a mesh with a material. The shared material is named and looked up in the
// MaterialLibrary; InstanceMaterial() gives the renderer a private copy to change freely
// (tinting one coin without tinting them all). While active and enabled it is in its engine's
// RenderRegistry, which is where the renderer finds what to draw.

#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_registry.hpp"

namespace engine {

class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    ~MeshRenderer() override;
    MeshRenderer(const MeshRenderer&) = delete;
    MeshRenderer& operator=(const MeshRenderer&) = delete;

    std::string mesh;
    // Times the drawn material's alpha: this renderer alone faded (an effect's fade) without a
    // material of its own. Not a registered field: a template copy starts opaque.
    float alpha = 1;

    const std::string& MaterialName() const { return materialName_; }
    // Switches to another shared material; an instance made from the old one is dropped.
    void SetMaterialName(std::string name);

    // The library's material of this renderer's name (see MaterialLibrary::Get for unknown
    // names). Changing it changes every renderer sharing it.
    Material& SharedMaterial() const;
    // This renderer's own copy of the shared material, made on the first call; later calls
    // return the same copy. The shared material is never touched through it.
    Material& InstanceMaterial();
    bool HasInstanceMaterial() const { return instance_ != nullptr; }
    // What drawing uses: the instance once there is one, otherwise the shared material.
    Material& DrawnMaterial() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend void RegisterRenderTypes();

    EnabledListPlace place_;

    std::string materialName_;
    // Not a registered field: a template copy starts out drawing the shared material again.
    std::unique_ptr<Material> instance_;
};

}  // namespace engine
