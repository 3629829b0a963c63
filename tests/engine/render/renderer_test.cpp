// The renderer on a real GL ES 3 context: small scenes built in code, judged by their pixels
// and the frame's stats. Each test keeps its frame as shots/<suite>.<test>.png.

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collider.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/render_types.hpp"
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
    const PixelImage frame = Frame();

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
    const PixelImage frame = Frame();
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

TEST_F(RendererDraws, FogTintsTheFarBoxTowardTheFogColourMoreThanTheNearOne) {
    AddSun({50, 30, 0});
    AddBox("Near", {0, 0, 0}, {1, 1, 1}, "White", kWhite);
    AddBox("Far", {0, 4, 40}, {4, 4, 1}, "White", kWhite);
    const Vec3 nearFace{0, 0, -0.5f}, farFace{0, 4, 39.5f};
    const PixelImage clear = Frame();
    Keep(clear, ".without-fog");
    EXPECT_LE(std::abs(Brightness(PixelAt(clear, nearFace)) - Brightness(PixelAt(clear, farFace))),
              3);

    settings.fog = true;
    settings.fogColor = Vec4(0.9f, 0.3f, 0.1f, 1);
    settings.fogDensity = 0.02f;
    const PixelImage foggy = Frame();
    const float nearToFog = ColorDistance(PixelAt(foggy, nearFace), settings.fogColor);
    const float farToFog = ColorDistance(PixelAt(foggy, farFace), settings.fogColor);
    EXPECT_LT(farToFog, nearToFog - 0.3f);
    // The sky is the camera's background, not fogged.
    EXPECT_EQ(foggy.At(2, 2), Rgba8::FromFloat(kBackground));
}

// A slab floats over a floor under a sun from above and ahead; its shadow lands 1.73 m
// further along z. Seen from above and behind.
class RendererShadows : public RenderRig {
  protected:
    void SetUp() override {
        RenderRig::SetUp();
        if (IsSkipped()) return;
        camera->Object().SetPosition({0, 6, -8});
        camera->Object().SetRotation(EulerToQuat({30, 0, 0}));
        AddSun({60, 0, 0});
        AddBox("Floor", {0, -0.5f, 5}, {20, 1, 30}, "White", kWhite);
        AddBox("Slab", {0, 3, 0}, {2, 0.5f, 2}, "Red", kRed);
    }
    const Vec3 kInShadow{0, 0, 1.73f};
    const Vec3 kInLight{3, 0, 1.73f};
};

TEST_F(RendererShadows, FloorUnderTheSlabIsDarkerThanInTheLight) {
    settings.shadowDistance = 50;
    const PixelImage frame = Frame();
    EXPECT_LT(Brightness(PixelAt(frame, kInShadow)) + 150, Brightness(PixelAt(frame, kInLight)));
    EXPECT_EQ(renderer->Stats().shadowDrawCalls, 2);
}

TEST_F(RendererShadows, NoShadowBeyondTheShadowDistance) {
    settings.shadowDistance = 8;  // both floor points are about 11.5 m from the camera
    const PixelImage frame = Frame();
    EXPECT_LE(
        std::abs(Brightness(PixelAt(frame, kInShadow)) - Brightness(PixelAt(frame, kInLight))), 3);
}

// The camera straight down over the shadow's spot, below the slab: the slab is out of sight,
// its shadow fills the view.
TEST_F(RendererShadows, ASlabOutOfSightStillShadowsTheFloorInSight) {
    settings.shadowDistance = 50;
    camera->Object().SetPosition(kInShadow + Vec3(0, 1.5f, 0));
    camera->Object().SetRotation(EulerToQuat({90, 0, 0}));
    const PixelImage shadowed = Frame();
    EXPECT_EQ(renderer->Stats().instances, 1);  // the floor alone
    EXPECT_EQ(renderer->Stats().shadowInstances, 2);
    const int inShadow = Brightness(shadowed.At(90, 160));

    SceneObject* slab = e.FindObject("Slab");
    ASSERT_TRUE(slab);
    slab->SetActive(false);
    const PixelImage lit = Frame();
    EXPECT_LT(inShadow + 150, Brightness(lit.At(90, 160)));
}

