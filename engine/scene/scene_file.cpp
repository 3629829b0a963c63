/*
 * Turns a scene or template document into live objects in a Scene, or reports one problem and
 * takes back what it had built. The entry points at the end choose the JSON or the binary form;
 * LoadDocument reads the file, runs a SceneFileLoader over it and then calls either Commit or
 * Discard. Small overloads for json and Value give both forms the same interface, so a single
 * loader template serves both. Field codecs and reference lookups throw FieldError without knowing
 * where they are; the loader catches it, adds the path inside the document, and LoadDocument logs
 * the result. Names, ids, materials and queued components collect in the loader during the first
 * pass, and the second pass depends on them being complete.
 */
#include "engine/scene/scene_file.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "engine/core/field_codec.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/signal.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/scene/binary_scene.hpp"
#include "engine/scene/json_document.hpp"

namespace engine {
namespace {

namespace jd = json_document;
using jd::Fail;
using jd::FailField;
using jd::KeyPath;
using jd::Quote;
using nlohmann::json;

// The phrases carry their own article because ReadArg places them straight after "takes", as in
// "operation Open takes a text argument". The return after the switch covers a value that is none
// of the enumerators.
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

// Compares the dynamic type exactly, so a component of a derived class is not found under its base
// type's name. With several of the same type on the object, the first in Components() order wins.
// Components already marked destroyed are passed over, so a binding cannot attach to one of those.
// Returns null when nothing matches, and each caller turns that into its own message.
Component* FindComponentOfType(const SceneObject& object, const TypeInfo& type) {
    for (const auto& c : object.Components()) {
        if (!c->IsDestroyed() && std::type_index(typeid(*c)) == type.type) return c.get();
    }
    return nullptr;
}

using binary_scene::Value;

// The loader reads either form of a scene document through the same few questions: a JSON
// value or a value of a binary scene, which reads its bytes in place.
const json* Member(const json& object, std::string_view key) {
    // The result is a pointer into the document here and an optional view for a binary value. Both
    // can be tested as a condition and dereferenced with a star, which is all the templates below
    // rely on.
    return jd::Member(object, key);
}
std::optional<Value> Member(const Value& object, std::string_view key) {
    return object.Member(key);
}

// The JSON form needs no conversion, so the codec reads the document's own value.
const json& AsJson(const json& value) {
    return value;
}
// A binary value handed to a field codec, which reads JSON: written over a scratch value of
// its kind, so that the storage of texts and lists is reused from one field to the next.
const json& AsJson(const Value& value) {
    // One scratch set per thread keeps loads on different threads apart. The reference handed out
    // lasts only until the next call for a value of the same kind on this thread: a second text
    // overwrites slot 0, while a list in slot 1 stays as it was. Use the result at once and do not
    // keep it.
    thread_local std::array<json, 4> scratch;
    // Texts, lists and objects each have a slot so that their storage survives; numbers, booleans
    // and null own no storage worth keeping and share slot 3.
    json& into = scratch[value.is_string() ? 0 : value.is_array() ? 1 : value.is_object() ? 2 : 3];
    value.AssignTo(into);
    return into;
}

std::string Describe(const json& value) {
    return DescribeJson(value);
}
std::string Describe(const Value& value) {
    // Builds a JSON copy of the whole value, which is acceptable because it is only called while
    // composing an error message.
    return DescribeJson(value.ToJson());
}

// A key under a path, spelt out only when a message names it: nearly every value read is
// fine, and spelling the path of each would cost a large scene more than reading it does.
struct SubPath {
    // Both members only borrow, so a SubPath must not outlive the parent string or the key's text.
    // It is meant for passing down a call; whatever has to be stored, such as the place of an id,
    // goes through Spell first.
    const std::string& parent;
    std::string_view key;
};
// Together with the overload below this lets the checks take either a finished path or a SubPath
// as `where`. This one returns the string it was given without a copy.
const std::string& Spell(const std::string& where) {
    return where;
}
std::string Spell(const SubPath& where) {
    return KeyPath(where.parent, where.key);
}

// A binary value of the wrong kind fails through its JSON form, so that both forms say the
// same words.
template <class P>
const json& ExpectObject(const json& value, const P& where, std::string_view what) {
    // The kind is tested here before calling the shared check, so the path is spelt out only for a
    // value that is about to be refused.
    if (!value.is_object()) jd::ExpectObject(value, Spell(where), what);
    return value;
}
template <class P>
void ExpectObject(const Value& value, const P& where, std::string_view what) {
    // The JSON copy is made only on failure; a value of the right kind is never converted.
    if (!value.is_object()) jd::ExpectObject(value.ToJson(), Spell(where), what);
}
template <class P>
const json& ExpectList(const json& value, const P& where, std::string_view what) {
    if (!value.is_array()) jd::ExpectList(value, Spell(where), what);
    return value;
}
template <class P>
void ExpectList(const Value& value, const P& where, std::string_view what) {
    if (!value.is_array()) jd::ExpectList(value.ToJson(), Spell(where), what);
}
template <class P>
std::string_view ExpectText(const json& value, const P& where, std::string_view what) {
    if (!value.is_string()) jd::ExpectText(value, Spell(where), what);
    // The view points into the string held by the document, so it stays valid as long as the
    // document is neither changed nor freed. Callers that keep the text longer make a std::string
    // of it.
    return value.get_ref<const std::string&>();
}
template <class P>
std::string_view ExpectText(const Value& value, const P& where, std::string_view what) {
    if (!value.is_string()) jd::ExpectText(value.ToJson(), Spell(where), what);
    return value.Text();
}
template <class P>
bool ExpectBool(const json& value, const P& where) {
    if (!value.is_boolean()) jd::ExpectBool(value, Spell(where));
    return value.get<bool>();
}
template <class P>
bool ExpectBool(const Value& value, const P& where) {
    if (!value.is_boolean()) jd::ExpectBool(value.ToJson(), Spell(where));
    return value.Bool();
}

// Calls fn(key, value) for each member, in key order.
template <class Fn>
void ForEachMember(const json& object, Fn&& fn) {
    // An nlohmann json object stores its members sorted by key by default, so this order does not
    // follow the order in which the file wrote them.
    for (const auto& [key, value] : object.items()) fn(std::string_view(key), value);
}
template <class Fn>
void ForEachMember(const Value& object, Fn&& fn) {
    object.ForEachMember(fn);
}

// Calls fn(index, element) for each element of a list, in order.
template <class Fn>
void ForEachElement(const json& list, Fn&& fn) {
    for (size_t i = 0; i < list.size(); ++i) fn(i, list[i]);
}
template <class Fn>
void ForEachElement(const Value& list, Fn&& fn) {
    list.ForEachElement(fn);
}

void ExpectOnlyKeys(const json& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed, std::string_view what) {
    jd::ExpectOnlyKeys(object, where, allowed, what);
}
void ExpectOnlyKeys(const Value& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed, std::string_view what) {
    object.ForEachMember([&](std::string_view key, const Value&) {
        // Returning here only ends the visit of this key; the walk goes on with the next one. The
        // allowed lists hold a handful of names, so a linear search is enough, and the object is
        // converted to JSON only once an unknown key turns up.
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) return;
        // The JSON form of the object says it in the same words.
        jd::ExpectOnlyKeys(object.ToJson(), where, allowed, what);
    });
}

// A JSON value by reference into its document, a binary value as its (small) view.
template <class V>
using ValueRef = std::conditional_t<std::is_same_v<V, json>, const json&, Value>;

// The return type matters for lifetime: for JSON it is a reference into the document, for a binary
// scene a copy of the view. Because of that, AddComponent can keep the address of a JSON entry it
// was given without the entry being a dead temporary.
template <class V>
ValueRef<V> RequiredMember(const V& object, std::string_view key, const std::string& where,
                           std::string_view what) {
    const auto value = Member(object, key);
    if (!value) Fail(where, std::string(what) + " has no " + Quote(key));
    return *value;
}

// Where a component's entry is: a JSON value stays in its document; a binary value is a view.
template <class V>
struct Held {
    // Keeps the address only, so the JSON document has to stay alive and unmoved until the second
    // pass is over. LoadDocument ensures this by holding the document in a local that outlives the
    // loader.
    explicit Held(const V& v) : value(&v) {}
    const V& get() const { return *value; }
    const V* value;
};
template <>
struct Held<Value> {
    // Copies the view, since the one passed to a ForEachElement callback need not exist after the
    // callback returns.
    explicit Held(const Value& v) : value(v) {}
    const Value& get() const { return value; }
    Value value;
};

// One component waiting for its values. AddComponent queues it in pass 1 and ReadValues goes
// through the queue in pass 2. The component belongs to its object and the type to the registry;
// this only points at both. The path is stored spelt out because the strings it was built from are
// gone by then.
template <class V>
struct PendingComponent {
    Component* component;
    const TypeInfo* type;
    Held<V> entry;
    std::string where;
};

// A root together with the active flag the file asks for. The object itself is held inactive until
// Commit, so the wanted flag has to be remembered beside it.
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
template <class V>
class SceneFileLoader {
  public:
    // Both references are kept for the loader's whole life. A loader handles one document: its
    // ids, material names and queued components are not reset between loads.
    SceneFileLoader(Engine& engine, Scene& into) : engine_(engine), into_(into) {}

