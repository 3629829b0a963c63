#pragma once
// The textures that materials name (Material::texture), as the build puts them into the
// content folder (tools/uibuild textures):
//   <content>/textures/textures.json   the manifest:
//     {"textures": [{"name": "Road/Asphalt", "size": [192, 256]}, ...]}
//   <content>/textures/Road/Asphalt.png   one RGBA image a texture, at <name>.png
// The textures are in name order. A name is one or more parts joined by "/", each of letters,
// digits, " ", "_" or "-" (so that it is also a path inside the folder, never out of it).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/atlas_image.hpp"

namespace engine {

inline constexpr const char* kTextureManifestFile = "textures.json";

struct TextureInfo {
    std::string name;
    int width = 0;
    int height = 0;
};

struct Texture {
    std::string name;
    AtlasImage image;  // four channels, top row first
};

bool IsTextureName(std::string_view name);
// Where the image of the texture `name` lies in the textures folder `directory`.
std::filesystem::path TextureFile(const std::filesystem::path& directory, const std::string& name);

// The manifest's text; `textures` in name order.
std::string EncodeTextureManifest(const std::vector<TextureInfo>& textures);
// False with `error` naming `file`, the place in it and the problem: a document of the wrong
// shape, a bad name, a name given twice or out of order, a size outside 1 to 4096.
bool DecodeTextureManifest(std::string_view text, const std::string& file,
                           std::vector<TextureInfo>& out, std::string& error);

// Every texture of the folder's manifest with its image. A texture whose image is missing, is
// not a PNG or is not the manifest's size is left out, its problem (naming the file) added to
// `problems`. False, with the problem, only when the manifest cannot be read.
bool LoadTextureSet(const std::filesystem::path& directory, std::vector<Texture>& out,
                    std::vector<std::string>& problems);

}  // namespace engine