// A box on the floor behind the camera: its shadow stays as near to it as it is tall, out of
// sight, so the shadow map does without it; the slab and the floor stay in.
TEST_F(RendererShadows, AnUnseenCasterWhoseShadowCannotReachTheViewIsLeftOut) {
    settings.shadowDistance = 50;
    AddBox("Behind", {0, 0.5f, -20}, {1, 1, 1}, "Red", kRed);
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().instances, 2);
    EXPECT_EQ(renderer->Stats().culled, 1);
    EXPECT_EQ(renderer->Stats().shadowInstances, 2);
    EXPECT_LT(Brightness(PixelAt(frame, kInShadow)) + 150, Brightness(PixelAt(frame, kInLight)));
}

// A world drawn at a scale below 1 is the same picture over the whole frame, at fewer pixels.
TEST_F(RendererShadows, AScaledWorldFillsTheFrameWithTheSameShadowedScene) {
    settings.shadowDistance = 50;
    const PixelImage full = Frame();
    renderer->SetWorldScale(0.5f);
    EXPECT_EQ(renderer->WorldScale(), 0.5f);
    const PixelImage half = Frame();
    Keep(half, ".half");
    EXPECT_LT(Brightness(PixelAt(half, kInShadow)) + 150, Brightness(PixelAt(half, kInLight)));
    for (const Vec3 spot : {kInShadow, kInLight, Vec3{0, 3.25f, 0}}) {
        EXPECT_LT(ColorDistance(PixelAt(half, spot), PixelAt(full, spot).ToFloat()), 0.05f);
    }
    EXPECT_EQ(half.At(1, 1), full.At(1, 1));
    EXPECT_EQ(half.At(kShotSize.width - 2, kShotSize.height - 2),
              full.At(kShotSize.width - 2, kShotSize.height - 2));
}

// Across the box's sides, the pixels that are neither the box's face nor the background: none
// at full scale (no multisampling), the upscaled world's blur at a quarter of it.
TEST_F(RendererDraws, AQuarterScaleWorldIsDrawnAtAQuarterOfThePixelsAndStretched) {
    AddSun({50, 30, 0});
    AddBox("Red", {0, 1, 0}, {2, 2, 2}, "Red", kRed);
    const auto blendedAcrossTheBox = [&](const PixelImage& frame) {
        const glm::ivec2 centre = PixelOf({0, 1, -1});
        const Rgba8 face = frame.At(centre.x, centre.y);
        const Rgba8 background = Rgba8::FromFloat(kBackground);
        int blended = 0;
        for (int x = 0; x < kShotSize.width; ++x) {
            const Vec4 c = frame.At(x, centre.y).ToFloat();
            if (ColorDistance(face, c) > 0.04f && ColorDistance(background, c) > 0.04f) ++blended;
        }
        return blended;
    };
    EXPECT_EQ(blendedAcrossTheBox(Frame()), 0);
    renderer->SetWorldScale(0.25f);
    const PixelImage quarter = Frame();
    Keep(quarter, ".quarter");
    EXPECT_GE(blendedAcrossTheBox(quarter), 4);  // two or more on either side
    EXPECT_EQ(quarter.At(2, 2), Rgba8::FromFloat(kBackground));
    const Rgba8 centre = PixelAt(quarter, {0, 1, -1});
    EXPECT_GT(centre.r, 60);
    EXPECT_EQ(centre.g, 0);
}

TEST_F(RendererDraws, TheWorldScaleStaysBetweenAQuarterAndOne) {
    const float bad = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [asked, kept] : std::vector<std::pair<float, float>>{
             {2.0f, 1.0f}, {0.6f, 0.6f}, {0.1f, 0.25f}, {-1.0f, 0.25f}, {bad, 1.0f}}) {
        renderer->SetWorldScale(asked);
        EXPECT_EQ(renderer->WorldScale(), kept) << "asked for " << asked;
    }
}

