#include "engine/scene/scene_file.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "engine/core/field_codec.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/signal.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/scene/json_document.hpp"

namespace engine {
namespace {

namespace jd = json_document;
using jd::Fail;
using jd::FailField;
using jd::KeyPath;
using jd::Quote;
using nlohmann::json;

std::string KindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "a true/false argument";
        case ArgKind::Int:
            return "a whole-number argument";
        case ArgKind::Float:
            return "a number argument";
        case ArgKind::Text:
            return "a text argument";
        case ArgKind::Object:
            return "an object reference argument";
        case ArgKind::Component:
            return "a component reference argument";
    }
    return "an argument";
}

Component* FindComponentOfType(const SceneObject& object, const TypeInfo& type) {
    for (const auto& c : object.Components()) {
        if (!c->IsDestroyed() && std::type_index(typeid(*c)) == type.type) return c.get();
    }
    return nullptr;
}

const json& RequiredMember(const json& object, std::string_view key, const std::string& where,
                           std::string_view what) {
    const json* value = jd::Member(object, key);
    if (!value) Fail(where, std::string(what) + " has no " + Quote(key));
    return *value;
}

struct PendingComponent {
    Component* component;
    const TypeInfo* type;
    const json* entry;
    std::string where;
};

struct BuiltRoot {
    SceneObject* object;
    bool active;
};

// Loads one document in three passes: the object tree with its components (after the
// scene's materials, which are only read into the loader), then field values and bindings (so
// references may point forwards), then the commit: the materials go into the MaterialLibrary
// and the roots get their active flags. The roots stay inactive until the commit, so nothing
// runs on a half-read tree even in a live scene, and nothing of a file with a problem reaches
// the library.
class SceneFileLoader {
  public:
    SceneFileLoader(Engine& engine, Scene& into) : engine_(engine), into_(into) {}

    void LoadScene(const json& doc) {
        jd::ExpectObject(doc, "", "a scene with an \"objects\" list");
        jd::ExpectOnlyKeys(doc, "", {"materials", "renderSettings", "objects"}, "a scene file");
        if (const json* materials = jd::Member(doc, "materials")) ReadMaterials(*materials);
        if (const json* look = jd::Member(doc, "renderSettings")) ReadRenderSettings(*look);
        const json& objects = RequiredMember(doc, "objects", "", "the scene file");
        jd::ExpectList(objects, "objects", "a list of objects");
        for (size_t i = 0; i < objects.size(); ++i) {
            BuildObject(objects[i], jd::IndexPath("objects", i), nullptr);
        }
        ReadValues();
    }

    SceneObject* LoadTemplate(const json& doc) {
        jd::ExpectObject(doc, "", "a template with a \"template\" object");
        if (jd::Member(doc, "materials")) {
            Fail("materials",
                 "a template file declares no materials; they go in the scene file that uses it");
        }
        if (jd::Member(doc, "renderSettings")) {
            Fail("renderSettings",
                 "a template file has no render settings; they belong to the scene file");
        }
        jd::ExpectOnlyKeys(doc, "", {"template"}, "a template file");
        const json& object = RequiredMember(doc, "template", "", "the template file");
        SceneObject* root = BuildObject(object, "template", nullptr);
        ReadValues();
        return root;
    }

    // Once the whole file has been read without a problem: the materials first, so that
    // every renderer and behaviour finds them from its first moment.
    void Commit() {
        MaterialLibrary& library = engine_.GetService<MaterialLibrary>();
        for (const std::unique_ptr<Material>& declared : materials_) {
            library.Define(declared->name).CopyValuesFrom(*declared);
        }
        materials_.clear();
        if (renderSettings_) {
            engine_.GetService<RenderSettings>() = *renderSettings_;
            renderSettings_.reset();
        }
        for (const BuiltRoot& root : roots_) root.object->SetActive(root.active);
        roots_.clear();
    }

    // Takes everything built so far out of the scene and frees it. The roots are inactive,
    // so no component was ever created and no moment runs.
    void Discard() {
        if (roots_.empty()) return;
        Scene discarded("discarded");
        SceneObject* holder = engine_.CreateObjectIn(discarded, "discarded");
        for (const BuiltRoot& root : roots_) root.object->SetParent(holder, false);
        roots_.clear();
    }

