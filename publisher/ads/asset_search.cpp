/*
 * Lists resource files whose JSON declares a wanted type. FindAssetNamesOfType gathers candidate
 * names from all roots into one sorted set, asks Resources::Locate which file each name stands
 * for, and opens that file to check its type. A name found in two roots is therefore judged by the
 * file Locate picks, not by the one the walk met.
 */
#include "publisher/ads/asset_search.hpp"

#include <filesystem>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"
#include "engine/scene/resources.hpp"

namespace Kestavo {
namespace {

namespace fs = std::filesystem;
namespace jd = engine::json_document;

// The comparison is case-sensitive and extension() includes the dot, so "a.JSON" is passed over.
bool HasAssetExtension(const fs::path& file) {
    return file.extension() == ".json" || file.extension() == ".asset";
}

bool DeclaresType(const fs::path& file, std::string_view typeName) {
    nlohmann::json doc;
    jd::Problem problem;
    if (!jd::ReadFile(file, doc, problem, jd::kDataAssetFileCap) || !doc.is_object()) return false;
    const nlohmann::json* type = jd::Member(doc, "type");
    return type && type->is_string() && type->get_ref<const std::string&>() == typeName;
}

// Relative names under one root; linked directories are not entered, so the walk stays
// inside the root.
void CollectNames(const fs::path& root, std::set<std::string>& names) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A separate error code: a file whose status cannot be read is skipped, while an error in
        // ec ends the walk of this root.
        std::error_code fileEc;
        if (!HasAssetExtension(it->path()) || !it->is_regular_file(fileEc)) continue;
        // Under root "res", "res/ads/A.asset" becomes "ads/A.asset", with forward slashes on every
        // platform.
        names.insert(it->path().lexically_relative(root).generic_string());
    }
}

}  // namespace

std::vector<std::string> FindAssetNamesOfType(const engine::Resources& resources,
                                              std::string_view typeName) {
    std::set<std::string> names;
    for (const fs::path& root : resources.Roots()) CollectNames(root, names);

    std::vector<std::string> found;
    std::set<fs::path> seen;  // two names may lead to one file through a link
    for (const std::string& name : names) {
        const std::optional<fs::path> file = resources.Locate(name);
        // Names arrive sorted, so of two names for one file the first in order is kept.
        if (!file || !seen.insert(*file).second) continue;
        if (DeclaresType(*file, typeName)) found.push_back(name);
    }
    return found;
}

}  // namespace Kestavo