// No shadow map, no shadow pass: the floor under the slab is as bright as beside it.
TEST_F(RendererShadows, AShadowMapOfNoTexelsDrawsNoShadows) {
    settings.shadowDistance = 50;
    renderer->SetShadowMapSize(0);
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().shadowDrawCalls, 0);
    EXPECT_LE(
        std::abs(Brightness(PixelAt(frame, kInShadow)) - Brightness(PixelAt(frame, kInLight))), 3);
    renderer->SetShadowMapSize(512);
    const PixelImage shadowed = Frame();
    EXPECT_LT(Brightness(PixelAt(shadowed, kInShadow)) + 150,
              Brightness(PixelAt(shadowed, kInLight)));
}

// 100 boxes of one mesh and one shared material, in a 10 by 10 wall facing the camera.
class RendererInstancing : public RenderRig {
  protected:
    void SetUp() override {
        RenderRig::SetUp();
        if (IsSkipped()) return;
        AddSun({50, 30, 0});
        library.Define("Brick").color = kWhite;
        for (int i = 0; i < 100; ++i) {
            boxes.push_back(
                &AddBoxOf("Brick " + std::to_string(i), Centre(i), {0.4f, 0.4f, 0.4f}, "Brick"));
        }
    }
    static Vec3 Centre(int i) { return {-2.7f + 0.6f * (i % 10), -1.7f + 0.6f * (i / 10), 0}; }
    static Vec3 Face(int i) { return Centre(i) - Vec3(0, 0, 0.2f); }
    std::vector<MeshRenderer*> boxes;
};

TEST_F(RendererInstancing, HundredBoxesOfOneMeshAndMaterialAreOneDrawCall) {
    Frame();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().instances, 100);
    EXPECT_EQ(renderer->Stats().triangles, 1200);
    EXPECT_EQ(renderer->Stats().shadowDrawCalls, 1);
    EXPECT_EQ(renderer->Stats().culled, 0);
}

TEST_F(RendererInstancing, EachInstanceShowsItsOwnColour) {
    for (int i = 0; i < 100; ++i) boxes[i]->InstanceMaterial().color = i % 2 ? kGreen : kRed;
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().instances, 100);
    for (int i : {0, 1, 44, 45, 98, 99}) {
        SCOPED_TRACE("box " + std::to_string(i));
        const Rgba8 c = PixelAt(frame, Face(i));
        EXPECT_GT(i % 2 ? c.g : c.r, 60);
        EXPECT_EQ(i % 2 ? c.r : c.g, 0);
    }
}

TEST_F(RendererDraws, BoxesBehindOrBesideTheCameraAreNotDrawn) {
    AddSun({50, 30, 0});
    for (int i = 0; i < 5; ++i) AddBox("Ahead", {i - 2.0f, 1, 0}, {0.5f, 0.5f, 0.5f}, "Red", kRed);
    for (int i = 0; i < 7; ++i) AddBox("Behind", {i - 3.0f, 1, -20}, {1, 1, 1}, "Red", kRed);
    AddBox("Far aside", {60, 1, 0}, {1, 1, 1}, "Red", kRed);
    Frame();
    EXPECT_EQ(renderer->Stats().instances, 5);
    EXPECT_EQ(renderer->Stats().culled, 8);
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
}

TEST_F(RendererDraws, TransparentBoxesBlendOverOpaqueOnesBackToFront) {
    AddSun({50, 30, 0});
    // Scene order is nearest first on purpose: the renderer has to reorder.
    AddBox("Glass near", {-0.8f, 1, -1}, {1, 1, 0.2f}, "Green glass", Vec4(0, 1, 0, 0.5f));
    AddBox("Glass far", {-0.8f, 1, 0}, {1, 1, 0.2f}, "Red glass", Vec4(1, 0, 0, 0.5f));
    AddBox("Wall", {0, 1, 3}, {4, 4, 1}, "Blue", kBlue);
    const PixelImage frame = Frame();
    const Rgba8 wall = PixelAt(frame, {1.5f, 1, 2.5f});
    const Rgba8 glass = PixelAt(frame, {-0.8f, 1, -1.1f});
    // Green over red over blue: a half of green, a quarter of red, a quarter of blue.
    EXPECT_GT(glass.g, glass.r + 30);
    EXPECT_GT(glass.r, 20);
    EXPECT_NEAR(glass.b, wall.b / 4, 8);
    EXPECT_EQ(wall.r, 0);
    EXPECT_EQ(renderer->Stats().drawCalls, 3);
}