    // Does passes 1 and 2 but not the commit, which the caller runs once this returns. Only
    // "objects" is required; an empty list is accepted and gives a scene without objects from this
    // file. Top-level keys are checked before anything is built, so a misspelt one is refused
    // while the scene is still untouched.
    void LoadScene(const V& doc) {
        ExpectObject(doc, "", "a scene with an \"objects\" list");
        ExpectOnlyKeys(doc, "", {"materials", "renderSettings", "objects"}, "a scene file");
        if (const auto materials = Member(doc, "materials")) ReadMaterials(*materials);
        if (const auto look = Member(doc, "renderSettings")) ReadRenderSettings(*look);
        const ValueRef<V> objects = RequiredMember(doc, "objects", "", "the scene file");
        ExpectList(objects, "objects", "a list of objects");
        ForEachElement(objects, [&](size_t i, const V& object) {
            BuildObject(object, jd::IndexPath("objects", i), nullptr);
        });
        // Has to come after the last object is built: a field of the first object may name an id
        // or a path that only the last one provides.
        ReadValues();
    }

    // Returns the root while it is still inactive; its own active flag is applied by Commit
    // afterwards.
    SceneObject* LoadTemplate(const V& doc) {
        ExpectObject(doc, "", "a template with a \"template\" object");
        // These two keys are tested ahead of ExpectOnlyKeys so that the message says where they
        // belong, instead of merely calling them unknown.
        if (Member(doc, "materials")) {
            Fail("materials",
                 "a template file declares no materials; they go in the scene file that uses it");
        }
        if (Member(doc, "renderSettings")) {
            Fail("renderSettings",
                 "a template file has no render settings; they belong to the scene file");
        }
        ExpectOnlyKeys(doc, "", {"template"}, "a template file");
        const ValueRef<V> object = RequiredMember(doc, "template", "", "the template file");
        SceneObject* root = BuildObject(object, "template", nullptr);
        ReadValues();
        return root;
    }

