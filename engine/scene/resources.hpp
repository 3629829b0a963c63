#pragma once
// Resources by name: files found under search roots that the app (or a test) sets, and typed
// data assets read from JSON files through the type registry.
//
// A data asset file names its registered type and holds field values in the same notation as
// a component's fields in a scene file; an asset cannot refer to scene objects:
//
//   {"type": "AdUnitID", "fields": {"android": "ca-app-pub-1/2", "refreshSeconds": 30}}
//
//   RegisterAsset<AdUnitId>("AdUnitID").Field("android", &AdUnitId::android);
//   auto& resources = engine.GetService<Resources>();
//   resources.AddRoot(contentDir);
//   std::shared_ptr<AdUnitId> ids = resources.LoadAsset<AdUnitId>("ads/AdUnit");

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.hpp"

namespace engine {

struct TypeInfo;
class FieldReader;

// A field of a data asset may recover from a problem in its value, such as a list dropping one
// bad entry and keeping the rest. It reports the problem as a warning in the loader's terms:
// "<file>: fields.list[2].weight: <what>", `subPath` ("[2].weight") being the place inside the
// field. Read outside a data asset, the warning names `subPath` alone.
void WarnAboutFieldValue(FieldReader& reader, std::string_view subPath, std::string_view what);

class Resources : public Service {
  public:
    explicit Resources(Engine& engine);

    // Roots are searched in the order they were added. A path that is not a directory is
    // ignored with a warning.
    void AddRoot(const std::filesystem::path& directory);
    const std::vector<std::filesystem::path>& Roots() const { return roots_; }

    // The file a resource name ("ads/AdUnit.json") stands for: the regular file of that
    // relative name in the first root that has one. Absolute names and ".." steps are refused,
    // and so is a file whose real location (after links) is not strictly inside its root. The
    // path returned is canonical.
    std::optional<std::filesystem::path> Locate(std::string_view name) const;

    // The asset of type T called `name`: the file of that name, or else of that name with
    // ".json" added. Read once; later calls return the same instance. Empty with an error
    // logged when T is not a registered asset type, or the file is missing, larger than
    // json_document::kDataAssetFileCap (1 MiB) or has a problem; empty with a warning when the
    // file holds an asset of another type.
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAssetOf(std::type_index(typeid(T)), name));
    }

    // Every asset of type T under the roots, sorted by name (the path relative to its root
    // without ".json"). A name present in several roots counts once, as Locate finds it; files
    // of other types are passed over and broken ones are skipped with a warning.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAllAssets() {
        std::vector<std::shared_ptr<T>> assets;
        for (std::shared_ptr<void>& a : LoadAllAssetsOf(std::type_index(typeid(T)))) {
            assets.push_back(std::static_pointer_cast<T>(std::move(a)));
        }
        return assets;
    }

    // Forgets every loaded asset, so the next LoadAsset reads its file again.
    void ClearCache() { cache_.clear(); }

  private:
    struct Cached {
        const TypeInfo* type;
        std::shared_ptr<void> asset;
    };

    std::shared_ptr<void> LoadAssetOf(std::type_index type, std::string_view name);
    std::vector<std::shared_ptr<void>> LoadAllAssetsOf(std::type_index type);
    // `file` is canonical; `parsed` saves a second parse when the caller already read it.
    std::shared_ptr<void> LoadFile(const std::filesystem::path& file, const TypeInfo& expected,
                                   std::string_view name, const nlohmann::json* parsed = nullptr);
    std::string RootList() const;

    std::vector<std::filesystem::path> roots_;
    std::map<std::filesystem::path, Cached> cache_;  // by canonical file
};

}  // namespace engine