TEST_F(RendererDraws, ARenderersOwnAlphaFadesItAloneWithoutCopyingItsMaterial) {
    AddSun({50, 30, 0});
    AddBox("Wall", {0, 1, 3}, {4, 4, 1}, "Blue", kBlue);
    MeshRenderer& faded = AddBox("Faded", {-0.8f, 1, 0}, {1, 1, 1}, "Red", kRed);
    AddBox("Kept", {0.8f, 1, 0}, {1, 1, 1}, "Red", kRed);
    faded.alpha = 0.5f;
    PixelImage frame = Frame();
    const Rgba8 half = PixelAt(frame, {-0.8f, 1, -0.5f});
    const Rgba8 kept = PixelAt(frame, {0.8f, 1, -0.5f});
    EXPECT_GT(half.b, 20) << "the wall shows through";
    EXPECT_NEAR(half.r, kept.r / 2, 8);
    EXPECT_EQ(kept.b, 0);
    EXPECT_FALSE(faded.HasInstanceMaterial());
    faded.alpha = 0;
    frame = Frame();
    EXPECT_EQ(PixelAt(frame, {-0.8f, 1, -0.5f}), PixelAt(frame, {-1.5f, 1, 2.5f}));
}

TEST_F(RendererDraws, InstanceMaterialKeepsItsColourWhenTheSharedOneChanges) {
    AddSun({50, 30, 0});
    MeshRenderer& own = AddBox("Own", {-1, 1, 0}, {1, 1, 1}, "Paint", kRed);
    AddBox("Shared", {1, 1, 0}, {1, 1, 1}, "Paint", kRed);
    own.InstanceMaterial().color = kGreen;
    const Vec3 ownFace{-1, 1, -0.5f}, sharedFace{1, 1, -0.5f};
    PixelImage frame = Frame();
    EXPECT_GT(PixelAt(frame, ownFace).g, 60);
    EXPECT_EQ(PixelAt(frame, ownFace).r, 0);
    EXPECT_GT(PixelAt(frame, sharedFace).r, 60);

    library.Get("Paint").color = kBlue;
    frame = Frame();
    Keep(frame, ".shared-turned-blue");
    EXPECT_GT(PixelAt(frame, ownFace).g, 60);
    EXPECT_EQ(PixelAt(frame, ownFace).b, 0);
    EXPECT_GT(PixelAt(frame, sharedFace).b, 60);
    EXPECT_EQ(PixelAt(frame, sharedFace).r, 0);
}

TEST_F(RendererDraws, EmissionAddsToTheLitColour) {
    // No light: only the ambient colour lights the box, emission brings it up to white.
    MeshRenderer& glowing =
        AddBox("Glow", {-1, 1, 0}, {1, 1, 1}, "Grey", Vec4(0.5f, 0.5f, 0.5f, 1));
    AddBox("Dull", {1, 1, 0}, {1, 1, 1}, "Grey", Vec4(0.5f, 0.5f, 0.5f, 1));
    glowing.InstanceMaterial().SetColor("_EmissionColor", Vec4(0, 0, 1, 1));
    const PixelImage frame = Frame();
    const Rgba8 dull = PixelAt(frame, {1, 1, -0.5f});
    const Rgba8 glow = PixelAt(frame, {-1, 1, -0.5f});
    EXPECT_NEAR(dull.r, 26, 2);  // 0.5 * ambient 0.2
    EXPECT_EQ(glow.r, dull.r);
    EXPECT_EQ(glow.b, 255);
}

TEST_F(RendererDraws, MainTextureOffsetMovesTheTexture) {
    AddSun({50, 30, 0});
    PixelImage split(2, 1);
    split.Set(0, 0, Rgba8{255, 0, 0, 255});
    split.Set(1, 0, Rgba8{0, 255, 0, 255});
    renderer->SetTexture("split.png", split);
    library.Define("Split").texture = "split.png";
    MeshRenderer& left = AddBoxOf("Left", {-1, 1, 0}, {1, 1, 1}, "Split");
    MeshRenderer& right = AddBoxOf("Right", {1, 1, 0}, {1, 1, 1}, "Split");
    // A face's centre has u 0.5: shifted by a quarter it samples the middle of one texel.
    left.InstanceMaterial().mainTextureOffset = {-0.25f, 0};
    right.InstanceMaterial().mainTextureOffset = {0.25f, 0};
    const PixelImage frame = Frame();
    const Rgba8 l = PixelAt(frame, {-1, 1, -0.5f}), r = PixelAt(frame, {1, 1, -0.5f});
    // The pixel's sample point is a little off the face's centre, so filtering mixes in a trace
    // of the other texel.
    EXPECT_GT(l.r, 60);
    EXPECT_LT(l.g * 8, l.r);
    EXPECT_GT(r.g, 60);
    EXPECT_LT(r.r * 8, r.g);
}

