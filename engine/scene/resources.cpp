/*
 * Finds data assets by name under an ordered list of root directories and builds typed objects
 * from their JSON. A load looks up the type in the registry, lets Locate turn the name into a
 * canonical path inside a root, and has LoadFile fill a new object through the registered field
 * readers. The result is cached under that path, so names that lead to one file share one
 * instance. LoadAllAssetsOf lists the roots first and then goes the same way. Bad names and files
 * are logged and give null or are left out of the list.
 */
#include "engine/scene/resources.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.hpp"
#include "engine/core/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/json_document.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
namespace jd = json_document;
using nlohmann::json;

constexpr std::string_view kAssetExtension = ".json";

// Data assets live outside any scene, so there is nothing an object reference could name. The
// reader knows the file and the field being read, for WarnAboutFieldValue.
class AssetFieldReader : public FieldReader {
  public:
    explicit AssetFieldReader(const fs::path& file) : file_(file) {}

    SceneObject* ResolveObject(const json& value) override {
        throw FieldError("a data asset cannot refer to scene objects, got " + DescribeJson(value));
    }
    // ReadFields calls this before each field is read, so that a warning raised during the read
    // names the right field.
    void SetField(std::string where) { where_ = std::move(where); }
    void Warn(std::string_view subPath, std::string_view what) const {
        Log::Warning(jd::Describe(file_, {where_ + std::string(subPath), std::string(what)}));
    }

  private:
    const fs::path& file_;
    std::string where_;
};

// Empty when the name is acceptable, otherwise why it is refused.
std::string RefusalOf(std::string_view name) {
    if (name.empty()) return "the name is empty";
    // The system's file calls end a path at a NUL, so they would open another name than the one
    // checked here.
    if (name.find('\0') != std::string_view::npos) return "the name contains a NUL byte";
    const fs::path path{std::string(name)};
    // Joining a root with an absolute path drops the root, so such a name would bypass it.
    if (path.has_root_directory() || path.has_root_name()) return "absolute names are not allowed";
    // Whole steps are compared: "a..b" passes, while "a/../b" is refused although it would stay
    // inside. Links are not seen here; Locate resolves them.
    for (const fs::path& step : path) {
        if (step == "..") return "\"..\" steps are not allowed";
    }
    return {};
}

bool IsStrictlyInside(const fs::path& file, const fs::path& root) {
    // Comparing step by step keeps /data/assets2/x out of /data/assets, which a text prefix would
    // let in. The root itself does not count as inside. Both paths must be canonical.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end() && f != file.end();
}

