#pragma once
// Named operations of components, for listeners bound in scene data ("the next button calls
// NextStage", "OffBtn with the button itself"). Registered with the component type.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/core/handle.hpp"

namespace engine {

class SceneObject;
class Component;

enum class ArgKind : uint8_t { None, Bool, Int, Float, Text, Object, Component };

using OperationArg =
    std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>, Ref<Component>>;

// A pointer to member (a field's or an operation's) kept as its bytes, beside a plain function
// that knows its type. The registry holds one of these per field and operation where it held
// std::function objects, each a class of its own with virtual functions and a type name: a
// good part of the web build's code.
class MemberBytes {
  public:
    template <class M>
    static MemberBytes Of(M member) {
        static_assert(std::is_member_pointer_v<M> && sizeof(M) <= kSize);
        MemberBytes bytes;
        std::memcpy(bytes.bytes_, &member, sizeof member);
        return bytes;
    }
    template <class M>
    M As() const {
        M member;
        std::memcpy(&member, bytes_, sizeof member);
        return member;
    }

  private:
    // A pointer to a member function is two words in the Itanium C++ ABI, a data member's one.
    static constexpr size_t kSize = 2 * sizeof(void*);
    alignas(std::max_align_t) unsigned char bytes_[kSize] = {};
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // For component arguments: finds a component of the parameter's type on an object.
    Component* (*componentOn)(const SceneObject&) = nullptr;
    // For component arguments: whether a component is of the parameter's type.
    bool (*accepts)(const Component&) = nullptr;
    // Calls the operation on `self` with `arg` converted to its parameter.
    void invoke(Component& self, const OperationArg& a) const { call(*this, self, a); }

    void (*call)(const OperationInfo& op, Component& self, const OperationArg& arg) = nullptr;
    MemberBytes function;  // the operation's pointer to member function
};

struct BoundCall {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    OperationArg arg;

    // Runs unless the target is gone; a disabled or not yet created target still runs.
    void Invoke() const;
};

}  // namespace engine
