// The renderer on a real GL ES 3 context: small scenes built in code, judged by their pixels
// and the frame's stats. Each test keeps its frame as shots/<suite>.<test>.png.

#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collider.hpp"
#include "engine/render/mesh_library.hpp"
#include "tests/engine/render/render_rig.hpp"

namespace engine {
namespace {

const Vec4 kRed{1, 0, 0, 1};
const Vec4 kGreen{0, 1, 0, 1};
const Vec4 kBlue{0, 0, 1, 1};
const Vec4 kWhite{1, 1, 1, 1};

using RendererDraws = RenderRig;

TEST_F(RendererDraws, RedBoxShowsRedAtItsCentreAndTheBackgroundElsewhere) {
    AddSun({50, 30, 0});
    AddBox("Red", {0, 1, 0}, {2, 2, 2}, "Red", kRed);
    const Image frame = Frame();

    const Rgba8 centre = PixelAt(frame, {0, 1, -1});
    EXPECT_GT(centre.r, 60);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    EXPECT_EQ(frame.At(2, 2), Rgba8::FromFloat(kBackground));
    EXPECT_EQ(frame.At(kShotSize.width - 3, kShotSize.height - 3), Rgba8::FromFloat(kBackground));
    EXPECT_EQ(PixelAt(frame, {2, 1, -1}), Rgba8::FromFloat(kBackground));
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().triangles, 12);
}

// Two pairs side by side, one with the near box added first, one with the far box first:
// in both the near box hides the far one.
TEST_F(RendererDraws, NearBoxHidesTheBoxBehindIt) {
    AddSun({50, 30, 0});
    AddBox("Near left", {-1.5f, 1, 0}, {1, 1, 1}, "Red", kRed);
    AddBox("Far left", {-1.5f, 1, 5}, {2, 2, 1}, "Blue", kBlue);
    AddBox("Far right", {1.5f, 1, 5}, {2, 2, 1}, "Blue", kBlue);
    AddBox("Near right", {1.5f, 1, 0}, {1, 1, 1}, "Red", kRed);
    const Image frame = Frame();
    for (float x : {-1.5f, 1.5f}) {
        SCOPED_TRACE(x < 0 ? "near box added first" : "far box added first");
        const Rgba8 centre = PixelAt(frame, {x, 1, -0.5f});
        EXPECT_GT(centre.r, 60);
        EXPECT_EQ(centre.b, 0);
        const Rgba8 aboveNear = PixelAt(frame, {x, 1.8f, 4.5f});
        EXPECT_GT(aboveNear.b, 60);
        EXPECT_EQ(aboveNear.r, 0);
    }
}

}  // namespace
}  // namespace engine
