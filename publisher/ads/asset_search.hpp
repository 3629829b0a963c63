#pragma once
// Finding every data asset of one type under the resource roots, by name, so that a choice
// between several can say which files it saw.

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Resources;
}

namespace Kestavo {

// Resource names (paths relative to their root, with extension) of the ".json" and ".asset"
// files under the roots whose "type" is `typeName`, sorted. A name present in several roots
// counts once, as Resources::Locate finds it. Files that are not JSON objects are passed over
// in silence: they are not assets of this type, and loading one by name reports its problem.
std::vector<std::string> FindAssetNamesOfType(const engine::Resources& resources,
                                              std::string_view typeName);

}  // namespace Kestavo