    // Once the whole file has been read without a problem: the materials first, so that
    // every renderer and behaviour finds them from its first moment.
    void Commit() {
        MaterialLibrary& library = engine_.GetService<MaterialLibrary>();
        for (const std::unique_ptr<Material>& declared : materials_) {
            // Define supplies the library's material for the name and the values are copied into
            // it, rather than the loader's own Material being handed over. The declared ones are
            // then dropped.
            library.Define(declared->name).CopyValuesFrom(*declared);
        }
        materials_.clear();
        if (renderSettings_) {
            // Assigns into the existing service object instead of replacing it, so references to
            // the service that others hold stay valid and see the new look.
            engine_.GetService<RenderSettings>() = *renderSettings_;
            renderSettings_.reset();
        }
        // Comes last because activating a root may start its components, and these should find the
        // materials, the render settings and the references to other objects in place. Roots are
        // activated in file order, each with its own flag: one with "active": false simply stays
        // inactive.
        for (const BuiltRoot& root : roots_) root.object->SetActive(root.active);
        roots_.clear();
    }

    // Takes everything built so far out of the scene and frees it. The roots are inactive,
    // so no component was ever created and no moment runs.
    void Discard() {
        // With no root built there is nothing in the scene to remove. Materials and render
        // settings need no undoing, since before Commit they exist only in the loader.
        if (roots_.empty()) return;
        // Reparenting under a holder in a local scene moves each whole tree out of the target
        // scene; the local scene then goes away at the end of this function and takes them with
        // it. Children need no separate handling because they follow their root.
        Scene discarded("discarded");
        SceneObject* holder = engine_.CreateObjectIn(discarded, "discarded");
        for (const BuiltRoot& root : roots_) root.object->SetParent(holder, false);
        roots_.clear();
    }

    // Throws FieldError, as FieldReader::ResolveObject does.
    template <class Any>
    SceneObject* Resolve(const Any& value, SceneObject& from) const {
        // The template accepts both kinds of value because a reference arrives in two ways:
        // straight from the document for binding targets, and always as JSON when a field codec
        // asks through References, even for a binary scene.
        if (!value.is_string()) {
            throw FieldError(
                "expected an object reference (\"/path\", \"./path\", \"../path\" or \"#id\"), "
                "got " +
                Describe(value));
        }
        // The empty place and description are never shown, as the value is known to be text by
        // now.
        return ResolveText(ExpectText(value, "", ""), from);
    }

