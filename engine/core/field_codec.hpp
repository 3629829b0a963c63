#pragma once
// How each field type is read from scene data, copied into a template's copy and remapped.
// A type not listed here can be supported by specialising FieldCodec for it.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.hpp"
#include "engine/core/operation.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/math/easing.hpp"
#include "engine/math/types.hpp"

namespace engine {

// A value of the wrong type or out of range; the scene loader adds file and JSON path.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field needs from the loader: references to other objects of the scene being read.
class FieldReader {
  public:
    virtual ~FieldReader() = default;
    // Resolves an object reference of scene data; throws FieldError when it names nothing.
    virtual SceneObject* ResolveObject(const nlohmann::json& value) = 0;
};

// Old object or component -> its copy, while a template subtree is being copied.
class RefRemap {
  public:
    void Add(const Entity& from, Entity& to) { map_[Key(from.Id())] = &to; }
    Entity* Find(ObjectId id) const {
        auto it = map_.find(Key(id));
        return it == map_.end() ? nullptr : it->second;
    }

  private:
    static uint64_t Key(ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }
    std::unordered_map<uint64_t, Entity*> map_;
};

std::string DescribeJson(const nlohmann::json& value);  // short text for error messages

template <class T>
struct FieldCodec {
    static_assert(sizeof(T) == 0, "no FieldCodec for this field type: specialise FieldCodec<T>");
};

// Plain values carry no references.
template <class T>
struct PlainCodec {
    static void Remap(T&, const RefRemap&) {}
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static void Read(bool& out, const nlohmann::json& j, FieldReader&) {
        if (!j.is_boolean()) throw FieldError("expected true or false, got " + DescribeJson(j));
        out = j.get<bool>();
    }
};

template <>
struct FieldCodec<int> : PlainCodec<int> {
    static void Read(int& out, const nlohmann::json& j, FieldReader&);
};

template <>
struct FieldCodec<float> : PlainCodec<float> {
    static void Read(float& out, const nlohmann::json& j, FieldReader&);
};

template <>
struct FieldCodec<double> : PlainCodec<double> {
    static void Read(double& out, const nlohmann::json& j, FieldReader&);
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static void Read(std::string& out, const nlohmann::json& j, FieldReader&) {
        if (!j.is_string()) throw FieldError("expected a text, got " + DescribeJson(j));
        out = j.get<std::string>();
    }
};

template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2> {
    static void Read(Vec2& out, const nlohmann::json& j, FieldReader&);
};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {
    static void Read(Vec3& out, const nlohmann::json& j, FieldReader&);
};
template <>
struct FieldCodec<Vec4> : PlainCodec<Vec4> {
    static void Read(Vec4& out, const nlohmann::json& j, FieldReader&);
};
// Written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> : PlainCodec<Quat> {
    static void Read(Quat& out, const nlohmann::json& j, FieldReader&);
};
// Written as [r, g, b, a] with channels 0 to 255, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Rgba8> : PlainCodec<Rgba8> {
    static void Read(Rgba8& out, const nlohmann::json& j, FieldReader&);
};

// Enumerations are written as their integer value.
template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> : PlainCodec<E> {
    static void Read(E& out, const nlohmann::json& j, FieldReader& r) {
        int v = 0;
        FieldCodec<int>::Read(v, j, r);
        out = static_cast<E>(v);
    }
};

// Easings by name ("OutBack") as content files write them; a number still reads as the
// enumerator's value.
template <>
struct FieldCodec<Ease> : PlainCodec<Ease> {
    static void Read(Ease& out, const nlohmann::json& j, FieldReader& r) {
        if (!j.is_string()) {
            int v = 0;
            FieldCodec<int>::Read(v, j, r);
            if (v < 0 || v >= kEaseCount) {
                throw FieldError("easing " + std::to_string(v) + " is out of range");
            }
            out = static_cast<Ease>(v);
            return;
        }
        const auto ease = EaseFromName(j.get<std::string>());
        if (!ease) throw FieldError("unknown easing " + DescribeJson(j));
        out = *ease;
    }
};

