/*
 * Draws an engine's frame on a headless GL surface, then copies its pixels and the renderer's
 * stats into a Shot. Create has to succeed first, because it makes the surface current and
 * supplies the surface and renderer that Draw uses. Surfaces sit in a static map and outlive the
 * rigs, while each rig owns its own renderer. Draw turns the rows bottom-up and WriteShot turns
 * them back for the PNG.
 */
#include "tests/engine/render/ui_frame_rig.hpp"

#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "engine/gpu/headless_surface.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

std::unique_ptr<UiFrameRig> UiFrameRig::Create(int width, int height, std::string& error) {
    // Opening EGL costs tens of milliseconds: one surface a size for the whole program.
    static std::map<std::pair<int, int>, SurfaceResult> surfaces;
    auto it = surfaces.find({width, height});
    if (it == surfaces.end())
        it = surfaces.emplace(std::pair{width, height}, CreateHeadlessSurface({width, height}))
                 .first;
    // A failed result is kept like a good one, so a size that failed once fails again with the
    // same message and no second attempt.
    const SurfaceResult& made = it->second;
    if (!made.surface) {
        error = made.message;
        return nullptr;
    }
    if (!made.surface->MakeCurrent()) {
        error = "the headless surface could not be made current";
        return nullptr;
    }
    std::unique_ptr<UiFrameRig> rig(new UiFrameRig());
    rig->width_ = width;
    rig->height_ = height;
    // Borrowed: the static map owns the surface, and a map entry does not move when other sizes
    // are added.
    rig->surface_ = made.surface.get();
    rig->renderer_ = Renderer::Create(error);
    if (!rig->renderer_) return nullptr;
    return rig;
}

// Defined here because the header only declares Renderer, and unique_ptr needs the whole type to
// delete it.
UiFrameRig::~UiFrameRig() = default;

bool UiFrameRig::LoadUiAtlases(const std::filesystem::path& directory,
                               const std::string& spriteAtlas, const std::string& glyphAtlas) {
    return renderer_->LoadUiAtlases(directory, spriteAtlas, glyphAtlas);
}

bool UiFrameRig::Draw(Engine& engine, Shot& shot, std::string& error) {
    const SurfaceSize size{width_, height_};
    if (!renderer_->DrawFrame(engine, size)) {
        error = "the frame had a GL error (see the log)";
        return false;
    }
    const PixelImage frame = surface_->ReadPixels();
    shot.width = frame.width;
    shot.height = frame.height;
    shot.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    // The image counts rows from the top: in a frame 320 high, shot row 0 comes from image row
    // 319.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            shot.pixels[static_cast<size_t>(y) * frame.width + x] =
                frame.At(x, frame.height - 1 - y);
    shot.uiDrawCalls = renderer_->Stats().uiDrawCalls;
    shot.uiQuads = renderer_->Stats().uiQuads;
    shot.triangles = renderer_->Stats().triangles;
    return gl::NoErrorsAfter("reading the frame back", error);
}

Shot DrawAndKeep(UiFrameRig& rig, Engine& engine, const std::filesystem::path& file) {
    LogCapture log;
    Shot shot;
    std::string error;
    EXPECT_TRUE(rig.Draw(engine, shot, error)) << error;
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << testing::PrintToString(log.Texts(LogLevel::Error));
    EXPECT_TRUE(WriteShot(shot, file, error)) << error;
    return shot;
}

bool WriteShot(const Shot& shot, const std::filesystem::path& file, std::string& error) {
    PixelImage image(shot.width, shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) image.Set(x, shot.height - 1 - y, shot.At(x, y));
    std::filesystem::create_directories(file.parent_path());
    return WritePng(image, file.string(), error);
}

}  // namespace engine