    // Throws FieldError, as FieldReader::ResolveObject does.
    SceneObject* Resolve(const json& value, SceneObject& from) const {
        if (!value.is_string()) {
            throw FieldError(
                "expected an object reference (\"/path\", \"./path\", \"../path\" or \"#id\"), "
                "got " +
                DescribeJson(value));
        }
        const std::string& ref = value.get_ref<const std::string&>();
        if (ref.starts_with('#')) return ResolveId(ref);
        if (ref.starts_with('/')) {
            if (SceneObject* found = into_.Find(ref)) return found;
            throw FieldError("no object at " + Quote(ref));
        }
        if (ref == "." || ref == ".." || ref.starts_with("./") || ref.starts_with("../")) {
            return ResolveRelative(ref, from);
        }
        throw FieldError("object reference " + Quote(ref) +
                         " must start with \"/\" (from the scene root), \"./\" or \"../\" (from "
                         "this object) or \"#\" (an id)");
    }

  private:
    class References : public FieldReader {
      public:
        References(const SceneFileLoader& loader, SceneObject& from)
            : loader_(loader), from_(from) {}
        SceneObject* ResolveObject(const json& value) override {
            return loader_.Resolve(value, from_);
        }

      private:
        const SceneFileLoader& loader_;
        SceneObject& from_;
    };

    SceneObject* ResolveId(const std::string& ref) const {
        auto it = ids_.find(ref.substr(1));
        if (it == ids_.end())
            throw FieldError("no object with id " + Quote(ref.substr(1)) + " in this file");
        return it->second.object;
    }