// The image's top row is at the top of a side face, its left column at the left.
TEST_F(RendererDraws, TextureStandsUprightOnTheBoxFaces) {
    AddSun({50, 30, 0});
    PixelImage quarters(2, 2);
    quarters.Set(0, 0, Rgba8{255, 0, 0, 255});  // top left
    quarters.Set(1, 0, Rgba8{0, 255, 0, 255});
    quarters.Set(0, 1, Rgba8{0, 0, 255, 255});
    quarters.Set(1, 1, Rgba8{255, 255, 0, 255});
    renderer->SetTexture("quarters.png", quarters);
    library.Define("Quarters").texture = "quarters.png";
    AddBoxOf("Box", {0, 1, 0}, {2, 2, 2}, "Quarters");
    const PixelImage frame = Frame();
    const Rgba8 topLeft = PixelAt(frame, {-0.5f, 1.5f, -1});
    const Rgba8 topRight = PixelAt(frame, {0.5f, 1.5f, -1});
    const Rgba8 bottomLeft = PixelAt(frame, {-0.5f, 0.5f, -1});
    EXPECT_GT(topLeft.r, topLeft.g + 60);
    EXPECT_GT(topRight.g, topRight.r + 60);
    EXPECT_GT(bottomLeft.b, bottomLeft.r + 60);
}

TEST_F(RendererDraws, TextureNotLoadedDrawsWhiteAndSaysSoOnce) {
    AddSun({50, 30, 0});
    library.Define("Missing").texture = "nowhere.png";
    AddBoxOf("A", {0, 1, 0}, {1, 1, 1}, "Missing");
    LogCapture log;
    Frame();
    const PixelImage frame = Frame();
    const Rgba8 c = PixelAt(frame, {0, 1, -0.5f});
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    EXPECT_GT(c.r, 60);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{
                  "Renderer: texture \"nowhere.png\" of material \"Missing\" is not loaded; "
                  "drawn white"});
}

TEST_F(RendererDraws, StandInBoxTakesTheBoxColliderSizeAndIsReportedOncePerMesh) {
    AddSun({50, 30, 0});
    MeshRenderer& wide = AddBox("Wide", {0, 2, 0}, {1, 1, 1}, "Red", kRed);
    wide.mesh = "Truck";
    wide.Object().AddComponent<BoxCollider>()->size = {3, 1, 1};
    MeshRenderer& plain = AddBox("Plain", {0, -0.5f, 0}, {1, 1, 1}, "Red", kRed);
    plain.mesh = "Truck";
    LogCapture log;
    Frame();
    const PixelImage frame = Frame();
    EXPECT_GT(PixelAt(frame, {1.2f, 2, -0.5f}).r, 60);
    EXPECT_EQ(PixelAt(frame, {1.2f, -0.5f, -0.5f}), Rgba8::FromFloat(kBackground));
    EXPECT_EQ(
        log.Texts(LogLevel::Info),
        std::vector<std::string>{"Renderer: mesh \"Truck\" has no model yet; drawn as a unit box"});
}

TEST_F(RendererDraws, RegisteredMeshIsDrawnAsItIs) {
    AddSun({50, 30, 0});
    MeshData small = UnitBoxMesh();
    for (Vec3& p : small.positions) p *= 0.5f;
    e.GetService<MeshLibrary>().Register("Pebble", std::move(small));
    MeshRenderer& pebble = AddBox("Pebble", {0, 1, 0}, {1, 1, 1}, "Red", kRed);
    pebble.mesh = "Pebble";
    // A collider sizes only the stand-in box, never a real mesh.
    pebble.Object().AddComponent<BoxCollider>()->size = {3, 3, 3};
    LogCapture log;
    const PixelImage frame = Frame();
    EXPECT_GT(PixelAt(frame, {0, 1, -0.25f}).r, 60);
    EXPECT_EQ(PixelAt(frame, {0.4f, 1, -0.25f}), Rgba8::FromFloat(kBackground));
    EXPECT_EQ(log.Count(LogLevel::Info), 0);
}

