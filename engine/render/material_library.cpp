/*
 * Keeps one Material per name: Define and Get both look the name up first and create a material
 * only when it is missing, so repeated calls hand back the same object.
 */
#include "engine/render/material_library.hpp"

#include "engine/log/log.hpp"

namespace engine {

Material& MaterialLibrary::Define(std::string_view name) {
    if (Material* existing = Find(name)) return *existing;
    auto owned = std::make_unique<Material>(std::string(name));
    // Taken before the move empties `owned`; it stays valid because the move hands over the
    // pointer, not the Material itself.
    Material& ref = *owned;
    materials_.emplace(std::string(name), std::move(owned));
    return ref;
}

Material& MaterialLibrary::Get(std::string_view name, std::string_view requester) {
    if (Material* existing = Find(name)) return *existing;
    std::string text = "material \"" + std::string(name) +
                       "\" is not in the material library; using a white default";
    if (!requester.empty()) text = std::string(requester) + ": " + text;
    Log::Warning(text);
    return Define(name);
}

Material* MaterialLibrary::Find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second.get();
}

}  // namespace engine
