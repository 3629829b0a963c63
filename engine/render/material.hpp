#pragma once
// A material: the colours and texture placement a renderer draws with. Shared materials are
// named resources; a renderer can also make an instance of its own (see MeshRenderer).

#include <map>
#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Material final : public Entity {
  public:
    Material() = default;
    explicit Material(std::string name) : name(std::move(name)) {}

    // The main colour ("_Color"), as floats 0 to 1.
    Vec4 color{1, 1, 1, 1};
    // Further named colour properties, such as "_EmissionColor".
    std::map<std::string, Vec4, std::less<>> colors;
    std::string name;
    std::string texture;
    Vec2 mainTextureScale{1, 1};
    Vec2 mainTextureOffset{0, 0};

    // "_Color" is the main colour; an unknown name reads as black.
    Vec4 GetColor(std::string_view property) const {
        if (property == "_Color") return color;
        auto it = colors.find(property);
        return it == colors.end() ? Vec4(0, 0, 0, 0) : it->second;
    }
    void SetColor(std::string_view property, Vec4 value) {
        if (property == "_Color") {
            color = value;
        } else {
            colors.insert_or_assign(std::string(property), value);
        }
    }
    bool HasColor(std::string_view property) const {
        return property == "_Color" || colors.find(property) != colors.end();
    }

    // Takes over every value but the name: a renderer's own instance starts out looking
    // exactly like the shared material it was made from.
    void CopyValuesFrom(const Material& other) {
        color = other.color;
        colors = other.colors;
        texture = other.texture;
        mainTextureScale = other.mainTextureScale;
        mainTextureOffset = other.mainTextureOffset;
    }
};

}  // namespace engine