// A box whose triangles all sit in the slot `slot`, in vertex colour `color`.
MeshData BoxInSlot(const std::string& slot, Rgba8 color) {
    MeshData box = UnitBoxMesh();
    box.colors.assign(box.positions.size(), color);
    box.slots = {{slot, 0, static_cast<uint32_t>(box.indices.size())}};
    return box;
}

TEST_F(RendererDraws, GlowAddsItsLightUnlitOverWhatIsBehindAndHidesNothing) {
    // No sun: a lit box would be dark; a glowing one shows its colour all the same.
    e.GetService<MeshLibrary>().Register("Glow", BoxInSlot("Glow", {0, 0, 100, 255}));
    AddBox("Wall", {0, 1, 3}, {4, 4, 1}, "Red", kRed);
    MeshRenderer& glow = AddBox("Glow", {-0.8f, 1, 0}, {1, 1, 1}, "White", Vec4(1));
    glow.mesh = "Glow";
    const PixelImage frame = Frame();
    const Rgba8 wall = PixelAt(frame, {1.5f, 1, 2.5f});
    const Rgba8 over = PixelAt(frame, {-0.8f, 1, -0.5f});
    EXPECT_NEAR(over.b, 200, 3) << "unlit, seen from both sides: the near and far faces add";
    EXPECT_EQ(over.r, wall.r) << "the wall behind shows through, added to";
    EXPECT_EQ(over.g, wall.g);

    // Drawn after the opaque wall, it does not cover a box in front of it either.
    AddBox("Front", {-0.8f, 1, -1.5f}, {0.3f, 0.3f, 0.3f}, "Green", kGreen);
    const PixelImage again = Frame();
    EXPECT_EQ(PixelAt(again, {-0.8f, 1, -1.66f}).b, 0);
}

TEST_F(RendererDraws, ASeeThroughVertexColourBlendsAndAGlowFadesToNothingInTheFog) {
    e.GetService<MeshLibrary>().Register("Veil", BoxInSlot("Paint", {0, 255, 0, 128}));
    e.GetService<MeshLibrary>().Register("Glow", BoxInSlot("Glow", {0, 0, 255, 255}));
    AddSun({50, 30, 0});
    AddBox("Wall", {0, 1, 70}, {120, 80, 1}, "Red", kRed);
    MeshRenderer& veil = AddBox("Veil", {-0.8f, 1, 0}, {1, 1, 1}, "White", Vec4(1));
    veil.mesh = "Veil";
    MeshRenderer& far = AddBox("Far glow", {6, 1, 60}, {3, 3, 3}, "White", Vec4(1));
    far.mesh = "Glow";
    RenderSettings& look = e.GetService<RenderSettings>();
    look.fog = true;
    look.fogColor = {0, 0, 0, 1};
    look.fogDensity = 0.05f;
    const PixelImage frame = Frame();
    const Rgba8 veiled = PixelAt(frame, {-0.8f, 1, -0.5f});
    EXPECT_GT(veiled.g, 40) << "the veil's half";
    EXPECT_EQ(renderer->Stats().drawCalls, 3);
    // Fogged almost to black like the wall around it, not lit up to the fog colour.
    const Rgba8 glowing = PixelAt(frame, {6, 1, 58.4f});
    EXPECT_LT(glowing.b, 8);
    look.fog = false;
    EXPECT_GT(PixelAt(Frame(), {6, 1, 58.4f}).b, 200) << "the same glow without the fog";
}

