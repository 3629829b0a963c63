/*
 * Turns a screenshot and its JSON record into values a test can compare. ReadPng supplies the
 * pixels, Project finds the pixel where a world point was drawn, and NearestMaterial names the
 * surface there from the table MaterialColours builds. That table depends on two environment
 * variables, one for the sources and one for the built textures.
 */
#include "tests/app/shot_pictures.hpp"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/sdk/test_ad_overlay.hpp"

namespace app::test {
namespace {

using Json = nlohmann::json;

// Skips the first character unread, then splits the number by bytes: "#ff8000" gives 255, 128, 0.
glm::ivec3 HexColour(const std::string& hex) {
    const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
    return {static_cast<int>(v >> 16 & 0xff), static_cast<int>(v >> 8 & 0xff),
            static_cast<int>(v & 0xff)};
}

// The mean colour of a built texture; white when it cannot be read (as the renderer draws a
// texture it lacks).
glm::vec3 TextureMean(const std::string& name) {
    const char* content = std::getenv("BROVIK_CONTENT_DIR");
    const Picture texture =
        ReadPng(std::filesystem::path(content ? content : "") / "textures" / (name + ".png"));
    // White is the neutral factor, so the authored colour stays unchanged.
    if (texture.rgb.empty()) return glm::vec3(1);
    glm::dvec3 sum(0);
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x) sum += glm::dvec3(texture.At(x, y));
    // Dividing by 255 as well gives channels from 0 to 1, ready to multiply an authored colour.
    return glm::vec3(sum / (255.0 * texture.width * texture.height));
}

}  // namespace

Picture ReadPng(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    // Asking for 3 channels matches the stride of 3 in Picture::At, whatever the file holds.
    unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    // With exceptions off, a missing or malformed file yields a discarded value, on which
    // contains() is false.
    return Json::parse(in, nullptr, false);
}

std::map<std::string, glm::ivec3> MaterialColours() {
    const Json game = ReadJson(std::filesystem::path(std::getenv("BROVIK_SOURCE_DIR")) /
                               "content/source/game/game.json");
    std::map<std::string, glm::ivec3> colours;
    for (const Json& m : game.at("materials")) {
        glm::vec3 colour(HexColour(m.at("color")));
        if (m.contains("texture")) colour *= TextureMean(m.at("texture"));
        colours[m.at("name")] = glm::ivec3(glm::round(colour));
    }
    return colours;
}

std::string NearestMaterial(glm::ivec3 pixel, const std::map<std::string, glm::ivec3>& colours) {
    // The added 1 keeps a black colour from dividing by zero.
    const auto sum = [](glm::vec3 c) { return c.r + c.g + c.b + 1.0f; };
    const glm::vec3 seen(pixel);
    std::string best;
    float bestDistance = 1e9f;
    for (const auto& [name, colour] : colours) {
        const glm::vec3 authored(colour);
        const float brightness = sum(seen) / sum(authored);
        // For an authored grey of 100 per channel, a pixel of 50 passes (151 / 301 = 0.50) and one
        // of 30 does not (0.30). If no material passes, the name stays empty.
        if (brightness < 0.4f || brightness > 1.8f) continue;
        const float d = glm::distance(seen / sum(seen), authored / sum(authored));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

bool Project(const Json& shot, glm::vec3 world, glm::ivec2& pixel) {
    const std::vector<float> m = shot.at("camera").at("viewProjection");
    glm::mat4 viewProjection;
    for (int i = 0; i < 16; ++i) viewProjection[i / 4][i % 4] = m[i];
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1);
    // Behind the camera the division would mirror the point into view; `pixel` is left unset.
    if (clip.w <= 0) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const std::vector<int> v = shot.at("viewport");
    const int height = shot.at("size")[1];
    // The viewport counts from the bottom, the picture from the top, hence the flip.
    pixel = {v[0] + static_cast<int>((ndc.x * 0.5f + 0.5f) * v[2]),
             height - v[1] - v[3] + static_cast<int>((0.5f - ndc.y * 0.5f) * v[3])};
    return std::abs(ndc.x) < 1 && std::abs(ndc.y) < 1;
}

glm::ivec3 Rgb(glm::vec4 colour) {
    // Conversion to int truncates, so adding 0.5 rounds.
    return glm::ivec3(glm::vec3(colour) * 255.0f + 0.5f);
}

bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance) {
    const glm::ivec3 off = glm::abs(a - b);
    return std::max({off.r, off.g, off.b}) <= tolerance;
}

bool UnderBottomBanner(const Picture& picture, glm::ivec2 pixel) {
    // A 540 pixel wide picture halves the strip's height.
    const int strip = static_cast<int>(engine::TestAdOverlay::kStripHeight * picture.width / 1080);
    return pixel.y >= picture.height - strip &&
           Near(picture.At(2, picture.height - 2), Rgb(engine::TestAdOverlay::kBannerColor));
}

}  // namespace app::test
