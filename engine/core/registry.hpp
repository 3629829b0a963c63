#pragma once
// The type registry: component and data-asset types by name, each with a factory and the
// schema of its fields, signals and named operations. Scene files, template copies and data
// assets all go through it; code that only adds components with AddComponent<T>() does not
// need it.
//
//   RegisterComponent<PlayerController>("PlayerController")
//       .Field("moveSpeed", &PlayerController::moveSpeed)
//       .Field("goldSet", &PlayerController::goldSet)
//       .Operation("ResetPlayer", &PlayerController::ResetPlayer);

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/field_codec.hpp"
#include "engine/core/operation.hpp"

namespace engine {

class Component;
class Signal;

// `self`, `dst` and `src` are objects of the registered type.
struct FieldInfo {
    std::string name;
    void read(void* self, const nlohmann::json& value, FieldReader& reader) const {
        readFn(*this, self, value, reader);
    }
    void copy(void* dst, const void* src) const { copyFn(*this, dst, src); }
    void remap(void* self, const RefRemap& remap) const { remapFn(*this, self, remap); }

    void (*readFn)(const FieldInfo&, void* self, const nlohmann::json& value, FieldReader& reader);
    void (*copyFn)(const FieldInfo&, void* dst, const void* src);
    void (*remapFn)(const FieldInfo&, void* self, const RefRemap& remap);
    MemberBytes member;  // the field's pointer to data member
};

struct SignalInfo {
    std::string name;
    Signal& get(void* self) const { return getFn(*this, self); }

    Signal& (*getFn)(const SignalInfo&, void* self);
    MemberBytes member;
};

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    bool isComponent = true;
    std::unique_ptr<Component> (*makeComponent)() = nullptr;  // components
    std::shared_ptr<void> (*makeAsset)() = nullptr;           // data assets
    std::vector<FieldInfo> fields;
    std::vector<SignalInfo> signals;
    std::vector<std::unique_ptr<OperationInfo>> operations;
    // From a component to the registered type's own address (what field functions take).
    void* (*selfOf)(Component*) = nullptr;

    const FieldInfo* FindField(std::string_view n) const;
    const SignalInfo* FindSignal(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    // A type derived from another registered type lists the base's fields itself (with
    // pointers to the base's members), so that every field function takes the type's own
    // address.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
    void ForEachSignal(const std::function<void(const SignalInfo&)>& fn) const;
};

namespace Registry {
TypeInfo& Add(std::string name, std::type_index type);
const TypeInfo* Find(std::string_view name);
const TypeInfo* Find(std::type_index type);
template <class T>
const TypeInfo* Find() {
    return Find(std::type_index(typeid(T)));
}
std::vector<const TypeInfo*> All();
}  // namespace Registry

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class Owner>
    requires std::is_base_of_v<Owner, T> TypeBuilder& Field(std::string name, F Owner::*member) {
        using M = F T::*;
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [](const FieldInfo& f, void* self, const nlohmann::json& j, FieldReader& reader) {
                FieldCodec<F>::Read(static_cast<T*>(self)->*f.member.As<M>(), j, reader);
            },
            [](const FieldInfo& f, void* dst, const void* src) {
                const M m = f.member.As<M>();
                static_cast<T*>(dst)->*m = static_cast<const T*>(src)->*m;
            },
            [](const FieldInfo& f, void* self, const RefRemap& remap) {
                FieldCodec<F>::Remap(static_cast<T*>(self)->*f.member.As<M>(), remap);
            },
            MemberBytes::Of(M(member))});
        return *this;
    }

    template <class Owner>
    requires std::is_base_of_v<Owner, T> TypeBuilder& SignalField(std::string name,
                                                                  Signal Owner::*member) {
        using M = Signal T::*;
        info_.signals.push_back(SignalInfo{std::move(name),
                                           [](const SignalInfo& s, void* self) -> Signal& {
                                               return static_cast<T*>(self)->*s.member.As<M>();
                                           },
                                           MemberBytes::Of(M(member))});
        return *this;
    }

    template <class Owner>
    requires std::is_base_of_v<Owner, T> TypeBuilder& Operation(std::string name,
                                                                void (Owner::*fn)()) {
        auto op = std::make_unique<OperationInfo>();
        op->name = std::move(name);
        op->arg = ArgKind::None;
        using M = void (Owner::*)();
        op->function = MemberBytes::Of(fn);
        op->call = [](const OperationInfo& o, Component& self, const OperationArg&) {
            (static_cast<T&>(self).*o.function.As<M>())();
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    template <class Owner, class A>
    requires std::is_base_of_v<Owner, T> TypeBuilder& Operation(std::string name,
                                                                void (Owner::*fn)(A)) {
        using Param = std::remove_cvref_t<A>;
        auto op = std::make_unique<OperationInfo>();
        op->name = std::move(name);
        op->arg = ArgKindOf<Param>();
        if constexpr (std::is_pointer_v<Param> &&
                      std::is_base_of_v<Component, std::remove_pointer_t<Param>>) {
            op->componentOn = [](const SceneObject& o) -> Component* {
                return FindComponentOn<std::remove_pointer_t<Param>>(o);
            };
            op->accepts = [](const Component& c) {
                return dynamic_cast<const std::remove_pointer_t<Param>*>(&c) != nullptr;
            };
        }
        using M = void (Owner::*)(A);
        op->function = MemberBytes::Of(fn);
        op->call = [](const OperationInfo& o, Component& self, const OperationArg& arg) {
            (static_cast<T&>(self).*o.function.As<M>())(ArgAs<Param>(arg));
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

  private:
    TypeInfo& info_;
};

template <class T>
requires std::is_base_of_v<Component, T> TypeBuilder<T> RegisterComponent(std::string name) {
    TypeInfo& info = Registry::Add(std::move(name), std::type_index(typeid(T)));
    info.isComponent = true;
    info.makeComponent = [] { return std::unique_ptr<Component>(new T()); };
    info.selfOf = [](Component* c) -> void* { return static_cast<T*>(c); };
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> RegisterAsset(std::string name) {
    TypeInfo& info = Registry::Add(std::move(name), std::type_index(typeid(T)));
    info.isComponent = false;
    info.makeAsset = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    return TypeBuilder<T>(info);
}

// Copies every registered field (and the scene-bound listeners of every signal) of `src`
// into `dst`, both of the registered type `info`.
void CopyFields(const TypeInfo& info, void* dst, const void* src);
void RemapFields(const TypeInfo& info, void* self, const RefRemap& remap);

}  // namespace engine