TEST_F(RendererDraws, HighestDepthCameraDrawsAndNoCameraGivesBlackOnce) {
    AddBox("Box", {0, 1, 0}, {1, 1, 1}, "Red", kRed);
    auto* overlay = e.CreateObject("Overlay Camera")->AddComponent<Camera>();
    overlay->depth = 1;
    overlay->backgroundColor = Rgba8{200, 100, 0, 255}.ToFloat();
    PixelImage frame = Frame();
    EXPECT_EQ(frame.At(2, 2), Rgba8(200, 100, 0, 255));

    overlay->SetEnabled(false);
    camera->SetEnabled(false);
    LogCapture log;
    EXPECT_TRUE(renderer->DrawFrame(e, surface->Size()));
    EXPECT_TRUE(renderer->DrawFrame(e, surface->Size()));
    frame = surface->ReadPixels();
    EXPECT_EQ(frame.At(90, 160), Rgba8(0, 0, 0, 255));
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"Renderer: no active camera; the frame is black"});
}

// Three boxes in a row, drawn once; then one change to the middle one before the next frame.
// The renderer draws what is active and enabled at that frame, and a box leaving the list
// takes none of the others with it.
struct MidRunChange {
    const char* name;
    std::function<void(Engine&, MeshRenderer&)> change;
    bool middleDrawn;

    friend void PrintTo(const MidRunChange& c, std::ostream* out) { *out << c.name; }
};

class RendererMidRun : public RenderRig, public testing::WithParamInterface<MidRunChange> {};

TEST_P(RendererMidRun, DrawsARendererExactlyWhileItIsActiveAndEnabled) {
    AddSun({50, 30, 0});
    SceneObject* holder = e.CreateObject("Holder");
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(
            &AddBox("Box " + std::to_string(i), {i * 2.0f - 2, 1, 0}, {1, 1, 1}, "Red", kRed));
        boxes.back()->Object().SetParent(holder);
    }
    Frame();
    ASSERT_EQ(renderer->Stats().instances, 3);

    GetParam().change(e, *boxes[1]);
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().instances, GetParam().middleDrawn ? 3 : 2);
    for (float x : {-2.0f, 2.0f}) EXPECT_GT(PixelAt(frame, {x, 1, -0.5f}).r, 60) << "x " << x;
    const Rgba8 middle = PixelAt(frame, {0, 1, -0.5f});
    if (GetParam().middleDrawn) {
        EXPECT_GT(middle.r, 60);
    } else {
        EXPECT_EQ(middle, Rgba8::FromFloat(kBackground));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RendererMidRun,
    testing::Values(
        MidRunChange{"Disabled", [](Engine&, MeshRenderer& r) { r.SetEnabled(false); }, false},
        MidRunChange{"DisabledAndEnabledAgain",
                     [](Engine&, MeshRenderer& r) {
                         r.SetEnabled(false);
                         r.SetEnabled(true);
                     },
                     true},
        MidRunChange{"ObjectDeactivated",
                     [](Engine&, MeshRenderer& r) { r.Object().SetActive(false); }, false},
        MidRunChange{"ObjectDeactivatedAndActivatedAgain",
                     [](Engine&, MeshRenderer& r) {
                         r.Object().SetActive(false);
                         r.Object().SetActive(true);
                     },
                     true},
        MidRunChange{"MovedUnderAnInactiveParent",
                     [](Engine& e, MeshRenderer& r) {
                         SceneObject* hidden = e.CreateObject("Hidden");
                         hidden->SetActive(false);
                         r.Object().SetParent(hidden);
                     },
                     false},
        // Marked in this frame, its disabled moment still to come at the frame's end.
        MidRunChange{"ComponentDestroyedBeforeTheFrameEnds",
                     [](Engine& e, MeshRenderer& r) { e.Destroy(&r); }, false},
        MidRunChange{"ObjectDestroyedBeforeTheFrameEnds",
                     [](Engine& e, MeshRenderer& r) { e.Destroy(&r.Object()); }, false},
        MidRunChange{"ObjectDestroyedAndGone",
                     [](Engine& e, MeshRenderer& r) {
                         e.Destroy(&r.Object());
                         e.Step(1.0f / 60);
                     },
                     false},
        MidRunChange{"ReplacedByACopy",
                     [](Engine& e, MeshRenderer& r) {
                         RegisterRenderTypes();
                         e.Instantiate(r.Object(), r.Object().Parent());
                         e.Destroy(&r.Object());
                         e.Step(1.0f / 60);
                     },
                     true}),
    [](const testing::TestParamInfo<MidRunChange>& info) { return info.param.name; });