std::string ReadableName(std::type_index type) {
#ifdef __EMSCRIPTEN__
    // The demangler weighs tens of kilobytes in a web download: the web says the mangled name.
    return type.name();
#endif
    int status = 0;
    // The demangler allocates with malloc, so the text is copied into `name` and released with
    // free, which accepts the null of a failed call.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

const TypeInfo* AssetTypeFor(std::type_index type) {
    const TypeInfo* info = Registry::Find(type);
    if (!info) {
        Log::Error("asset type " + ReadableName(type) + " is not registered with RegisterAsset");
        return nullptr;
    }
    // LoadFile calls makeAsset without a further test, so a type without it has to stop here.
    if (info->isComponent || !info->makeAsset) {
        Log::Error("\"" + info->name + "\" is a component type, not a data asset type");
        return nullptr;
    }
    return info;
}

// The registered type a parsed asset file declares; throws DocumentError.
const TypeInfo& DeclaredType(const json& doc) {
    jd::ExpectObject(doc, "", "a data asset {\"type\": ..., \"fields\": {...}}");
    jd::ExpectOnlyKeys(doc, "", {"type", "fields"}, "a data asset file");
    const json* type = jd::Member(doc, "type");
    if (!type) jd::Fail("", "the asset file has no \"type\"");
    const std::string& name = jd::ExpectText(*type, "type", "an asset type name");
    const TypeInfo* info = Registry::Find(name);
    if (!info) jd::Fail("type", "unknown asset type " + jd::Quote(name));
    if (info->isComponent || !info->makeAsset) {
        jd::Fail("type", jd::Quote(name) + " is a component type, not a data asset type");
    }
    return *info;
}

void ReadFields(const fs::path& file, const json& doc, const TypeInfo& type, void* asset) {
    const json* fields = jd::Member(doc, "fields");
    // "fields" is optional: without it, or for a field it leaves out, the asset keeps what
    // makeAsset gave it.
    if (!fields) return;
    jd::ExpectObject(*fields, "fields", "field values");
    AssetFieldReader reader(file);
    for (const auto& [key, value] : fields->items()) {
        const std::string where = jd::KeyPath("fields", key);
        const FieldInfo* field = type.FindField(key);
        if (!field) jd::Fail(where, type.name + " has no field " + jd::Quote(key));
        reader.SetField(where);
        try {
            // The reader writes through a void pointer, so `asset` must have been made by this
            // same `type`.
            field->read(asset, value, reader);
        } catch (const FieldError& e) {
            jd::FailField(where, e.what());
        }
    }
}

// The asset-shaped files under a root, keyed by relative name; the walk stays inside the root
// (linked directories are not entered).
void CollectAssetFiles(const fs::path& root, std::map<std::string, std::string>& relativeByName) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != kAssetExtension) continue;
        // A separate error code, so that one file that cannot be examined is passed over without
        // ending the walk.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        const std::string name = relative.substr(0, relative.size() - kAssetExtension.size());
        // Roots are walked in order and the first to offer a name keeps it, which matches the
        // order Locate searches in. "ads/ids.json" is entered under the name "ads/ids".
        relativeByName.try_emplace(name, relative);
    }
    if (ec)
        Log::Warning("resource root " + jd::ShownPath(root) +
                     " could not be listed fully: " + ec.message());
}

}  // namespace

void WarnAboutFieldValue(FieldReader& reader, std::string_view subPath, std::string_view what) {
    if (const auto* asset = dynamic_cast<const AssetFieldReader*>(&reader)) {
        asset->Warn(subPath, what);
        return;
    }
    Log::Warning(std::string(subPath) + ": " + std::string(what));
}

Resources::Resources(Engine&) {}

void Resources::AddRoot(const fs::path& directory) {
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        Log::Warning("resource root " + jd::ShownPath(directory) + " is not a directory; ignored");
        return;
    }
    roots_.push_back(directory);
}

std::optional<fs::path> Resources::Locate(std::string_view name) const {
    if (std::string refusal = RefusalOf(name); !refusal.empty()) {
        Log::Warning("resource name " + jd::Quote(name) + " refused: " + refusal);
        return std::nullopt;
    }
    const fs::path relative{std::string(name)};
    for (const fs::path& root : roots_) {
        std::error_code ec;
        const fs::path candidate = root / relative;
        if (!fs::is_regular_file(candidate, ec)) continue;
        const fs::path real = fs::canonical(candidate, ec);
        if (ec) continue;
        // The root is resolved as well: if it is itself reached through a link, the resolved file
        // would otherwise never appear to lie inside it.
        const fs::path realRoot = fs::canonical(root, ec);
        if (ec) continue;
        if (!IsStrictlyInside(real, realRoot)) {
            Log::Warning("resource " + jd::Quote(name) + " in root " + jd::ShownPath(root) +
                         " leads to " + jd::ShownPath(real) + ", outside that root; refused");
            // A later root may still hold an acceptable file of this name.
            continue;
        }
        return real;
    }
    return std::nullopt;
}

std::string Resources::RootList() const {
    if (roots_.empty()) return "no roots set";
    std::string list;
    for (const fs::path& root : roots_) list += (list.empty() ? "" : ", ") + jd::ShownPath(root);
    return list;
}