    static SceneObject* ResolveRelative(const std::string& ref, SceneObject& from) {
        SceneObject* at = &from;
        std::string_view rest = ref;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view step = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            if (step.empty() || step == ".") continue;
            if (step == "..") {
                if (!at->Parent()) {
                    throw FieldError("reference " + Quote(ref) + " from " + from.Path() +
                                     " goes above the root object " + at->Path());
                }
                at = at->Parent();
                continue;
            }
            SceneObject* next = at->Find(step);
            if (!next) throw FieldError("no object at " + Quote(ref) + " from " + from.Path());
            at = next;
        }
        return at;
    }

    SceneObject* ResolveAt(const json& value, SceneObject& from, const std::string& where) const {
        try {
            return Resolve(value, from);
        } catch (const FieldError& e) {
            Fail(where, e.what());
        }
    }

    static const TypeInfo& ComponentType(const json& value, const std::string& where) {
        const std::string& name = jd::ExpectText(value, where, "a component type name");
        const TypeInfo* info = Registry::Find(name);
        if (!info) Fail(where, "unknown component type " + Quote(name));
        if (!info->isComponent || !info->makeComponent || !info->selfOf) {
            Fail(where, Quote(name) + " is a data asset type, not a component type");
        }
        return *info;
    }

    // ---- pass 1: the materials and the tree ----------------------------------------------

    void ReadMaterials(const json& list) {
        jd::ExpectList(list, "materials", "a list of materials");
        for (size_t i = 0; i < list.size(); ++i) {
            ReadMaterial(list[i], jd::IndexPath("materials", i));
        }
    }

    // Values left out are a new Material's; the commit gives the library's material of the
    // name exactly these values, so loading the scene again starts its materials afresh.
    void ReadMaterial(const json& entry, const std::string& where) {
        jd::ExpectObject(entry, where, "a material");
        jd::ExpectOnlyKeys(entry, where, {"name", "color", "colors", "texture", "tiling", "offset"},
                           "a material");
        const std::string nameAt = KeyPath(where, "name");
        const std::string& name = jd::ExpectText(
            RequiredMember(entry, "name", where, "the material"), nameAt, "a material name");
        if (name.empty()) Fail(nameAt, "a material name may not be empty");
        auto [it, added] = materialNames_.try_emplace(name, nameAt);
        if (!added) {
            Fail(nameAt, "material " + Quote(name) + " is already declared at " + it->second);
        }

        auto material = std::make_unique<Material>(name);
        if (const json* color = jd::Member(entry, "color")) {
            material->color = ReadPlain<Rgba8>(*color, KeyPath(where, "color")).ToFloat();
        }
        if (const json* colors = jd::Member(entry, "colors")) {
            const std::string at = KeyPath(where, "colors");
            jd::ExpectObject(*colors, at, "named colours");
            for (const auto& [property, value] : colors->items()) {
                const std::string propertyAt = KeyPath(at, property);
                if (property.empty()) Fail(propertyAt, "a colour name may not be empty");
                if (property == "_Color") {
                    Fail(propertyAt, "\"_Color\" is the main colour; it goes under \"color\"");
                }
                material->colors.insert_or_assign(property,
                                                  ReadPlain<Rgba8>(value, propertyAt).ToFloat());
            }
        }
        if (const json* texture = jd::Member(entry, "texture")) {
            material->texture =
                jd::ExpectText(*texture, KeyPath(where, "texture"), "a texture name");
        }
        if (const json* tiling = jd::Member(entry, "tiling")) {
            material->mainTextureScale = ReadPlain<Vec2>(*tiling, KeyPath(where, "tiling"));
        }
        if (const json* offset = jd::Member(entry, "offset")) {
            material->mainTextureOffset = ReadPlain<Vec2>(*offset, KeyPath(where, "offset"));
        }
        materials_.push_back(std::move(material));
    }

    // The scene's look (fog, shadows, ambient light, sky), as a scene sets it when it loads.
    // What the file leaves out keeps the value it has now.
    void ReadRenderSettings(const json& entry) {
        const std::string where = "renderSettings";
        jd::ExpectObject(entry, where, "render settings");
        jd::ExpectOnlyKeys(
            entry, where,
            {"fog", "fogColor", "fogDensity", "shadowDistance", "ambientColor", "skyMaterial"},
            "render settings");
        RenderSettings look = engine_.GetService<RenderSettings>();
        if (const json* v = jd::Member(entry, "fog"))
            look.fog = ReadPlain<bool>(*v, KeyPath(where, "fog"));
        if (const json* v = jd::Member(entry, "fogColor")) {
            look.fogColor = ReadPlain<Rgba8>(*v, KeyPath(where, "fogColor")).ToFloat();
        }
        if (const json* v = jd::Member(entry, "fogDensity")) {
            look.fogDensity = ReadNonNegative(*v, KeyPath(where, "fogDensity"));
        }
        if (const json* v = jd::Member(entry, "shadowDistance")) {
            look.shadowDistance = ReadNonNegative(*v, KeyPath(where, "shadowDistance"));
        }
        if (const json* v = jd::Member(entry, "ambientColor")) {
            look.ambientColor = ReadPlain<Rgba8>(*v, KeyPath(where, "ambientColor")).ToFloat();
        }
        if (const json* v = jd::Member(entry, "skyMaterial")) {
            look.skyMaterial = jd::ExpectText(*v, KeyPath(where, "skyMaterial"), "a material name");
        }
        renderSettings_ = look;
    }

    static float ReadNonNegative(const json& value, const std::string& where) {
        const float number = ReadPlain<float>(value, where);
        if (!(number >= 0)) Fail(where, "must be a number of 0 or more, got " + value.dump());
        return number;
    }

    // A value in a field type's notation that holds no references (layers, transforms,
    // material values).
    template <class T>
    static T ReadPlain(const json& value, const std::string& where) {
        T out{};
        try {
            NoReferences none;
            FieldCodec<T>::Read(out, value, none);
        } catch (const FieldError& e) {
            Fail(where, e.what());
        }
        return out;
    }

    SceneObject* BuildObject(const json& entry, const std::string& where, SceneObject* parent) {
        jd::ExpectObject(entry, where, "an object");
        jd::ExpectOnlyKeys(
            entry, where,
            {"name", "id", "tag", "layer", "active", "transform", "components", "children"},
            "an object");
        const std::string& name = jd::ExpectText(RequiredMember(entry, "name", where, "the object"),
                                                 KeyPath(where, "name"), "a name");
        CheckName(name, KeyPath(where, "name"));

        SceneObject* object = engine_.CreateObjectIn(into_, name, parent);
        if (!parent) {
            object->SetActive(false);
            roots_.push_back(BuiltRoot{object, true});  // tracked at once, for Discard
        }
        const json* active = jd::Member(entry, "active");
        const bool activeSelf = active ? jd::ExpectBool(*active, KeyPath(where, "active")) : true;
        if (parent) {
            object->SetActive(activeSelf);  // under an inactive root: nothing runs
        } else {
            roots_.back().active = activeSelf;
        }

        if (const json* id = jd::Member(entry, "id")) AddId(*id, KeyPath(where, "id"), *object);
        if (const json* tag = jd::Member(entry, "tag")) {
            object->SetTag(jd::ExpectText(*tag, KeyPath(where, "tag"), "a tag"));
        }
        if (const json* layer = jd::Member(entry, "layer")) {
            object->SetLayer(ReadLayer(*layer, KeyPath(where, "layer")));
        }
        if (const json* transform = jd::Member(entry, "transform")) {
            ReadTransform(*transform, KeyPath(where, "transform"), *object);
        }
        if (const json* components = jd::Member(entry, "components")) {
            const std::string at = KeyPath(where, "components");
            jd::ExpectList(*components, at, "a list of components");
            for (size_t i = 0; i < components->size(); ++i) {
                AddComponent((*components)[i], jd::IndexPath(at, i), *object);
            }
        }
        if (const json* children = jd::Member(entry, "children")) {
            const std::string at = KeyPath(where, "children");
            jd::ExpectList(*children, at, "a list of objects");
            for (size_t i = 0; i < children->size(); ++i) {
                BuildObject((*children)[i], jd::IndexPath(at, i), object);
            }
        }
        return object;
    }

    static void CheckName(const std::string& name, const std::string& where) {
        if (name.empty()) Fail(where, "an object name may not be empty");
        if (name.find('/') != std::string::npos) {
            Fail(where,
                 "object name " + Quote(name) + " contains \"/\", which separates path steps");
        }
        if (name == "." || name == "..") {
            Fail(where, "object name " + Quote(name) + " would read as a relative path step");
        }
    }

    void AddId(const json& value, const std::string& where, SceneObject& object) {
        const std::string& id = jd::ExpectText(value, where, "an id");
        if (id.empty()) Fail(where, "an id may not be empty");
        auto [it, added] = ids_.try_emplace(id, IdEntry{&object, where});
        if (!added) Fail(where, "id " + Quote(id) + " is already used by " + it->second.where);
    }

    static int ReadLayer(const json& value, const std::string& where) {
        const int layer = ReadPlain<int>(value, where);
        if (layer < 0 || layer > 31)
            Fail(where, "layer " + std::to_string(layer) + " is outside 0 to 31");
        return layer;
    }

    static void ReadTransform(const json& transform, const std::string& where,
                              SceneObject& object) {
        jd::ExpectObject(transform, where, "a transform");
        jd::ExpectOnlyKeys(transform, where, {"position", "rotation", "scale"}, "a transform");
        auto vector = [&](std::string_view key, Vec3 fallback) {
            const json* value = jd::Member(transform, key);
            return value ? ReadPlain<Vec3>(*value, KeyPath(where, key)) : fallback;
        };
        object.SetLocalPosition(vector("position", Vec3(0)));
        object.SetLocalEulerAngles(vector("rotation", Vec3(0)));
        object.SetLocalScale(vector("scale", Vec3(1)));
    }

    void AddComponent(const json& entry, const std::string& where, SceneObject& object) {
        jd::ExpectObject(entry, where, "a component");
        jd::ExpectOnlyKeys(entry, where, {"type", "enabled", "fields", "bindings"}, "a component");
        const std::string typeAt = KeyPath(where, "type");
        const TypeInfo& type =
            ComponentType(RequiredMember(entry, "type", where, "the component"), typeAt);
        const json* enabled = jd::Member(entry, "enabled");
        const bool enabledFlag =
            enabled ? jd::ExpectBool(*enabled, KeyPath(where, "enabled")) : true;
        if (const json* fields = jd::Member(entry, "fields")) {
            jd::ExpectObject(*fields, KeyPath(where, "fields"), "field values");
        }
        if (const json* bindings = jd::Member(entry, "bindings")) {
            jd::ExpectList(*bindings, KeyPath(where, "bindings"), "a list of bindings");
        }
        std::unique_ptr<Component> made = type.makeComponent();
        if (!made) Fail(typeAt, "the factory of " + type.name + " made no component");
        Component* component = object.AddComponent(std::move(made));
        component->SetEnabled(enabledFlag);
        pending_.push_back(PendingComponent{component, &type, &entry, where});
    }

    // ---- pass 2: values and bindings -----------------------------------------------------

    void ReadValues() {
        for (const PendingComponent& p : pending_) {
            ReadFields(p);
            ReadBindings(p);
        }
    }

    void ReadFields(const PendingComponent& p) const {
        const json* fields = jd::Member(*p.entry, "fields");
        if (!fields) return;
        const std::string at = KeyPath(p.where, "fields");
        void* self = p.type->selfOf(p.component);
        References references(*this, p.component->Object());
        for (const auto& [key, value] : fields->items()) {
            const std::string where = KeyPath(at, key);
            const FieldInfo* field = p.type->FindField(key);
            if (!field && p.type->FindSignal(key)) {
                Fail(where, Quote(key) + " is a signal of " + p.type->name +
                                "; its listeners go under \"bindings\"");
            }
            if (!field) Fail(where, p.type->name + " has no field " + Quote(key));
            try {
                field->read(self, value, references);
            } catch (const FieldError& e) {
                FailField(where, e.what());
            }
        }
    }

    void ReadBindings(const PendingComponent& p) const {
        const json* bindings = jd::Member(*p.entry, "bindings");
        if (!bindings) return;
        const std::string at = KeyPath(p.where, "bindings");
        for (size_t i = 0; i < bindings->size(); ++i) Bind(p, (*bindings)[i], jd::IndexPath(at, i));
    }

    void Bind(const PendingComponent& p, const json& binding, const std::string& where) const {
        jd::ExpectObject(binding, where, "a binding");
        jd::ExpectOnlyKeys(binding, where, {"signal", "target", "component", "operation", "arg"},
                           "a binding");
        SceneObject& from = p.component->Object();

        const std::string signalAt = KeyPath(where, "signal");
        const std::string& signalName = jd::ExpectText(
            RequiredMember(binding, "signal", where, "the binding"), signalAt, "a signal name");
        const SignalInfo* signal = p.type->FindSignal(signalName);
        if (!signal) Fail(signalAt, p.type->name + " has no signal " + Quote(signalName));

        SceneObject* targetObject =
            ResolveAt(RequiredMember(binding, "target", where, "the binding"), from,
                      KeyPath(where, "target"));
        const std::string componentAt = KeyPath(where, "component");
        const TypeInfo& targetType =
            ComponentType(RequiredMember(binding, "component", where, "the binding"), componentAt);
        Component* target = FindComponentOfType(*targetObject, targetType);
        if (!target) {
            Fail(componentAt,
                 "object " + targetObject->Path() + " has no " + targetType.name + " component");
        }

        const std::string operationAt = KeyPath(where, "operation");
        const std::string& operationName =
            jd::ExpectText(RequiredMember(binding, "operation", where, "the binding"), operationAt,
                           "an operation name");
        const OperationInfo* operation = targetType.FindOperation(operationName);
        if (!operation)
            Fail(operationAt, targetType.name + " has no operation " + Quote(operationName));

        OperationArg arg = ReadArg(*operation, jd::Member(binding, "arg"), where, from);
        signal->get(p.type->selfOf(p.component)).Bind(BoundCall{target, operation, std::move(arg)});
    }

    OperationArg ReadArg(const OperationInfo& op, const json* arg, const std::string& where,
                         SceneObject& from) const {
        const std::string argAt = KeyPath(where, "arg");
        if (op.arg == ArgKind::None) {
            if (arg) Fail(argAt, "operation " + op.name + " takes no argument");
            return {};
        }
        if (!arg)
            Fail(where, "operation " + op.name + " takes " + KindName(op.arg) +
                            "; the binding has no \"arg\"");
        References references(*this, from);
        try {
            switch (op.arg) {
                case ArgKind::Bool:
                    return Read<bool>(*arg, references);
                case ArgKind::Int:
                    return Read<int>(*arg, references);
                case ArgKind::Float:
                    return Read<float>(*arg, references);
                case ArgKind::Text:
                    return Read<std::string>(*arg, references);
                case ArgKind::Object:
                    if (arg->is_null()) return Ref<SceneObject>{};
                    return Ref<SceneObject>(Resolve(*arg, from));
                case ArgKind::Component:
                    return ReadComponentArg(op, *arg, argAt, from);
                case ArgKind::None:
                    break;
            }
        } catch (const FieldError& e) {
            Fail(argAt, e.what());
        }
        return {};
    }

    template <class T>
    static OperationArg Read(const json& value, FieldReader& references) {
        T v{};
        FieldCodec<T>::Read(v, value, references);
        return OperationArg(std::in_place_type<T>, std::move(v));
    }

    OperationArg ReadComponentArg(const OperationInfo& op, const json& arg,
                                  const std::string& where, SceneObject& from) const {
        if (arg.is_null()) return Ref<Component>{};
        jd::ExpectObject(arg, where, "a component reference {\"object\": ..., \"component\": ...}");
        jd::ExpectOnlyKeys(arg, where, {"object", "component"}, "a component reference");
        const std::string objectAt = KeyPath(where, "object");
        SceneObject* object = ResolveAt(
            RequiredMember(arg, "object", where, "the component reference"), from, objectAt);
        // The first component of the operation's parameter type; without one on the object,
        // no component there can be handed to the operation.
        Component* accepted = op.componentOn ? op.componentOn(*object) : nullptr;
        const json* typeName = jd::Member(arg, "component");
        if (!typeName) {
            if (!accepted) {
                Fail(objectAt, "object " + object->Path() +
                                   " has no component of the type operation " + op.name + " takes");
            }
            return Ref<Component>(accepted);
        }
        const std::string componentAt = KeyPath(where, "component");
        const TypeInfo& type = ComponentType(*typeName, componentAt);
        Component* named = FindComponentOfType(*object, type);
        if (!named)
            Fail(componentAt, "object " + object->Path() + " has no " + type.name + " component");
        if (!(op.accepts ? op.accepts(*named) : accepted != nullptr)) {
            Fail(componentAt, "operation " + op.name + " does not take a " + type.name);
        }
        return Ref<Component>(named);
    }

    // Layers, transforms and materials hold no references.
    class NoReferences : public FieldReader {
      public:
        SceneObject* ResolveObject(const json& value) override {
            throw FieldError("expected a value, not an object reference: " + DescribeJson(value));
        }
    };

    struct IdEntry {
        SceneObject* object;
        std::string where;
    };

    Engine& engine_;
    Scene& into_;
    std::vector<BuiltRoot> roots_;
    std::vector<PendingComponent> pending_;
    std::unordered_map<std::string, IdEntry> ids_;
    // The scene's materials as read, in file order, and where each name was declared.
    std::vector<std::unique_ptr<Material>> materials_;
    std::unordered_map<std::string, std::string> materialNames_;
    // The scene's render settings as read; applied with the materials.
    std::optional<RenderSettings> renderSettings_;
};