TEST_F(RendererDraws, ARendererAddedToAnInactiveObjectIsDrawnOnceTheObjectIsActivated) {
    AddSun({50, 30, 0});
    SceneObject* object = e.CreateObject("Late");
    object->SetActive(false);
    object->SetPosition({0, 1, 0});
    auto* box = object->AddComponent<MeshRenderer>();
    box->mesh = "Box";
    library.Define("Red").color = kRed;
    box->SetMaterialName("Red");
    Frame();
    EXPECT_EQ(renderer->Stats().instances, 0);
    object->SetActive(true);
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().instances, 1);
    EXPECT_GT(PixelAt(frame, {0, 1, -0.5f}).r, 60);
}

TEST_F(RendererDraws, WhenTheDrawingCameraGoesTheNextHighestDraws) {
    AddBox("Box", {0, 1, 0}, {1, 1, 1}, "Red", kRed);
    auto* overlay = e.CreateObject("Overlay Camera")->AddComponent<Camera>();
    overlay->depth = 1;
    overlay->backgroundColor = Rgba8{200, 100, 0, 255}.ToFloat();
    EXPECT_EQ(Frame().At(2, 2), Rgba8(200, 100, 0, 255));
    e.Destroy(&overlay->Object());
    EXPECT_EQ(Frame().At(2, 2), Rgba8::FromFloat(kBackground));
    e.Step(1.0f / 60);
    EXPECT_EQ(Frame().At(2, 2), Rgba8::FromFloat(kBackground));
}

// Five boxes of one material in one place, each in its own colour: the heap looks as the
// first of them alone would, and the other four are not drawn.
TEST_F(RendererDraws, AHeapOfCopiesInOnePlaceIsDrawnAsItsFirst) {
    AddSun({50, 30, 0});
    const Vec4 colors[] = {kGreen, kRed, kBlue, kWhite, kRed};
    for (const Vec4& color : colors) {
        AddBox("Copy", {0, 1, 0}, {1, 1, 1}, "Shared", kWhite).InstanceMaterial().color = color;
    }
    const PixelImage frame = Frame();
    EXPECT_EQ(renderer->Stats().instances, 1);
    EXPECT_EQ(renderer->Stats().coincident, 4);
    const Rgba8 centre = PixelAt(frame, {0, 1, -0.5f});
    EXPECT_GT(centre.g, 60);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.b, 0);
}

TEST_F(RendererDraws, GlErrorFailsTheFrameAndNamesThePass) {
    AddBox("Box", {0, 1, 0}, {1, 1, 1}, "Red", kRed);
    glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM, as a faulty pass would leave
    LogCapture log;
    EXPECT_FALSE(renderer->DrawFrame(e, surface->Size()));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Renderer: GL_INVALID_ENUM after the main pass"});
    EXPECT_TRUE(renderer->DrawFrame(e, surface->Size()));
}

TEST(GlPrograms, ShaderThatDoesNotCompileIsAnErrorNamingProgramAndStage) {
    BROVIK_NEED_GL_SURFACE();
    std::string error;
    EXPECT_EQ(gl::BuildProgram("broken", "void main() { gl_Position = vec4(0.0); }",
                               "out vec4 c; void main() { c = undefinedThing; }", error),
              0u);
    EXPECT_NE(error.find("shader program \"broken\": the fragment shader does not compile"),
              std::string::npos)
        << error;
    EXPECT_TRUE(gl::NoErrorsAfter("the broken program", error)) << error;
}

TEST(HeadlessSurface, OpensAnEs3ContextAndRefusesAnEmptySize) {
    BROVIK_NEED_GL_SURFACE();
    GpuSurface* surface = SharedSurface().surface.get();
    EXPECT_NE(surface->Describe().find("OpenGL ES 3"), std::string::npos) << surface->Describe();
    EXPECT_EQ(surface->Size(), kShotSize);
    SurfaceResult empty = CreateHeadlessSurface({0, 10});
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.error, SurfaceError::NoSurface);
    EXPECT_EQ(empty.message, "headless surface: size 0x10 is not a drawable size");
}

}  // namespace
}  // namespace engine
