/*
 * Writes and reads the texture manifest and loads the images it lists. LoadTextureSet reads the
 * manifest text, DecodeTextureManifest turns it into checked TextureInfo entries through ReadEntry
 * and Side, and each entry then leads to an image file via TextureFile. Format errors found on the
 * way down travel as DocumentError and become a false return with a message in
 * DecodeTextureManifest.
 */
#include "engine/texture/texture_set.hpp"

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"

namespace engine {
namespace {

namespace doc = json_document;
using nlohmann::json;

constexpr int kLargestTexture = 4096;

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '_' || c == '-';
}

// The caller must already know that `list` is an array holding `index`; ReadEntry checks for
// exactly two elements first.
int Side(const json& list, size_t index, const std::string& where) {
    const json& n = list[index];
    // Compared as long long so that a huge number cannot wrap into range: 4294967297 cut to a
    // 32-bit int would read as 1. A float such as 192.0 is refused too.
    if (!n.is_number_integer() || n.get<long long>() < 1 || n.get<long long>() > kLargestTexture)
        doc::Fail(doc::IndexPath(where, index),
                  "must be a whole number from 1 to " + std::to_string(kLargestTexture));
    return n.get<int>();
}

TextureInfo ReadEntry(const json& entry, const std::string& where) {
    doc::ExpectObject(entry, where, "a texture");
    doc::ExpectOnlyKeys(entry, where, {"name", "size"}, "a texture");
    const json* name = doc::Member(entry, "name");
    const json* size = doc::Member(entry, "size");
    // The dereferences below rely on Fail not returning.
    if (!name || !size) doc::Fail(where, "a texture needs a \"name\" and a \"size\"");
    TextureInfo info;
    info.name = doc::ExpectText(*name, doc::KeyPath(where, "name"), "the texture's name");
    if (!IsTextureName(info.name))
        doc::Fail(doc::KeyPath(where, "name"),
                  doc::Quote(info.name) +
                      " is not a texture name (parts of letters, digits, \" \", \"_\" or \"-\" "
                      "joined by \"/\")");
    const std::string sizeAt = doc::KeyPath(where, "size");
    doc::ExpectList(*size, sizeAt, "[width, height]");
    if (size->size() != 2) doc::Fail(sizeAt, "must be [width, height]");
    info.width = Side(*size, 0, sizeAt);
    info.height = Side(*size, 1, sizeAt);
    return info;
}

}  // namespace

// Counts the characters of the current part and restarts at each "/", so an empty part is caught:
// "/a" and "a//b" fail inside the loop, "a/" and "" at the final test. Dots are not name
// characters, which keeps ".." out.
bool IsTextureName(std::string_view name) {
    size_t partLength = 0;
    for (char c : name) {
        if (c == '/') {
            if (partLength == 0) return false;
            partLength = 0;
        } else if (IsNameCharacter(c)) {
            ++partLength;
        } else {
            return false;
        }
    }
    return partLength > 0;
}

// Expects a name that passed IsTextureName: joining an absolute path would discard `directory`. A
// "/" in the name becomes a subfolder.
std::filesystem::path TextureFile(const std::filesystem::path& directory, const std::string& name) {
    return directory / (name + ".png");
}

// Neither names nor their order are checked here; a list that breaks those rules encodes, but
// DecodeTextureManifest refuses the result.
std::string EncodeTextureManifest(const std::vector<TextureInfo>& textures) {
    json list = json::array();
    for (const TextureInfo& t : textures)
        list.push_back({{"name", t.name}, {"size", {t.width, t.height}}});
    return json{{"textures", std::move(list)}}.dump(1) + "\n";
}

bool DecodeTextureManifest(std::string_view text, const std::string& file,
                           std::vector<TextureInfo>& out, std::string& error) {
    json root;
    doc::Problem problem;
    if (!doc::Parse(text, root, problem)) {
        error = doc::Describe(file, problem);
        return false;
    }
    try {
        doc::ExpectObject(root, "", "a texture manifest");
        doc::ExpectOnlyKeys(root, "", {"textures"}, "a texture manifest");
        const json* textures = doc::Member(root, "textures");
        if (!textures) doc::Fail("", "has no \"textures\"");
        doc::ExpectList(*textures, "textures", "a list of textures");
        // Entries collect in a local vector, so a failure at any entry leaves `out` as it was.
        std::vector<TextureInfo> read;
        for (size_t i = 0; i < textures->size(); ++i) {
            const std::string where = doc::IndexPath("textures", i);
            TextureInfo info = ReadEntry((*textures)[i], where);
            // Requiring each name to be greater than the one before also finds every duplicate
            // without a set. The order is by character code, so "Road-A" comes before "Road/A" and
            // "Z" before "a".
            if (!read.empty() && info.name <= read.back().name)
                doc::Fail(doc::KeyPath(where, "name"),
                          doc::Quote(info.name) + (info.name == read.back().name
                                                       ? " is given twice"
                                                       : " is out of name order"));
            read.push_back(std::move(info));
        }
        out = std::move(read);
    } catch (const doc::DocumentError& e) {
        error = doc::Describe(file, e.problem);
        return false;
    }
    return true;
}

bool LoadTextureSet(const std::filesystem::path& directory, std::vector<Texture>& out,
                    std::vector<std::string>& problems) {
    const std::filesystem::path manifest = directory / kTextureManifestFile;
    std::string text, error;
    std::vector<TextureInfo> infos;
    // Decoding runs only if the read succeeded, and whichever step fails leaves its message in
    // `error`.
    if (!ReadContentFile(manifest, text, error) ||
        !DecodeTextureManifest(text, manifest.string(), infos, error)) {
        problems.push_back(error);
        return false;
    }
    // One failed image does not stop the rest, so the result can be true with no texture added.
    // Textures and problems are appended: whatever the caller's vectors held stays, unlike in
    // DecodeTextureManifest, which replaces `out`.
    for (const TextureInfo& info : infos) {
        Texture texture{info.name, {}};
        if (LoadAtlasImageSized(TextureFile(directory, info.name), 4, info.width, info.height,
                                manifest, texture.image, error)) {
            out.push_back(std::move(texture));
        } else {
            problems.push_back(error);
        }
    }
    return true;
}

}  // namespace engine
