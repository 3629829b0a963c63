#pragma once
// Compares two object trees built from scene files: every object (name, tag, layer, active
// flag, local transform to the bit), its components in order (type, enabled) and its children,
// naming the first difference.

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"

namespace engine::testing {

inline bool SameBits(const void* a, const void* b, size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Empty when the trees are alike; otherwise the path of the first difference and what differs.
inline std::string TreeDifference(const SceneObject& a, const SceneObject& b) {
    const std::string at = a.Path();
    if (a.Name() != b.Name()) return at + ": named " + b.Name() + " on the other side";
    if (a.Tag() != b.Tag()) return at + ": tag " + a.Tag() + " against " + b.Tag();
    if (a.Layer() != b.Layer()) return at + ": another layer";
    if (a.ActiveSelf() != b.ActiveSelf()) return at + ": another active flag";
    const Vec3 pa = a.LocalPosition(), pb = b.LocalPosition();
    const Quat ra = a.LocalRotation(), rb = b.LocalRotation();
    const Vec3 sa = a.LocalScale(), sb = b.LocalScale();
    if (!SameBits(&pa, &pb, sizeof pa) || !SameBits(&ra, &rb, sizeof ra) ||
        !SameBits(&sa, &sb, sizeof sa)) {
        return at + ": another local transform";
    }
    if (a.Components().size() != b.Components().size()) return at + ": another component count";
    for (size_t i = 0; i < a.Components().size(); ++i) {
        const Component& ca = *a.Components()[i];
        const Component& cb = *b.Components()[i];
        if (ca.TypeName() != cb.TypeName()) {
            return at + ": component " + std::to_string(i) + " is " + std::string(ca.TypeName()) +
                   " against " + std::string(cb.TypeName());
        }
        if (ca.Enabled() != cb.Enabled()) {
            return at + ": component " + std::to_string(i) + " enabled differently";
        }
    }
    if (a.Children().size() != b.Children().size()) return at + ": another child count";
    for (size_t i = 0; i < a.Children().size(); ++i) {
        std::string difference = TreeDifference(*a.Children()[i], *b.Children()[i]);
        if (!difference.empty()) return difference;
    }
    return "";
}

inline std::string RootsDifference(const std::vector<SceneObject*>& a,
                                   const std::vector<SceneObject*>& b) {
    if (a.size() != b.size()) {
        return std::to_string(a.size()) + " roots against " + std::to_string(b.size());
    }
    for (size_t i = 0; i < a.size(); ++i) {
        std::string difference = TreeDifference(*a[i], *b[i]);
        if (!difference.empty()) return difference;
    }
    return "";
}

}  // namespace engine::testing
