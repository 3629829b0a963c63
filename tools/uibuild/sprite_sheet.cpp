/*
 * Turns a JSON list of SVG files into one RGBA image and a table of named cells. ReadSpriteList
 * checks the list with helpers that throw a DocumentError holding the place of the problem, and
 * catches it to build the error text. BuildSpriteAtlas then takes the sources through an outside
 * converter, the shelf packer and Blit. Source i, raster i, size i and corner i belong together
 * until the finished cells are sorted by name. Both steps replace their output only on success.
 */
#include "tools/uibuild/sprite_sheet.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"
#include "tools/uibuild/shelf_pack.hpp"

// POSIX leaves this declaration to the program; Run passes it on so that the converter gets this
// process's environment.
extern char** environ;

namespace uibuild {
namespace {

namespace doc = engine::json_document;
using nlohmann::json;

// Bounds the numbers of a "size" or "border", not what will fit: with 2 free pixels along either
// edge of a 4096 atlas, a sprite 4093 wide passes the reading and is refused by the packing.
constexpr int kLargestSprite = 4096;
constexpr int kLargestAtlas = 4096;
// Free pixels between cells; the cells' edge pixels are repeated into the first of them so
// that filtering at a cell's edge never reads its neighbour.
constexpr int kGap = 2;

// Reads exactly `count` numbers, which may be at most 4, the array's size. Entries past `count`
// stay 0, as the last two do for a "size".
std::array<int, 4> Numbers(const json& value, const std::string& where, size_t count, int least) {
    doc::ExpectList(value, where, "a list of whole numbers");
    if (value.size() != count)
        doc::Fail(where, "holds " + std::to_string(value.size()) + " numbers where " +
                             std::to_string(count) + " are expected");
    std::array<int, 4> numbers{};
    for (size_t i = 0; i < count; ++i) {
        const json& n = value[i];
        // The type is tested first because get would silently cut a fraction, and the range is
        // tested as long long because 4294967297 narrowed to int would be 1 and pass.
        if (!n.is_number_integer() || n.get<long long>() < least ||
            n.get<long long>() > kLargestSprite)
            doc::Fail(doc::IndexPath(where, i), "must be a whole number from " +
                                                    std::to_string(least) + " to " +
                                                    std::to_string(kLargestSprite));
        numbers[i] = n.get<int>();
    }
    return numbers;
}

SpriteSource ReadSource(const json& entry, const std::string& where,
                        const std::filesystem::path& folder) {
    doc::ExpectObject(entry, where, "a sprite");
    doc::ExpectOnlyKeys(entry, where, {"name", "svg", "size", "border", "comment"}, "a sprite");
    const json* name = doc::Member(entry, "name");
    const json* svg = doc::Member(entry, "svg");
    const json* size = doc::Member(entry, "size");
    // The pointers are dereferenced below, which counts on Fail throwing instead of returning.
    if (!name || !svg || !size) doc::Fail(where, "a sprite needs \"name\", \"svg\" and \"size\"");
    SpriteSource s;
    s.name = doc::ExpectText(*name, doc::KeyPath(where, "name"), "the sprite's name");
    s.svg = folder / doc::ExpectText(*svg, doc::KeyPath(where, "svg"), "an SVG file name");
    const auto wh = Numbers(*size, doc::KeyPath(where, "size"), 2, 1);
    s.width = wh[0];
    s.height = wh[1];
    if (const json* border = doc::Member(entry, "border")) {
        s.border = Numbers(*border, doc::KeyPath(where, "border"), 4, 0);
        // Opposite borders may meet but not overlap. With 85 on each side, a 300x170 sprite
        // passes: 170 of 300 across and exactly 170 of 170 up.
        if (s.border[0] + s.border[2] > s.width || s.border[1] + s.border[3] > s.height)
            doc::Fail(doc::KeyPath(where, "border"), "is wider than the sprite");
    }
    return s;
}

// Runs a program with arguments, no shell; its exit status, or -1 when it cannot start.
int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into `args`, so it has to stay alive and unchanged until the child is
    // started.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and gives -1 too, so 0 stands only for a
    // normal, successful end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converts one source to a PNG in `workDir` and loads it back. `out` may already be filled when
// one of the later checks returns false.
bool Rasterize(const SpriteSource& s, const std::string& rsvgConvert,
               const std::filesystem::path& workDir, engine::AtlasImage& out, std::string& error) {
    const std::string which = "sprite \"" + s.name + "\" (" + s.svg.string() + ")";
    if (!std::filesystem::is_regular_file(s.svg)) {
        error = which + ": the SVG file is missing";
        return false;
    }
    // The slash in "UI/ButtonNext" would point into a subfolder, so the file becomes
    // UI_ButtonNext.png. "A/B" and "A_B" share a file without mixing, since each PNG is loaded
    // before the next source is converted.
    std::string file = s.name;
    std::replace(file.begin(), file.end(), '/', '_');
    const std::filesystem::path png = workDir / (file + ".png");
    const int status =
        Run({rsvgConvert, "--width", std::to_string(s.width), "--height", std::to_string(s.height),
             "--format", "png", "--output", png.string(), s.svg.string()});
    if (status != 0) {
        error = which + ": " + rsvgConvert +
                (status < 0 ? " could not be run"
                            : " failed (exit status " + std::to_string(status) + ")");
        return false;
    }
    if (!engine::LoadAtlasImage(png, 4, out, error)) return false;
    // The packing goes by the listed sizes but Blit by the raster's, so a larger raster would run
    // over its neighbours in the atlas.
    if (out.width != s.width || out.height != s.height) {
        error = which + ": rasterized at " + std::to_string(out.width) + "x" +
                std::to_string(out.height) + " where " + std::to_string(s.width) + "x" +
                std::to_string(s.height) + " was asked (is the SVG's aspect ratio the size's?)";
        return false;
    }
    if (!HasVisiblePixel(out, 0, 0, out.width, out.height)) {
        error = which + ": has no visible pixel";
        return false;
    }
    return true;
}

// Copies a raster into the atlas at (x, y) and repeats its edge pixels one pixel outwards.
void Blit(const engine::AtlasImage& raster, int x, int y, engine::AtlasImage& atlas) {
    // Runs one pixel past the raster on all sides, the clamp picking the nearest edge pixel. A
    // cell 10 wide at x = 2 fills 2 to 11 and repeats into 1 and 12; a neighbour at 14 repeats
    // into 13, so a gap of 2 is just enough.
    for (int row = -1; row <= raster.height; ++row) {
        for (int col = -1; col <= raster.width; ++col) {
            const uint8_t* from = raster.Pixel(std::clamp(col, 0, raster.width - 1),
                                               std::clamp(row, 0, raster.height - 1));
            // The offset is negative unless x and y are at least 1; the gap along the atlas's
            // edges sees to that.
            uint8_t* to =
                atlas.pixels.data() + (static_cast<size_t>(y + row) * atlas.width + (x + col)) * 4;
            std::copy_n(from, 4, to);
        }
    }
}

}  // namespace

// Alpha is taken to be the last channel. The cell is not clipped, so it must lie inside the image;
// an empty cell has no visible pixel.
bool HasVisiblePixel(const engine::AtlasImage& image, int x, int y, int width, int height) {
    for (int row = y; row < y + height; ++row)
        for (int col = x; col < x + width; ++col)
            if (image.Pixel(col, row)[image.channels - 1] != 0) return true;
    return false;
}

bool ReadSpriteList(const std::filesystem::path& listFile, std::vector<SpriteSource>& out,
                    std::string& error) {
    json root;
    doc::Problem problem;
    if (!doc::ReadFile(listFile, root, problem, doc::kDataAssetFileCap)) {
        error = doc::Describe(listFile, problem);
        return false;
    }
    try {
        doc::ExpectObject(root, "", "a sprite list");
        doc::ExpectOnlyKeys(root, "", {"sprites", "comment"}, "a sprite list");
        const json* sprites = doc::Member(root, "sprites");
        if (!sprites) doc::Fail("", "has no \"sprites\"");
        doc::ExpectList(*sprites, "sprites", "a list of sprites");
        // Maps each name to its first index, so that the message for a duplicate can point at both
        // places.
        std::map<std::string, size_t> seen;
        std::vector<SpriteSource> sources;
        for (size_t i = 0; i < sprites->size(); ++i) {
            const std::string where = doc::IndexPath("sprites", i);
            SpriteSource s = ReadSource((*sprites)[i], where, listFile.parent_path());
            if (auto [it, fresh] = seen.emplace(s.name, i); !fresh)
                doc::Fail(doc::KeyPath(where, "name"),
                          doc::Quote(s.name) + " is given twice (first at " +
                              doc::IndexPath("sprites", it->second) + ")");
            sources.push_back(std::move(s));
        }
        out = std::move(sources);
    } catch (const doc::DocumentError& e) {
        error = doc::Describe(listFile, e.problem);
        return false;
    }
    return true;
}

bool BuildSpriteAtlas(const std::vector<SpriteSource>& sources, const std::string& rsvgConvert,
                      const std::filesystem::path& workDir, engine::SpriteAtlas& out,
                      std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(workDir, ec);
    // Kept in the order of `sources`, as are the sizes, because PackShelves returns its corners in
    // the order given.
    std::vector<engine::AtlasImage> rasters(sources.size());
    std::vector<PackSize> sizes;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!Rasterize(sources[i], rsvgConvert, workDir, rasters[i], error)) return false;
        sizes.push_back({sources[i].width, sources[i].height});
    }
    const std::optional<Packing> packing = PackShelves(sizes, kGap, kLargestAtlas);
    if (!packing) {
        error = "the sprites do not fit into a " + std::to_string(kLargestAtlas) + " pixel atlas";
        return false;
    }
    engine::SpriteAtlas atlas;
    // The vector starts zeroed, so whatever no cell or repeated edge covers stays transparent.
    atlas.image = {packing->width, packing->height, 4,
                   std::vector<uint8_t>(static_cast<size_t>(packing->width) * packing->height * 4)};
    for (size_t i = 0; i < sources.size(); ++i) {
        const SpriteSource& s = sources[i];
        const PackCorner at = packing->corners[i];
        Blit(rasters[i], at.x, at.y, atlas.image);
        engine::Sprite sprite{
            s.name,  at.x,     at.y,
            s.width, s.height, engine::Vec4(s.border[0], s.border[1], s.border[2], s.border[3])};
        atlas.sprites.push_back(std::move(sprite));
    }
    // Sorting has to wait until here: the loop above finds raster and corner by the source's
    // index.
    std::sort(atlas.sprites.begin(), atlas.sprites.end(),
              [](const engine::Sprite& a, const engine::Sprite& b) { return a.name < b.name; });
    out = std::move(atlas);
    return true;
}

}  // namespace uibuild