  private:
    SceneObject* ResolveText(std::string_view ref, SceneObject& from) const {
        // The first characters choose the lookup. "#door" searches the ids of this file,
        // "/Room/Door" searches the target scene from its roots, and "./Door" or "../Door" walks
        // from the object holding the reference. A bare "Door" matches none of these and is
        // refused rather than guessed at.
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

    // Lets a field codec resolve references without knowing about the loader. It ties the loader
    // to the object whose field is being read, which is where relative references start. It
    // borrows both, so it is created on the stack for the duration of one read.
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

    SceneObject* ResolveId(std::string_view ref) const {
        // substr(1) drops the "#". A lone "#" asks for the empty id, which AddId never stores, so
        // it ends in the error below.
        auto it = ids_.find(std::string(ref.substr(1)));
        if (it == ids_.end())
            throw FieldError("no object with id " + Quote(ref.substr(1)) + " in this file");
        return it->second.object;
    }

    // Walks one step at a time from `from`. For "../Lamp/Bulb" the first step goes to the parent,
    // the second finds Lamp there and the third finds Bulb under Lamp. Empty steps and "." stay in
    // place, so "./" gives `from` itself and "../Lamp//Bulb" ends at the same Bulb.
    static SceneObject* ResolveRelative(std::string_view ref, SceneObject& from) {
        SceneObject* at = &from;
        std::string_view rest = ref;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view step = rest.substr(0, slash);
            // When no slash is left, `rest` must become empty to end the loop: npos + 1 wraps
            // round to 0, and substr(0) would return the same text again for ever.
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            if (step.empty() || step == ".") continue;
            if (step == "..") {
                // A root object has no parent, so ".." cannot step from one root to another; a
                // reference between roots needs the "/" or "#" form.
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

    // For references read directly from the document, where no codec stands in between to have its
    // FieldError placed. Fail does not return, which is why nothing follows the handler.
    SceneObject* ResolveAt(const V& value, SceneObject& from, const std::string& where) const {
        try {
            return Resolve(value, from);
        } catch (const FieldError& e) {
            Fail(where, e.what());
        }
    }

    template <class P>
    static const TypeInfo& ComponentType(const V& value, const P& where) {
        const std::string_view name = ExpectText(value, where, "a component type name");
        const TypeInfo* info = Registry::Find(name);
        if (!info) Fail(Spell(where), "unknown component type " + Quote(name));
        // Data assets live in the same registry, so finding the name is not enough. Checking
        // makeComponent and selfOf here lets AddComponent, ReadFields and Bind call them later
        // without a test of their own.
        if (!info->isComponent || !info->makeComponent || !info->selfOf) {
            Fail(Spell(where), Quote(name) + " is a data asset type, not a component type");
        }
        return *info;
    }

    // ---- pass 1: the materials and the tree ----------------------------------------------

    void ReadMaterials(const V& list) {
        ExpectList(list, "materials", "a list of materials");
        ForEachElement(list, [&](size_t i, const V& entry) {
            ReadMaterial(entry, jd::IndexPath("materials", i));
        });
    }

    // Values left out are a new Material's; the commit gives the library's material of the
    // name exactly these values, so loading the scene again starts its materials afresh.
    void ReadMaterial(const V& entry, const std::string& where) {
        ExpectObject(entry, where, "a material");
        ExpectOnlyKeys(entry, where, {"name", "color", "colors", "texture", "tiling", "offset"},
                       "a material");
        const std::string nameAt = KeyPath(where, "name");
        const std::string_view name = ExpectText(
            RequiredMember(entry, "name", where, "the material"), nameAt, "a material name");
        if (name.empty()) Fail(nameAt, "a material name may not be empty");
        // try_emplace leaves an existing entry alone, so on a duplicate `it` still points to the
        // first declaration and the message can name its place.
        auto [it, added] = materialNames_.try_emplace(std::string(name), nameAt);
        if (!added) {
            Fail(nameAt, "material " + Quote(name) + " is already declared at " + it->second);
        }

        auto material = std::make_unique<Material>(std::string(name));
        if (const auto color = Member(entry, "color")) {
            // Colours are read in the Rgba8 notation and stored as floats; the named colours below
            // and the colours of the render settings are treated alike.
            material->color = ReadPlain<Rgba8>(*color, KeyPath(where, "color")).ToFloat();
        }
        if (const auto colors = Member(entry, "colors")) {
            const std::string at = KeyPath(where, "colors");
            ExpectObject(*colors, at, "named colours");
            ForEachMember(*colors, [&](std::string_view property, const V& value) {
                const std::string propertyAt = KeyPath(at, property);
                if (property.empty()) Fail(propertyAt, "a colour name may not be empty");
                // Refused because the main colour has a key of its own; accepting it here as well
                // would let one file give two values for the same colour.
                if (property == "_Color") {
                    Fail(propertyAt, "\"_Color\" is the main colour; it goes under \"color\"");
                }
                material->colors.insert_or_assign(std::string(property),
                                                  ReadPlain<Rgba8>(value, propertyAt).ToFloat());
            });
        }
        if (const auto texture = Member(entry, "texture")) {
            material->texture = ExpectText(*texture, KeyPath(where, "texture"), "a texture name");
        }
        if (const auto tiling = Member(entry, "tiling")) {
            material->mainTextureScale = ReadPlain<Vec2>(*tiling, KeyPath(where, "tiling"));
        }
        if (const auto offset = Member(entry, "offset")) {
            material->mainTextureOffset = ReadPlain<Vec2>(*offset, KeyPath(where, "offset"));
        }
        materials_.push_back(std::move(material));
    }

    // The scene's look (fog, shadows, ambient light, sky), as a scene sets it when it loads.
    // What the file leaves out keeps the value it has now.
    void ReadRenderSettings(const V& entry) {
        const std::string where = "renderSettings";
        ExpectObject(entry, where, "render settings");
        ExpectOnlyKeys(
            entry, where,
            {"fog", "fogColor", "fogDensity", "shadowDistance", "ambientColor", "skyMaterial"},
            "render settings");
        // Starts from a copy of the current settings and overwrites only the keys present. Commit
        // then assigns the whole copy, which is how a key left out keeps its present value, and a
        // problem later in the file leaves the live settings untouched.
        RenderSettings look = engine_.GetService<RenderSettings>();
        if (const auto v = Member(entry, "fog"))
            look.fog = ReadPlain<bool>(*v, KeyPath(where, "fog"));
        if (const auto v = Member(entry, "fogColor")) {
            look.fogColor = ReadPlain<Rgba8>(*v, KeyPath(where, "fogColor")).ToFloat();
        }
        if (const auto v = Member(entry, "fogDensity")) {
            look.fogDensity = ReadNonNegative(*v, KeyPath(where, "fogDensity"));
        }
        if (const auto v = Member(entry, "shadowDistance")) {
            look.shadowDistance = ReadNonNegative(*v, KeyPath(where, "shadowDistance"));
        }
        if (const auto v = Member(entry, "ambientColor")) {
            look.ambientColor = ReadPlain<Rgba8>(*v, KeyPath(where, "ambientColor")).ToFloat();
        }
        if (const auto v = Member(entry, "skyMaterial")) {
            look.skyMaterial = ExpectText(*v, KeyPath(where, "skyMaterial"), "a material name");
        }
        renderSettings_ = look;
    }

    template <class P>
    static float ReadNonNegative(const V& value, const P& where) {
        const float number = ReadPlain<float>(value, where);
        // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
        // false, so `number < 0` would let it through. Exactly 0 is accepted.
        if (!(number >= 0)) {
            Fail(Spell(where), "must be a number of 0 or more, got " + AsJson(value).dump());
        }
        return number;
    }

    // A value in a field type's notation that holds no references (layers, transforms,
    // material values).
    template <class T, class P>
    static T ReadPlain(const V& value, const P& where) {
        T out{};
        try {
            // A codec always wants a FieldReader. This one throws on any attempt to resolve an
            // object, so a reference in such a value becomes an ordinary error with its place.
            NoReferences none;
            FieldCodec<T>::Read(out, AsJson(value), none);
        } catch (const FieldError& e) {
            Fail(Spell(where), e.what());
        }
        return out;
    }

    // Builds one object and, by recursion, everything under it, with a null parent marking a root.
    // Components are added without their field values, which wait in pending_ for the second pass.
    // The return value matters only to LoadTemplate.
    SceneObject* BuildObject(const V& entry, const std::string& where, SceneObject* parent) {
        ExpectObject(entry, where, "an object");
        ExpectOnlyKeys(
            entry, where,
            {"name", "id", "tag", "layer", "active", "transform", "components", "children"},
            "an object");
        const std::string_view name = ExpectText(RequiredMember(entry, "name", where, "the object"),
                                                 SubPath{where, "name"}, "a name");
        // The name is checked before the object is created, so a bad name adds nothing to the
        // scene.
        CheckName(name, SubPath{where, "name"});

        SceneObject* object = engine_.CreateObjectIn(into_, std::string(name), parent);
        if (!parent) {
            // Must happen before any component or child is added: under an inactive root neither
            // can start running while the rest of the tree is still unread.
            object->SetActive(false);
            roots_.push_back(BuiltRoot{object, true});  // tracked at once, for Discard
        }
        const auto active = Member(entry, "active");
        const bool activeSelf = active ? ExpectBool(*active, SubPath{where, "active"}) : true;
        if (parent) {
            object->SetActive(activeSelf);  // under an inactive root: nothing runs
        } else {
            // The last entry is still this object, because only roots are pushed and the children
            // are built further down. The object itself stays inactive for now.
            roots_.back().active = activeSelf;
        }

        // Ids are collected during this pass for the whole file, which is what allows a "#id"
        // reference to an object further down.
        if (const auto id = Member(entry, "id")) AddId(*id, SubPath{where, "id"}, *object);
        if (const auto tag = Member(entry, "tag")) {
            object->SetTag(std::string(ExpectText(*tag, SubPath{where, "tag"}, "a tag")));
        }
        if (const auto layer = Member(entry, "layer")) {
            object->SetLayer(ReadLayer(*layer, SubPath{where, "layer"}));
        }
        if (const auto transform = Member(entry, "transform")) {
            ReadTransform(*transform, KeyPath(where, "transform"), *object);
        }
        if (const auto components = Member(entry, "components")) {
            const std::string at = KeyPath(where, "components");
            ExpectList(*components, at, "a list of components");
            ForEachElement(*components, [&](size_t i, const V& component) {
                AddComponent(component, jd::IndexPath(at, i), *object);
            });
        }
        if (const auto children = Member(entry, "children")) {
            const std::string at = KeyPath(where, "children");
            ExpectList(*children, at, "a list of objects");
            ForEachElement(*children, [&](size_t i, const V& child) {
                BuildObject(child, jd::IndexPath(at, i), object);
            });
        }
        return object;
    }

    template <class P>
    static void CheckName(std::string_view name, const P& where) {
        // These rules keep names usable in reference paths. An object called "a/b" would be read
        // as two steps, and one called ".." as a step to the parent, so neither could be reached
        // by its name.
        if (name.empty()) Fail(Spell(where), "an object name may not be empty");
        if (name.find('/') != std::string::npos) {
            Fail(Spell(where),
                 "object name " + Quote(name) + " contains \"/\", which separates path steps");
        }
        if (name == "." || name == "..") {
            Fail(Spell(where),
                 "object name " + Quote(name) + " would read as a relative path step");
        }
    }

    template <class P>
    void AddId(const V& value, const P& where, SceneObject& object) {
        const std::string_view id = ExpectText(value, where, "an id");
        if (id.empty()) Fail(Spell(where), "an id may not be empty");
        // The place is stored with the id so that a second use of it can be reported along with
        // the first.
        auto [it, added] = ids_.try_emplace(std::string(id), IdEntry{&object, Spell(where)});
        if (!added) {
            Fail(Spell(where), "id " + Quote(id) + " is already used by " + it->second.where);
        }
    }

    template <class P>
    static int ReadLayer(const V& value, const P& where) {
        const int layer = ReadPlain<int>(value, where);
        // Layers run from 0 to 31 inclusive: 31 is accepted, while 32 and -1 fail with the number
        // in the message.
        if (layer < 0 || layer > 31)
            Fail(Spell(where), "layer " + std::to_string(layer) + " is outside 0 to 31");
        return layer;
    }

    static void ReadTransform(const V& transform, const std::string& where, SceneObject& object) {
        ExpectObject(transform, where, "a transform");
        ExpectOnlyKeys(transform, where, {"position", "rotation", "scale"}, "a transform");
        // Once a transform is given, all three parts are set. With only "position" present, the
        // rotation becomes 0 and the scale 1 on each axis. An object without any "transform" never
        // gets here and keeps what it was created with.
        auto vector = [&](std::string_view key, Vec3 fallback) {
            const auto value = Member(transform, key);
            return value ? ReadPlain<Vec3>(*value, SubPath{where, key}) : fallback;
        };
        object.SetLocalPosition(vector("position", Vec3(0)));
        object.SetLocalEulerAngles(vector("rotation", Vec3(0)));
        object.SetLocalScale(vector("scale", Vec3(1)));
    }

    void AddComponent(const V& entry, const std::string& where, SceneObject& object) {
        ExpectObject(entry, where, "a component");
        ExpectOnlyKeys(entry, where, {"type", "enabled", "fields", "bindings"}, "a component");
        const SubPath typeAt{where, "type"};
        const TypeInfo& type =
            ComponentType(RequiredMember(entry, "type", where, "the component"), typeAt);
        const auto enabled = Member(entry, "enabled");
        const bool enabledFlag = enabled ? ExpectBool(*enabled, SubPath{where, "enabled"}) : true;
        if (const auto fields = Member(entry, "fields")) {
            // The shapes of "fields" and "bindings" are checked now, so the second pass can walk
            // them without checking again and such mistakes surface before any value is read.
            ExpectObject(*fields, SubPath{where, "fields"}, "field values");
        }
        if (const auto bindings = Member(entry, "bindings")) {
            ExpectList(*bindings, SubPath{where, "bindings"}, "a list of bindings");
        }
        std::unique_ptr<Component> made = type.makeComponent();
        if (!made) Fail(Spell(typeAt), "the factory of " + type.name + " made no component");
        // The object takes ownership; the raw pointer kept from here on is good for as long as the
        // object keeps the component.
        Component* component = object.AddComponent(std::move(made));
        component->SetEnabled(enabledFlag);
        pending_.push_back(PendingComponent<V>{component, &type, Held<V>(entry), where});
    }

    // ---- pass 2: values and bindings -----------------------------------------------------

    void ReadValues() {
        // Fields and bindings are read component by component in the order they were built. A
        // binding may still target a component later in the queue, since all of them exist already
        // and only their values are outstanding.
        for (const PendingComponent<V>& p : pending_) {
            ReadFields(p);
            ReadBindings(p);
        }
    }

    // Only the keys present are written, so a field left out keeps the value the component's
    // factory gave it.
    void ReadFields(const PendingComponent<V>& p) const {
        const auto fields = Member(p.entry.get(), "fields");
        if (!fields) return;
        const std::string at = KeyPath(p.where, "fields");
        // The pointer form that the registered field readers and signal getters expect. It has to
        // come from selfOf of the component's own type, not from a plain cast of the Component
        // pointer to void*.
        void* self = p.type->selfOf(p.component);
        References references(*this, p.component->Object());
        ForEachMember(*fields, [&](std::string_view key, const V& value) {
            const SubPath where{at, key};
            const FieldInfo* field = p.type->FindField(key);
            // Asked only when no field has the name, to give a more useful message to someone who
            // put a signal among the fields.
            if (!field && p.type->FindSignal(key)) {
                Fail(Spell(where), Quote(key) + " is a signal of " + p.type->name +
                                       "; its listeners go under \"bindings\"");
            }
            if (!field) Fail(Spell(where), p.type->name + " has no field " + Quote(key));
            try {
                field->read(self, AsJson(value), references);
            } catch (const FieldError& e) {
                FailField(Spell(where), e.what());
            }
        });
    }

    void ReadBindings(const PendingComponent<V>& p) const {
        const auto bindings = Member(p.entry.get(), "bindings");
        if (!bindings) return;
        const std::string at = KeyPath(p.where, "bindings");
        ForEachElement(*bindings,
                       [&](size_t i, const V& binding) { Bind(p, binding, jd::IndexPath(at, i)); });
    }

    // Connects a signal of this component to an operation of another. With target "../Door",
    // component "Hinge" and operation "Open", the path is followed from this component's object,
    // the exact Hinge type is looked up on the object found, and Open is looked up on that type.
    // The call is bound only after every part has been found, so a faulty binding leaves the
    // signal unchanged.
    void Bind(const PendingComponent<V>& p, const V& binding, const std::string& where) const {
        ExpectObject(binding, where, "a binding");
        ExpectOnlyKeys(binding, where, {"signal", "target", "component", "operation", "arg"},
                       "a binding");
        SceneObject& from = p.component->Object();

        const std::string signalAt = KeyPath(where, "signal");
        const std::string_view signalName = ExpectText(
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
        const std::string_view operationName =
            ExpectText(RequiredMember(binding, "operation", where, "the binding"), operationAt,
                       "an operation name");
        const OperationInfo* operation = targetType.FindOperation(operationName);
        if (!operation)
            Fail(operationAt, targetType.name + " has no operation " + Quote(operationName));

        OperationArg arg = ReadArg(*operation, Member(binding, "arg"), where, from);
        signal->get(p.type->selfOf(p.component)).Bind(BoundCall{target, operation, std::move(arg)});
    }

    // Maybe is a pointer for JSON and an optional for a binary value. The operation's declared
    // kind decides how the argument is read, never the look of the value in the file.
    template <class Maybe>
    OperationArg ReadArg(const OperationInfo& op, const Maybe& arg, const std::string& where,
                         SceneObject& from) const {
        const std::string argAt = KeyPath(where, "arg");
        if (op.arg == ArgKind::None) {
            // An "arg" of null counts as given, so it is refused here too; the key has to be left
            // out altogether.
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
                    return Read<bool>(AsJson(*arg), references);
                case ArgKind::Int:
                    return Read<int>(AsJson(*arg), references);
                case ArgKind::Float:
                    return Read<float>(AsJson(*arg), references);
                case ArgKind::Text:
                    return Read<std::string>(AsJson(*arg), references);
                case ArgKind::Object:
                    // Null is a valid argument meaning no object, which differs from a reference
                    // that finds nothing: that one fails.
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
        // Names the alternative explicitly, so the argument is stored as the operation's own kind
        // and no conversion between bool, int and float can pick another.
        return OperationArg(std::in_place_type<T>, std::move(v));
    }

    // Takes null, or an object with an optional component type. Without "component" the first
    // component the operation accepts is used; with it, the exact type is looked up and must also
    // suit the operation. Naming the type is how a file picks one when the object has several that
    // would do.
    OperationArg ReadComponentArg(const OperationInfo& op, const V& arg, const std::string& where,
                                  SceneObject& from) const {
        if (arg.is_null()) return Ref<Component>{};
        ExpectObject(arg, where, "a component reference {\"object\": ..., \"component\": ...}");
        ExpectOnlyKeys(arg, where, {"object", "component"}, "a component reference");
        const std::string objectAt = KeyPath(where, "object");
        SceneObject* object = ResolveAt(
            RequiredMember(arg, "object", where, "the component reference"), from, objectAt);
        // The first component of the operation's parameter type; without one on the object,
        // no component there can be handed to the operation.
        Component* accepted = op.componentOn ? op.componentOn(*object) : nullptr;
        const auto typeName = Member(arg, "component");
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
        // The named component is put to the operation's own test. An operation that has none falls
        // back on whether the object holds any component of the parameter type.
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

    // `where` is the place that declared the id, kept for the message about a duplicate.
    struct IdEntry {
        SceneObject* object;
        std::string where;
    };

    Engine& engine_;
    Scene& into_;
    std::vector<BuiltRoot> roots_;
    // Filled in pass 1 and read in pass 2. For JSON the entries point into the document.
    std::vector<PendingComponent<V>> pending_;
    std::unordered_map<std::string, IdEntry> ids_;
    // The scene's materials as read, in file order, and where each name was declared.
    std::vector<std::unique_ptr<Material>> materials_;
    // Names are unique within one file only; a material that the library already holds under the
    // same name is no conflict and gets its values replaced.
    std::unordered_map<std::string, std::string> materialNames_;
    // The scene's render settings as read; applied with the materials.
    std::optional<RenderSettings> renderSettings_;
};

// Reads the file as `Form` (a JSON document, or a binary scene), then builds with `body`.
template <class Form, class Body>
bool LoadDocument(const std::filesystem::path& file, jd::FileCap cap, Scene& into,
                  std::string* error, Body body) {
    // Every failure leaves through here, so it is logged once and also handed to the caller if
    // `error` is not null. It returns false so that call sites can report and return in one
    // statement.
    auto report = [&](const jd::Problem& problem) {
        const std::string text = jd::Describe(file, problem);
        Log::Error(text);
        if (error) *error = text;
        return false;
    };
    // Has to precede Engine::Current() below, and saves reading the file when there is nothing to
    // build with.
    if (!Engine::HasCurrent()) return report({"", "no engine is running to build the objects"});
    jd::Problem problem;
    // Declared before the loader, so it is destroyed after it; the loader's queued components may
    // point into this document.
    Form doc;
    if constexpr (std::is_same_v<Form, json>) {
        if (!jd::ReadFile(file, doc, problem, cap)) return report(problem);
    } else {
        if (!doc.Read(file, problem, cap)) return report(problem);
    }
    using V = std::conditional_t<std::is_same_v<Form, json>, json, Value>;
    SceneFileLoader<V> loader(Engine::Current(), into);
    try {
        if constexpr (std::is_same_v<Form, json>) {
            body(loader, doc);
        } else {
            body(loader, doc.Root());
        }
    } catch (const jd::DocumentError& e) {
        // Takes the half-built roots out of the scene before reporting, so a failed load leaves
        // none of its objects behind.
        loader.Discard();
        return report(e.problem);
    } catch (const std::exception& e) {
        // Reached by exceptions that carry no place in the document, hence the empty path. The
        // same clean-up applies, whatever was thrown by a factory or a codec.
        loader.Discard();
        return report({"", std::string("unexpected failure: ") + e.what()});
    }
    // Runs only when the body has returned normally, that is, after the whole document has been
    // read.
    loader.Commit();
    return true;
}

// Goes by the extension alone, compared exactly; the contents are not looked at.
bool IsBinaryScene(const std::filesystem::path& file) {
    return file.extension() == binary_scene::kExtension;
}

// The binary form beside a scene's JSON, when there is one at least as new as the JSON.
std::optional<std::filesystem::path> NewerBinaryFor(const std::filesystem::path& jsonFile) {
    if (jsonFile.extension() != ".json") return std::nullopt;
    std::filesystem::path binary = binary_scene::BinaryPathFor(jsonFile);
    std::error_code ec;
    const auto binaryTime = std::filesystem::last_write_time(binary, ec);
    // No readable time for the binary usually means there is none, which is the normal case and so
    // brings no warning.
    if (ec) return std::nullopt;
    const auto jsonTime = std::filesystem::last_write_time(jsonFile, ec);
    // Equal times favour the binary. A JSON file whose time cannot be read, for instance because
    // only the binary was shipped, also leads to the binary.
    if (!ec && jsonTime > binaryTime) {
        Log::Warning(jd::ShownPath(binary) + " is older than " + jd::ShownPath(jsonFile) +
                     "; loading the JSON");
        return std::nullopt;
    }
    return binary;
}

}  // namespace

bool LoadSceneFile(const std::filesystem::path& file, Scene& into, std::string* error) {
    // Generic on purpose: the loader and the document have different types for the two forms, and
    // one lambda serves both instantiations.
    auto load = [](auto& loader, const auto& doc) { loader.LoadScene(doc); };
    if (IsBinaryScene(file)) {
        return LoadDocument<binary_scene::Document>(file, jd::kSceneFileCap, into, error, load);
    }
    return LoadDocument<json>(file, jd::kSceneFileCap, into, error, load);
}

SceneObject* LoadTemplateFile(const std::filesystem::path& file, Scene& into, std::string* error) {
    SceneObject* root = nullptr;
    // Templates are read as JSON whatever their extension, under their own size cap.
    const bool ok =
        LoadDocument<json>(file, jd::kTemplateFileCap, into, error,
                           [&](auto& loader, const json& doc) { root = loader.LoadTemplate(doc); });
    // On failure the built root has already been discarded, so the caller gets null and never a
    // pointer to a freed object.
    return ok ? root : nullptr;
}

bool LoadScenePreferringBinary(const std::filesystem::path& file, Scene& into, std::string* error) {
    // The choice is made from the files' times at this moment. If the chosen binary then fails to
    // load, that is the result; the JSON is not tried as a second attempt.
    const std::optional<std::filesystem::path> binary = NewerBinaryFor(file);
    return LoadSceneFile(binary ? *binary : file, into, error);
}

SceneBuilder MakeFileSceneBuilder(std::filesystem::path file) {
    // The builder owns its copy of the path, so it can outlive the caller's. The choice between
    // binary and JSON is made again at each run, so an edited JSON file is picked up the next time
    // the scene is loaded.
    return [file = std::move(file)](Scene& into) { return LoadScenePreferringBinary(file, into); };
}

void AddSceneFiles(Engine& engine, const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        // The scene's name is the file name without folder or extension: "levels/Intro.json"
        // becomes "Intro", and so does "extras/Intro.json", which is the clash warned about below.
        std::string name = file.stem().string();
        if (engine.SceneIndex(name) >= 0) {
            Log::Warning("scene list: " + jd::ShownPath(file) + " has the same name " +
                         jd::Quote(name) +
                         " as an earlier scene; loading by that name finds the earlier one");
        }
        // The scene is added even when its name is taken, so the scenes stay in the order of the
        // list with none left out. The name is moved only here, after the warning has used it.
        engine.AddScene(std::move(name), MakeFileSceneBuilder(file));
    }
}

}  // namespace engine