template <class Body>
bool LoadDocument(const std::filesystem::path& file, jd::FileCap cap, Scene& into,
                  std::string* error, Body body) {
    auto report = [&](const jd::Problem& problem) {
        const std::string text = jd::Describe(file, problem);
        Log::Error(text);
        if (error) *error = text;
        return false;
    };
    if (!Engine::HasCurrent()) return report({"", "no engine is running to build the objects"});
    json doc;
    jd::Problem problem;
    if (!jd::ReadFile(file, doc, problem, cap)) return report(problem);
    SceneFileLoader loader(Engine::Current(), into);
    try {
        body(loader, doc);
    } catch (const jd::DocumentError& e) {
        loader.Discard();
        return report(e.problem);
    } catch (const std::exception& e) {
        loader.Discard();
        return report({"", std::string("unexpected failure: ") + e.what()});
    }
    loader.Commit();
    return true;
}

}  // namespace

bool LoadSceneFile(const std::filesystem::path& file, Scene& into, std::string* error) {
    return LoadDocument(file, jd::kSceneFileCap, into, error,
                        [](SceneFileLoader& loader, const json& doc) { loader.LoadScene(doc); });
}

SceneObject* LoadTemplateFile(const std::filesystem::path& file, Scene& into, std::string* error) {
    SceneObject* root = nullptr;
    const bool ok = LoadDocument(
        file, jd::kTemplateFileCap, into, error,
        [&](SceneFileLoader& loader, const json& doc) { root = loader.LoadTemplate(doc); });
    return ok ? root : nullptr;
}

SceneBuilder MakeFileSceneBuilder(std::filesystem::path file) {
    return [file = std::move(file)](Scene& into) { return LoadSceneFile(file, into); };
}

void AddSceneFiles(Engine& engine, const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        std::string name = file.stem().string();
        if (engine.SceneIndex(name) >= 0) {
            Log::Warning("scene list: " + jd::ShownPath(file) + " has the same name " +
                         jd::Quote(name) +
                         " as an earlier scene; loading by that name finds the earlier one");
        }
        engine.AddScene(std::move(name), MakeFileSceneBuilder(file));
    }
}

}  // namespace engine
