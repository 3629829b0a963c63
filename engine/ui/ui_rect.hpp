#pragma once
// An axis-aligned rectangle in canvas units (origin bottom-left, y up).

#include "engine/math/types.hpp"

namespace engine {

struct UiRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    // Half-open, so two rectangles sharing an edge never both hold a point on it; an empty
    // or inverted rectangle holds nothing.
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }

    friend bool operator==(const UiRect&, const UiRect&) = default;
};

}  // namespace engine
