/*
 * Stores type schemas and applies them to instances through untyped pointers. Registration fills a
 * TypeInfo, which lookups then find by name or by C++ type. Copying an instance takes two steps in
 * order: CopyFields duplicates the values, references included, then RemapFields redirects
 * references whose targets were copied as well.
 */
#include "engine/core/registry.hpp"

#include <map>

#include "engine/core/signal.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

// byName owns the entries and byType points into them; the heap allocation keeps a TypeInfo's
// address fixed as the maps grow. The transparent comparator lets Find take a string_view without
// building a string.
struct Tables {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};

Tables& tables() {
    static Tables t;
    return t;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const SignalInfo* TypeInfo::FindSignal(std::string_view n) const {
    for (const SignalInfo& s : signals) {
        if (s.name == n) return &s;
    }
    return nullptr;
}

// Operations are held by pointer, so a result survives later additions to the list, unlike one
// from FindField or FindSignal, whose vectors may move their elements.
const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const auto& op : operations) {
        if (op->name == n) return op.get();
    }
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    for (const FieldInfo& f : fields) fn(f);
}

void TypeInfo::ForEachSignal(const std::function<void(const SignalInfo&)>& fn) const {
    for (const SignalInfo& s : signals) fn(s);
}

TypeInfo& Registry::Add(std::string name, std::type_index type) {
    Tables& t = tables();
    auto existing = t.byType.find(type);
    // The TypeInfo keeps its address and its first name, and the name passed now is ignored. Its
    // operations are destroyed, so OperationInfo pointers must not be kept across a repeated
    // registration.
    if (existing != t.byType.end()) {
        // Registering again (a second test binary set-up, say) starts the schema afresh.
        TypeInfo& info = *existing->second;
        info.fields.clear();
        info.signals.clear();
        info.operations.clear();
        return info;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo& ref = *info;
    t.byName[name] = std::move(info);
    t.byType[type] = &ref;
    return ref;
}

const TypeInfo* Registry::Find(std::string_view name) {
    auto it = tables().byName.find(name);
    return it == tables().byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index type) {
    auto it = tables().byType.find(type);
    return it == tables().byType.end() ? nullptr : it->second;
}

// Comes out sorted by name, following the map's order.
std::vector<const TypeInfo*> Registry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [name, info] : tables().byName) all.push_back(info.get());
    return all;
}

// Both pointers must be addresses of the registered type itself, which selfOf yields for a
// component, since the field functions cast straight from void*.
void CopyFields(const TypeInfo& info, void* dst, const void* src) {
    info.ForEachField([&](const FieldInfo& f) { f.copy(dst, src); });
    info.ForEachSignal([&](const SignalInfo& s) {
        // The getter takes only a mutable pointer, hence the cast; the source is just read. The
        // copied listeners still name the source's targets until RemapFields runs.
        s.get(dst).BoundListeners() = s.get(const_cast<void*>(src)).BoundListeners();
    });
}

void RemapFields(const TypeInfo& info, void* self, const RefRemap& remap) {
    info.ForEachField([&](const FieldInfo& f) { f.remap(self, remap); });
    info.ForEachSignal([&](const SignalInfo& s) {
        for (BoundCall& call : s.get(self).BoundListeners()) {
            // An id the remap does not know leaves the reference as it was, so links to objects
            // outside the copied set survive. The static casts rely on the remap pairing each id
            // with an entity of the same kind.
            if (Entity* e = remap.Find(call.target.Id())) call.target = static_cast<Component*>(e);
            if (auto* obj = std::get_if<Ref<SceneObject>>(&call.arg)) {
                if (Entity* e = remap.Find(obj->Id())) *obj = static_cast<SceneObject*>(e);
            }
            if (auto* comp = std::get_if<Ref<Component>>(&call.arg)) {
                if (Entity* e = remap.Find(comp->Id())) *comp = static_cast<Component*>(e);
            }
        }
    });
}

}  // namespace engine
