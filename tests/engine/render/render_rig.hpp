#pragma once
// A real GL ES 3 context for the renderer's tests: one headless surface for the whole test
// program (opening EGL costs tens of milliseconds), a fresh engine and renderer per test, and
// helpers to place boxes, the camera and the sun, draw a frame, look at pixels and keep the
// frame as a PNG in the build folder (shots/<test>.png) for a person to look at.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

inline constexpr SurfaceSize kShotSize{180, 320};

// Made on first use and kept to the end of the program.
inline const SurfaceResult& SharedSurface() {
    static SurfaceResult made = CreateHeadlessSurface(kShotSize);
    if (made.surface) made.surface->MakeCurrent();
    return made;
}

// ./test installs EGL and Mesa's drivers, so no surface is a fault, never a reason to skip.
#define BROVIK_NEED_GL_SURFACE()                     \
    do {                                             \
        const SurfaceResult& made = SharedSurface(); \
        ASSERT_TRUE(made.surface) << made.message;   \
    } while (false)

inline int Brightness(Rgba8 c) {
    return c.r + c.g + c.b;
}
inline float ColorDistance(Rgba8 a, Vec4 b) {
    return glm::distance(Vec3(a.ToFloat()), Vec3(b));
}

class RenderRig : public testing::Test {
  protected:
    void SetUp() override {
        BROVIK_NEED_GL_SURFACE();
        surface = SharedSurface().surface.get();
        std::string error;
        renderer = Renderer::Create(error);
        ASSERT_TRUE(renderer) << error;
        camera = e.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->backgroundColor = kBackground;
        camera->Object().SetPosition({0, 1, -10});
    }

    MeshRenderer& AddBox(const std::string& name, Vec3 position, Vec3 scale,
                         const std::string& material, Vec4 color) {
        library.Define(material).color = color;
        return AddBoxOf(name, position, scale, material);
    }
    // A box drawing `material` as it stands in the library.
    MeshRenderer& AddBoxOf(const std::string& name, Vec3 position, Vec3 scale,
                           const std::string& material) {
        SceneObject* object = e.CreateObject(name);
        object->SetPosition(position);
        object->SetLocalScale(scale);
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->mesh = "Box";
        renderer->SetMaterialName(material);
        return *renderer;
    }
    Light& AddSun(Vec3 eulerDegrees, float intensity = 1) {
        SceneObject* object = e.CreateObject("Sun");
        object->SetRotation(EulerToQuat(eulerDegrees));
        auto* light = object->AddComponent<Light>();
        light->intensity = intensity;
        return *light;
    }

    // Draws a frame, fails the test on a GL error or a logged error, and keeps the picture.
    PixelImage Frame() {
        LogCapture log;
        EXPECT_TRUE(renderer->DrawFrame(e, surface->Size()));
        EXPECT_EQ(log.Count(LogLevel::Error), 0)
            << testing::PrintToString(log.Texts(LogLevel::Error));
        PixelImage image = surface->ReadPixels();
        Keep(image);
        return image;
    }
    void Keep(const PixelImage& image, const std::string& suffix = "") {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        std::filesystem::create_directories(BROVIK_RENDER_SHOTS_DIR);
        std::string error;
        EXPECT_TRUE(
            WritePng(image, std::string(BROVIK_RENDER_SHOTS_DIR) + "/" + name + ".png", error))
            << error;
    }
    // Where a world point lands on the frame, in pixels from the top left.
    glm::ivec2 PixelOf(Vec3 world) const {
        const CameraView view = MakeCameraView(*camera, kShotSize.width, kShotSize.height);
        const Vec4 clip = view.viewProjection * Vec4(world, 1);
        const Vec2 ndc = Vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kShotSize.width),
                static_cast<int>((0.5f - ndc.y * 0.5f) * kShotSize.height)};
    }
    Rgba8 PixelAt(const PixelImage& image, Vec3 world) const {
        const glm::ivec2 p = PixelOf(world);
        return image.At(p.x, p.y);
    }

    const Vec4 kBackground = Rgba8{25, 51, 76, 255}.ToFloat();
    Engine e;
    MaterialLibrary& library = e.GetService<MaterialLibrary>();
    RenderSettings& settings = e.GetService<RenderSettings>();
    GpuSurface* surface = nullptr;
    std::unique_ptr<Renderer> renderer;
    Camera* camera = nullptr;
};

}  // namespace engine
