/*
 * Reads texture descriptions from a folder of JSON files and paints them into pixels.
 * ReadTextureSources names each texture after its path and checks its fields; a problem is thrown
 * with its place in the document and caught there as error text. RenderTexture does no checks of
 * its own and relies on what the reading has settled: spans within 0 to 1, and grain cells that
 * divide both sides. It lays down the fill, blends the rects over it in order and adds the grain
 * last, using nothing but the description, so equal input gives equal pixels.
 */
#include "tools/uibuild/texture_source.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/texture/texture_set.hpp"

namespace uibuild {
namespace {

namespace doc = engine::json_document;
using nlohmann::json;

// Bounds both sides of a texture and also a grain cell, which can be no larger than the side it
// divides.
constexpr int kLargestTexture = 2048;
constexpr int kLargestGrain = 128;

// Colours hold no references to resolve.
class NoReferences : public engine::FieldReader {
  public:
    // The codec has to be given a reader even for a colour. Throwing a FieldError here means
    // ReadColour would report such a request like any other bad value.
    engine::SceneObject* ResolveObject(const json&) override {
        throw engine::FieldError("a texture holds no object references");
    }
};

// The codec's FieldError does not know where in the document the value stood, so it is caught and
// raised again with `where`.
engine::Rgba8 ReadColour(const json& value, const std::string& where) {
    engine::Rgba8 colour{};
    NoReferences none;
    try {
        engine::FieldCodec<engine::Rgba8>::Read(colour, value, none);
    } catch (const engine::FieldError& e) {
        doc::FailField(where, e.what());
    }
    return colour;
}

int WholeNumber(const json& value, const std::string& where, int least, int most) {
    // Compared as long long before the narrowing below; a number beyond int's range could
    // otherwise wrap into the permitted one.
    if (!value.is_number_integer() || value.get<long long>() < least ||
        value.get<long long>() > most)
        doc::Fail(where, "must be a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most));
    return value.get<int>();
}

// [from, to] as shares of the texture's side: 0 <= from < to <= 1.
void ReadSpan(const json& value, const std::string& where, float& from, float& to) {
    doc::ExpectList(value, where, "[from, to]");
    if (value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        doc::Fail(where, "must be two numbers [from, to]");
    from = value[0].get<float>();
    to = value[1].get<float>();
    // Checked after the conversion to float, so a span too thin for float, such as [0.5,
    // 0.50000000001], has equal ends by now and is refused as empty.
    if (!(from >= 0 && from < to && to <= 1))
        doc::Fail(where, "must run from 0 to 1 and end after it starts, got [" + value[0].dump() +
                             ", " + value[1].dump() + "]");
}

TextureRect ReadRect(const json& entry, const std::string& where) {
    doc::ExpectObject(entry, where, "a rect");
    doc::ExpectOnlyKeys(entry, where, {"u", "v", "color", "comment"}, "a rect");
    const json* u = doc::Member(entry, "u");
    const json* v = doc::Member(entry, "v");
    const json* color = doc::Member(entry, "color");
    if (!u || !v || !color) doc::Fail(where, "a rect needs \"u\", \"v\" and \"color\"");
    TextureRect rect;
    ReadSpan(*u, doc::KeyPath(where, "u"), rect.u0, rect.u1);
    ReadSpan(*v, doc::KeyPath(where, "v"), rect.v0, rect.v1);
    rect.color = ReadColour(*color, doc::KeyPath(where, "color"));
    return rect;
}

GrainOctave ReadOctave(const json& entry, const std::string& where, int width, int height) {
    doc::ExpectObject(entry, where, "a grain octave");
    doc::ExpectOnlyKeys(entry, where, {"cell", "amount", "comment"}, "a grain octave");
    const json* cell = doc::Member(entry, "cell");
    const json* amount = doc::Member(entry, "amount");
    if (!cell || !amount) doc::Fail(where, "a grain octave needs \"cell\" and \"amount\"");
    GrainOctave octave;
    octave.cell = WholeNumber(*cell, doc::KeyPath(where, "cell"), 1, kLargestTexture);
    octave.amount = WholeNumber(*amount, doc::KeyPath(where, "amount"), 0, kLargestGrain);
    // For 192x256 a cell of 16 gives a lattice of 12 by 16, while 48 is refused because 256 leaves
    // 16 over. Passing this also means that a cell is no larger than either side, so Noise has at
    // least one column and one row to wrap by.
    if (width % octave.cell != 0 || height % octave.cell != 0)
        doc::Fail(doc::KeyPath(where, "cell"),
                  std::to_string(octave.cell) + " does not divide the size " +
                      std::to_string(width) + "x" + std::to_string(height) +
                      ", so the grain would not repeat seamlessly");
    return octave;
}

// Only "size" and "fill" are required. The size has to be read before the grain, whose cells are
// checked against it.
TextureSource ReadSource(const json& root, const std::string& name) {
    doc::ExpectObject(root, "", "a texture");
    doc::ExpectOnlyKeys(root, "", {"size", "fill", "rects", "grain", "seed", "comment"},
                        "a texture");
    const json* size = doc::Member(root, "size");
    const json* fill = doc::Member(root, "fill");
    if (!size || !fill) doc::Fail("", "a texture needs \"size\" and \"fill\"");
    TextureSource source;
    source.name = name;
    doc::ExpectList(*size, "size", "[width, height]");
    if (size->size() != 2) doc::Fail("size", "must be [width, height]");
    source.width = WholeNumber((*size)[0], "size[0]", 1, kLargestTexture);
    source.height = WholeNumber((*size)[1], "size[1]", 1, kLargestTexture);
    source.fill = ReadColour(*fill, "fill");
    if (const json* rects = doc::Member(root, "rects")) {
        doc::ExpectList(*rects, "rects", "a list of rects");
        for (size_t i = 0; i < rects->size(); ++i)
            source.rects.push_back(ReadRect((*rects)[i], doc::IndexPath("rects", i)));
    }
    if (const json* grain = doc::Member(root, "grain")) {
        doc::ExpectList(*grain, "grain", "a list of grain octaves");
        for (size_t i = 0; i < grain->size(); ++i)
            source.grain.push_back(
                ReadOctave((*grain)[i], doc::IndexPath("grain", i), source.width, source.height));
    }
    // Without a "seed" the source keeps 0. The upper limit, 1073741824, fits in an int, so the
    // cast to unsigned changes nothing.
    if (const json* seed = doc::Member(root, "seed"))
        source.seed = static_cast<uint32_t>(WholeNumber(*seed, "seed", 0, 1 << 30));
    return source;
}

// A well-mixed 32-bit hash of a lattice point (after Chris Wellons' lowbias32).
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed, uint32_t octave) {
    // Each input has its own multiplier, so swapping x and y or moving to the next octave gives
    // another value. Unsigned arithmetic wraps by definition, which makes the result the same on
    // every platform. Changing a constant or a shift changes the pixels of textures that have
    // grain.
    uint32_t h = x * 0x9e3779b1u ^ y * 0x85ebca77u ^ seed * 0xc2b2ae3du ^ octave * 0x27d4eb2fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// -1 to 1 at a lattice point, the lattice wrapping at `columns` x `rows`.
float LatticeValue(int i, int j, int columns, int rows, uint32_t seed, uint32_t octave) {
    // In C++ the remainder of a negative number is not positive, hence the added `columns`: with
    // 12 columns, -1 becomes 11 and 12 becomes 0. Noise asks for both when it works at the image's
    // edges.
    const uint32_t x = static_cast<uint32_t>((i % columns + columns) % columns);
    const uint32_t y = static_cast<uint32_t>((j % rows + rows) % rows);
    // Uses the low 16 bits: 0 gives -1, and 65535 / 32767.5 - 1 gives 1.
    return static_cast<float>(Hash(x, y, seed, octave) & 0xffffu) / 32767.5f - 1.0f;
}

// Eases t from 0 to 1 with a slope of 0 at both ends, so neighbouring cells meet without a visible
// crease; 0.25 becomes 0.15625.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

// The octave's value noise at a pixel's centre, -1 to 1.
float Noise(const GrainOctave& octave, int x, int y, int width, int height, uint32_t seed,
            uint32_t index) {
    const int columns = width / octave.cell;
    const int rows = height / octave.cell;
    // Lattice values sit at the centres of the cells, so the first half cell blends with the last
    // column. With a cell of 16, x = 0 gives -0.46875, hence i = -1 and a fraction of 0.53125. In
    // a width of 192, x = 191 gives 11.46875 and blends column 11 with 12, which wraps to 0: the
    // same pair, so the edges join.
    const float fx = (x + 0.5f) / octave.cell - 0.5f;
    const float fy = (y + 0.5f) / octave.cell - 0.5f;
    const int i = static_cast<int>(std::floor(fx));
    const int j = static_cast<int>(std::floor(fy));
    const float tx = Smooth(fx - i), ty = Smooth(fy - j);
    const auto at = [&](int di, int dj) {
        return LatticeValue(i + di, j + dj, columns, rows, seed, index);
    };
    // Blends along x on the two lattice rows, then between them along y. The weights lie between 0
    // and 1, so the result stays within the lattice's -1 to 1.
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// How much of the pixel [p, p + 1) the span [from, to) (in pixels) covers, 0 to 1.
float Coverage(int p, float from, float to) {
    // For a span from 9.6 to 15.36, pixel 9 is covered by 0.4, pixels 10 to 14 wholly and pixel 15
    // by 0.36. A pixel outside the span comes out negative and is clamped to 0.
    return std::clamp(std::min(to, p + 1.0f) - std::max(from, static_cast<float>(p)), 0.0f, 1.0f);
}

void Paint(engine::AtlasImage& image, const TextureRect& rect) {
    const float x0 = rect.u0 * image.width, x1 = rect.u1 * image.width;
    const float y0 = rect.v0 * image.height, y1 = rect.v1 * image.height;
    const uint8_t ink[4] = {rect.color.r, rect.color.g, rect.color.b, rect.color.a};
    // The + 1 takes in a last row that is covered only in part. If the rect ends exactly on a
    // pixel edge, that extra row has coverage 0 and keeps its colours; the min keeps a rect ending
    // at 1 inside the image.
    for (int y = static_cast<int>(y0); y < std::min(image.height, static_cast<int>(y1) + 1); ++y) {
        for (int x = static_cast<int>(x0); x < std::min(image.width, static_cast<int>(x1) + 1);
             ++x) {
            const float cover = Coverage(x, x0, x1) * Coverage(y, y0, y1) * (ink[3] / 255.0f);
            uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
            // Only the three colour channels are blended; the rect's alpha serves as strength, and
            // the pixel keeps the fill's alpha. The result lies between the old value and the ink,
            // so it needs no clamp: 58 under ink 232 at 0.4 becomes 127.6, stored as 128.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround(p[c] + (ink[c] - p[c]) * cover));
        }
    }
}

void AddGrain(engine::AtlasImage& image, const TextureSource& source) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            float offset = 0;
            // Octaves are summed as floats and rounded once, so small amounts are not lost one by
            // one. The index goes into the hash, so two octaves with the same cell differ, and
            // reordering the list changes the pattern.
            for (size_t o = 0; o < source.grain.size(); ++o)
                offset +=
                    source.grain[o].amount * Noise(source.grain[o], x, y, image.width, image.height,
                                                   source.seed, static_cast<uint32_t>(o));
            uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
            // One offset serves all three colours, so the grain lightens or darkens instead of
            // adding coloured specks. Unlike the blend in Paint it can leave the byte's range,
            // hence the clamp; the limits are long to match what lround returns.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(std::lround(p[c] + offset), 0L, 255L));
        }
    }
}

}  // namespace

bool ReadTextureSources(const std::filesystem::path& folder, std::vector<TextureSource>& out,
                        std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = folder.string() + ": not a folder of texture sources";
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(*it);
    }
    // An error also ends the loop above, so without this test a folder listed only in part would
    // pass for a complete one.
    if (ec) {
        error = folder.string() + ": cannot be listed (" + ec.message() + ")";
        return false;
    }
    std::vector<TextureSource> sources;
    for (const std::filesystem::path& file : files) {
        const std::string name =
            file.lexically_relative(folder).replace_extension().generic_string();
        if (!engine::IsTextureName(name)) {
            error = file.string() + ": \"" + name +
                    "\" is not a texture name (parts of letters, digits, \" \", \"_\" or \"-\")";
            return false;
        }
        json root;
        doc::Problem problem;
        if (!doc::ReadFile(file, root, problem, doc::kDataAssetFileCap)) {
            error = doc::Describe(file, problem);
            return false;
        }
        try {
            sources.push_back(ReadSource(root, name));
        } catch (const doc::DocumentError& e) {
            error = doc::Describe(file, e.problem);
            return false;
        }
    }
    // Directory iteration has no fixed order; sorting makes the result independent of the file
    // system. Names cannot tie, since each comes from a different path.
    std::sort(sources.begin(), sources.end(),
              [](const TextureSource& a, const TextureSource& b) { return a.name < b.name; });
    out = std::move(sources);
    return true;
}

engine::AtlasImage RenderTexture(const TextureSource& source) {
    engine::AtlasImage image;
    image.width = source.width;
    image.height = source.height;
    image.channels = 4;
    image.pixels.resize(static_cast<size_t>(source.width) * source.height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = source.fill.r;
        image.pixels[i + 1] = source.fill.g;
        image.pixels[i + 2] = source.fill.b;
        image.pixels[i + 3] = source.fill.a;
    }
    // A later rect covers an earlier one where they overlap, and the grain has to follow so that
    // it lies over the rects as well as the ground.
    for (const TextureRect& rect : source.rects) Paint(image, rect);
    AddGrain(image, source);
    return image;
}

}  // namespace uibuild