std::shared_ptr<void> Resources::LoadAssetOf(std::type_index type, std::string_view name) {
    const TypeInfo* expected = AssetTypeFor(type);
    if (!expected) return nullptr;
    std::optional<fs::path> file = Locate(name);
    // The name is tried in all roots as given, and only then with the extension, so "ads/ids"
    // finds ads/ids.json. The test for a refusal avoids a second warning, and keeps an empty name
    // from turning into ".json".
    if (!file && RefusalOf(name).empty())
        file = Locate(std::string(name) + std::string(kAssetExtension));
    if (!file) {
        Log::Error("asset " + jd::Quote(name) + " (" + expected->name +
                   ") not found under the resource roots (" + RootList() + ")");
        return nullptr;
    }
    return LoadFile(*file, *expected, name);
}

std::shared_ptr<void> Resources::LoadFile(const fs::path& file, const TypeInfo& expected,
                                          std::string_view name, const json* parsed) {
    auto mismatch = [&](const TypeInfo& actual) {
        Log::Warning(jd::Describe(file, {"type", "asset " + jd::Quote(name) + " is of type " +
                                                     actual.name + ", not " + expected.name}));
        return nullptr;
    };
    // A cached asset is returned without touching the disk, so later edits to the file are not
    // picked up. `file` must be the canonical path from Locate, or one file could be loaded twice.
    if (auto it = cache_.find(file); it != cache_.end()) {
        if (it->second.type != &expected) return mismatch(*it->second.type);
        return it->second.asset;
    }
    json ownDoc;
    if (!parsed) {
        jd::Problem problem;
        if (!jd::ReadFile(file, ownDoc, problem, jd::kDataAssetFileCap)) {
            Log::Error(jd::Describe(file, problem));
            return nullptr;
        }
        parsed = &ownDoc;
    }
    const json& doc = *parsed;
    try {
        const TypeInfo& actual = DeclaredType(doc);
        // Types are compared by the address of their registry entry. A mismatch is not cached, so
        // asking with the right type still works.
        if (&actual != &expected) return mismatch(actual);
        std::shared_ptr<void> asset = actual.makeAsset();
        ReadFields(file, doc, actual, asset.get());
        // Cached only once all fields are read: a failed load leaves no half-filled asset behind,
        // and the next request tries again.
        cache_[file] = Cached{&actual, asset};
        return asset;
    } catch (const jd::DocumentError& e) {
        // DocumentError does not derive from std::exception, so it needs a handler of its own.
        Log::Error(jd::Describe(file, e.problem));
    } catch (const std::exception& e) {
        Log::Error(jd::Describe(file, {"", std::string("unexpected failure: ") + e.what()}));
    }
    return nullptr;
}

std::vector<std::shared_ptr<void>> Resources::LoadAllAssetsOf(std::type_index type) {
    const TypeInfo* expected = AssetTypeFor(type);
    if (!expected) return {};
    std::map<std::string, std::string> relativeByName;  // sorted by name
    for (const fs::path& root : roots_) CollectAssetFiles(root, relativeByName);

    std::vector<std::shared_ptr<void>> assets;
    std::set<fs::path> seen;  // two names may lead to one file through a link
    for (const auto& [name, relative] : relativeByName) {
        std::optional<fs::path> file = Locate(relative);
        // Locate returns resolved paths, so a link and its target count as the same entry, and the
        // first name in sorted order wins.
        if (!file || !seen.insert(*file).second) continue;
        if (auto it = cache_.find(*file); it != cache_.end()) {
            if (it->second.type == expected) assets.push_back(it->second.asset);
            continue;
        }
        json doc;
        jd::Problem problem;
        if (!jd::ReadFile(*file, doc, problem, jd::kDataAssetFileCap)) {
            Log::Warning(jd::Describe(*file, problem) + " (skipped)");
            continue;
        }
        // Files of other types are normal in this walk, so the type is checked here quietly;
        // LoadFile would warn about each of them.
        const json* declared = doc.is_object() ? jd::Member(doc, "type") : nullptr;
        if (!declared || !declared->is_string() ||
            declared->get_ref<const std::string&>() != expected->name) {
            continue;
        }
        // Passing `doc` saves a second read and parse. A file of the right type with a bad field
        // is logged by LoadFile and left out, and the rest still load.
        if (std::shared_ptr<void> asset = LoadFile(*file, *expected, name, &doc))
            assets.push_back(asset);
    }
    return assets;
}

}  // namespace engine