template <class T>
requires std::is_base_of_v<Component, T> T* FindComponentOn(const SceneObject& o) {
    return o.GetComponent<T>();
}

// An object reference, or null.
template <>
struct FieldCodec<Ref<SceneObject>> {
    static void Read(Ref<SceneObject>& out, const nlohmann::json& j, FieldReader& r) {
        out = j.is_null() ? nullptr : r.ResolveObject(j);
    }
    static void Remap(Ref<SceneObject>& ref, const RefRemap& remap) {
        if (Entity* e = remap.Find(ref.Id())) ref = static_cast<SceneObject*>(e);
    }
};

// A component reference names the object; the component is the first of the field's type.
template <class T>
requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static void Read(Ref<T>& out, const nlohmann::json& j, FieldReader& r) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        SceneObject* o = r.ResolveObject(j);
        T* c = FindComponentOn<T>(*o);
        if (!c) throw FieldError("object " + o->Path() + " has no component of the field's type");
        out = c;
    }
    static void Remap(Ref<T>& ref, const RefRemap& remap) {
        if (Entity* e = remap.Find(ref.Id())) ref = static_cast<T*>(static_cast<Component*>(e));
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& out, const nlohmann::json& j, FieldReader& r) {
        if (!j.is_array()) throw FieldError("expected a list, got " + DescribeJson(j));
        std::vector<T> values(j.size());
        for (size_t i = 0; i < j.size(); ++i) ReadElement(values[i], j[i], i, r);
        out = std::move(values);
    }
    static void Remap(std::vector<T>& v, const RefRemap& remap) {
        for (T& e : v) FieldCodec<T>::Remap(e, remap);
    }
    static void ReadElement(T& out, const nlohmann::json& j, size_t i, FieldReader& r) {
        try {
            FieldCodec<T>::Read(out, j, r);
        } catch (const FieldError& e) {
            throw FieldError("[" + std::to_string(i) + "]: " + e.what());
        }
    }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
    static void Read(std::array<T, N>& out, const nlohmann::json& j, FieldReader& r) {
        if (!j.is_array() || j.size() != N) {
            throw FieldError("expected a list of " + std::to_string(N) + " values, got " +
                             DescribeJson(j));
        }
        std::array<T, N> values{};
        for (size_t i = 0; i < N; ++i)
            FieldCodec<std::vector<T>>::ReadElement(values[i], j[i], i, r);
        out = values;
    }
    static void Remap(std::array<T, N>& v, const RefRemap& remap) {
        for (T& e : v) FieldCodec<T>::Remap(e, remap);
    }
};

// ---- operation arguments ------------------------------------------------------------------

template <class P>
constexpr ArgKind ArgKindOf() {
    if constexpr (std::is_same_v<P, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<P, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<P, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<P, std::string>)
        return ArgKind::Text;
    else if constexpr (std::is_same_v<P, SceneObject*>)
        return ArgKind::Object;
    else if constexpr (std::is_pointer_v<P> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<P>>)
        return ArgKind::Component;
    else
        static_assert(sizeof(P) == 0,
                      "operation argument must be bool, int, float, std::string, "
                      "SceneObject* or a component pointer");
}

template <class P>
P ArgAs(const OperationArg& arg) {
    if constexpr (std::is_same_v<P, SceneObject*>) {
        auto* r = std::get_if<Ref<SceneObject>>(&arg);
        return r ? r->Get() : nullptr;
    } else if constexpr (std::is_pointer_v<P>) {
        auto* r = std::get_if<Ref<Component>>(&arg);
        return r ? dynamic_cast<P>(r->Get()) : nullptr;
    } else {
        auto* v = std::get_if<P>(&arg);
        return v ? *v : P{};
    }
}

}  // namespace engine
