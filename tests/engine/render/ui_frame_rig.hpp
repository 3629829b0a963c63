#pragma once
// Frames drawn by the renderer on a headless GL surface and read back, for tests that build
// user interface. Those include engine/ui/image.hpp, whose engine::Image cannot share a file
// with the GL side's image type (engine/gpu/image.hpp), so this header names neither: a frame
// comes back as plain pixels.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/types.hpp"

namespace engine {

class Engine;
class GpuSurface;
class Renderer;

// A frame read back, with the interface pass's stats.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;  // rows from the bottom up, as the canvas counts them
    int uiDrawCalls = 0;
    int uiQuads = 0;
    int64_t triangles = 0;  // of the world, in the main pass

    // (0, 0) is the bottom-left pixel; the point must lie inside the frame.
    Rgba8 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class UiFrameRig {
  public:
    // A renderer on the program's headless surface of `width` x `height` pixels (made on the
    // first use of that size and kept; made current here). Null with `error` when there is
    // none, which is a fault: ./test installs EGL and Mesa's drivers.
    static std::unique_ptr<UiFrameRig> Create(int width, int height, std::string& error);
    ~UiFrameRig();

    int Width() const { return width_; }
    Renderer& GetRenderer() { return *renderer_; }
    int Height() const { return height_; }
    bool LoadUiAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                       const std::string& glyphAtlas);
    // Draws `engine`'s frame and reads it back. False, with `error`, on a GL error.
    bool Draw(Engine& engine, Shot& shot, std::string& error);

  private:
    UiFrameRig() = default;

    int width_ = 0;
    int height_ = 0;
    GpuSurface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

// Writes a shot as a PNG file, making its folder. False, with `error`, when it cannot.
bool WriteShot(const Shot& shot, const std::filesystem::path& file, std::string& error);

// Draws a frame that must have no GL or logged error, and keeps it as `file`.
Shot DrawAndKeep(UiFrameRig& rig, Engine& engine, const std::filesystem::path& file);

}  // namespace engine
