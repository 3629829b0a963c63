#pragma once
// The named shared materials of a run. Renderers refer to materials by name, so scene files
// and template copies carry plain text and every renderer naming "Coin" draws the same
// Material until one of them makes an instance of its own.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"

namespace engine {

class MaterialLibrary : public Service {
  public:
    MaterialLibrary() = default;
    explicit MaterialLibrary(Engine&) {}

    // The material of that name, made white if there is none yet; content loading declares
    // its materials through this, so no warning.
    Material& Define(std::string_view name);
    // The material of that name. An unknown name is a content mistake: it is logged (with
    // `requester`, such as "MeshRenderer on /Coin", when given) and answered with a new white
    // material under that name, so the warning comes once per name.
    Material& Get(std::string_view name, std::string_view requester = {});
    // Null when there is no material of that name.
    Material* Find(std::string_view name) const;
    size_t Count() const { return materials_.size(); }

  private:
    // unique_ptr: references handed out stay valid while further materials are added.
    std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
};

}  // namespace engine
