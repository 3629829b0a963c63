// The shipped cross-promotion button: where the HUD puts it on phone screens of three sizes,
// what a press on it opens, how its preview clip plays, and the clips the content ships.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/video/video_clip.hpp"
#include "engine/video/video_library.hpp"
#include "engine/video/video_player.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "publisher/crosspromo/cp_button.hpp"
#include "tests/game/shipped/shipped_game.hpp"

namespace shipped_test {
namespace {

using engine::UiRect;
using engine::Vec2;

constexpr const char* kFrame = "/Canvas/Cross Promo";
constexpr const char* kPreview = "/Canvas/Cross Promo/Preview";
// What the button must never cover, shown or not.
const std::vector<std::string> kOthers = {
    "/Canvas/Level Text",   "/Canvas/Baby Set",    "/Canvas/Gold Set",     "/Canvas/Option Button",
    "/Canvas/Fever Button", "/Canvas/Next Button", "/Canvas/Option Holder"};
// The preview plays at the clips' 10 frames a second: a new frame every sixth game frame.
constexpr int kGameFramesPerClipFrame = 6;

// The comparisons are strict, so rectangles that only share an edge do not overlap: spans of 0 to
// 100 and 100 to 200 fail 100 < 100.
bool Overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The parameter is the screen size, handed to the game before SetUp boots it, so the HUD is laid
// out for that screen from the start. The raw pointers are borrowed from objects game_ owns and
// are valid only after SetUp.
class ShippedCrossPromo : public ::testing::TestWithParam<Vec2> {
  protected:
    ShippedCrossPromo() : game_(Launch{.screen = GetParam()}) {}

    void SetUp() override {
        game_.Boot();
        preview_ = game_.Object(kPreview);
        ASSERT_NE(preview_, nullptr) << "no " << kPreview << " in the HUD";
        cp_ = preview_->GetComponent<Kestavo::CPButton>();
        player_ = preview_->GetComponent<engine::VideoPlayer>();
        ASSERT_NE(cp_, nullptr);
        ASSERT_NE(player_, nullptr);
        // The tests read the opened links back from the fake device, so set-up fails here if
        // another kind of device is in place.
        device_ = dynamic_cast<engine::FakeDevice*>(&engine::Device::Get());
        ASSERT_NE(device_, nullptr);
    }

    Vec2 Screen() { return game_.GetEngine().GetService<engine::Input>().ScreenSize(); }
    // In canvas units, not pixels; the layout checks compare rectangles in these units, and
    // CanvasToScreen turns them into screen positions.
    Vec2 CanvasSize() {
        return game_.Object("/Canvas")->GetComponent<engine::Canvas>()->Size(Screen());
    }
    // A missing object records a failure but does not end the test: the default rectangle comes
    // back and the remaining paths are still checked.
    UiRect Rect(const std::string& path) {
        engine::SceneObject* o = game_.Object(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<engine::RectTransform>()->RectInCanvas(CanvasSize()) : UiRect{};
    }
    // Looks the entry up through MediaIndex on each call, so after a new pick it gives the new
    // game; copy out what must outlive a pick.
    const Kestavo::VideoAndUrl& OnScreen() { return (*cp_->_videoList)[cp_->MediaIndex()]; }
    void Frames(int n) { game_.Game().Runner().RunFrames(n); }

    ShippedGame game_;
    engine::SceneObject* preview_ = nullptr;
    Kestavo::CPButton* cp_ = nullptr;
    engine::VideoPlayer* player_ = nullptr;
    engine::FakeDevice* device_ = nullptr;
};

TEST_P(ShippedCrossPromo, TheButtonLiesWhollyInTheUpperHalfClearOfTheOtherElements) {
    const Vec2 canvas = CanvasSize();
    for (const char* path : {kFrame, kPreview}) {
        SCOPED_TRACE(path);
        const UiRect r = Rect(path);
        EXPECT_GE(r.min.x, 0);
        EXPECT_LE(r.max.x, canvas.x);
        EXPECT_LE(r.max.y, canvas.y);
        // Canvas y grows upwards, so min.y is the bottom edge: on a canvas 1920 units high it must
        // be at 960 or more.
        EXPECT_GE(r.min.y, canvas.y / 2) << "the lower half is where a touch starts the run";
        for (const std::string& other : kOthers)
            EXPECT_FALSE(Overlap(r, Rect(other))) << "covers " << other;
    }
    ASSERT_TRUE(cp_->_videoList);
    EXPECT_EQ(cp_->_videoList->count(), 3);
    EXPECT_TRUE(player_->loop);
    EXPECT_TRUE(player_->IsPlaying());
    // The clip playing and the list entry a press would open must belong to the same game.
    EXPECT_EQ(player_->clip, OnScreen().videoClip);
}

TEST_P(ShippedCrossPromo, APressOpensTheStoreLinkOfTheGameOnScreenAndStartsNoRun) {
    // Copied before the press, so the opened link is compared with the game that was showing at
    // that moment.
    const std::string url = OnScreen().url();
    EXPECT_THAT(url, ::testing::StartsWith("https://store.example.com/"));
    ASSERT_TRUE(game_.GetEngine().GetService<engine::UiEvents>().ClickButton(kPreview));
    // Half a second at 60 frames a second, enough for a run wrongly started by the press to show
    // in the title screen check below.
    Frames(30);
    // ElementsAre with a single value also demands that the link was opened exactly once.
    EXPECT_THAT(device_->OpenedUrls(), ::testing::ElementsAre(url));
    ASSERT_NE(TutorialManager::instance.Get(), nullptr);
    EXPECT_TRUE(TutorialManager::instance->IsActiveAndEnabled()) << "the title screen still waits";
}

INSTANTIATE_TEST_SUITE_P(Screens, ShippedCrossPromo,
                         ::testing::Values(Vec2(1080, 1920), Vec2(540, 960), Vec2(1170, 2532)),
                         [](const auto& info) {
                             // The cast to int keeps the decimal point of a float out of the name,
                             // since GoogleTest accepts only letters, digits and underscores: 1080
                             // by 1920 becomes 1080x1920.
                             return std::to_string(int(info.param.x)) + "x" +
                                    std::to_string(int(info.param.y));
                         });

// A suite of its own with the same fixture, so that these tests can be instantiated with a
// different set of screens from the layout tests.
class ShippedPreview : public ShippedCrossPromo {};

// Frames counted from the moment the preview starts: the clip's frame k shows from game frame
// 6k on, round the clip's 35 frames and on; on focus loss or when hidden nothing plays, and on
// the way back a game is picked again and its clip starts over.
TEST_P(ShippedPreview, TheClipAdvancesFrameByFrameWhileShownAndStopsWhenHiddenOrUnfocused) {
    // Must be called before any frame runs after the clip starts, because n = 0 stands for the
    // starting frame. A failed ASSERT leaves only the lambda, and the test goes on with its next
    // step.
    const auto playsFromTheStart = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(player_->IsPlaying());
        ASSERT_NE(player_->Frames(), nullptr);
        EXPECT_EQ(player_->clip, OnScreen().videoClip);
        const int count = player_->Frames()->FrameCount();
        // Starting from 0, the first picture counts as a change as long as its serial is not 0;
        // the 49 later switches bring the total to 50.
        uint64_t serial = 0;
        int changes = 0;
        // 300 game frames are 50 clip frames, enough to pass the loop point of a 35-frame clip: n
        // = 209 gives frame 34, and n = 210 gives 35 % 35 = 0.
        for (int n = 0; n < 300; ++n) {
            ASSERT_EQ(player_->FrameIndex(), (n / kGameFramesPerClipFrame) % count) << n;
            const engine::FeedPicture picture = player_->CurrentPicture();
            ASSERT_NE(picture.image, nullptr);
            changes += picture.serial != serial;
            serial = picture.serial;
            Frames(1);
        }
        EXPECT_EQ(changes, 300 / kGameFramesPerClipFrame);
    };
    // The checks come before the first frame is run, so playback must already have stopped when
    // SendFocus or SetActive returns, and must stay stopped for a second.
    const auto standsStill = [&](const char* what) {
        SCOPED_TRACE(what);
        for (int n = 0; n < 60; ++n) {
            ASSERT_FALSE(player_->IsPlaying());
            ASSERT_EQ(player_->FrameIndex(), -1);
            ASSERT_EQ(player_->CurrentPicture().image, nullptr);
            Frames(1);
        }
    };
    engine::Engine& e = game_.GetEngine();
    e.SendFocus(false);
    standsStill("unfocused");
    // Read while playback is stopped, so each return can be shown to start the clip exactly once:
    // plus one for the focus, plus two after the hiding as well.
    const int plays = player_->PlayCount();
    e.SendFocus(true);
    EXPECT_EQ(player_->PlayCount(), plays + 1);
    playsFromTheStart("focused again");
    // Hides the parent, not the preview itself, so the player has to react to being inactive
    // through its hierarchy.
    game_.Object(kFrame)->SetActive(false);
    standsStill("hidden");
    game_.Object(kFrame)->SetActive(true);
    EXPECT_EQ(player_->PlayCount(), plays + 2);
    playsFromTheStart("shown again");
}

// The interface draws the frame on screen in the preview's rectangle, over the frame sprite.
TEST_P(ShippedPreview, TheInterfaceDrawsTheFrameOnScreenInThePreviewsRectangle) {
    engine::UiDrawListBuilder builder;
    std::vector<engine::UiQuad> quads;
    builder.Build(game_.GetEngine(), Screen(), nullptr, quads);
    const engine::FeedPicture picture = player_->CurrentPicture();
    ASSERT_NE(picture.image, nullptr);
    const engine::Canvas* canvas = game_.Object("/Canvas")->GetComponent<engine::Canvas>();
    const UiRect r = Rect(kPreview);
    // The quads are in screen coordinates, so both corners of the canvas rectangle are converted
    // before the comparison.
    const UiRect expected{canvas->CanvasToScreen(r.min, Screen()),
                          canvas->CanvasToScreen(r.max, Screen())};
    int pictures = 0;
    for (const engine::UiQuad& q : quads) {
        // Other kinds of quad are skipped; the count after the loop makes sure that exactly one
        // picture was drawn, since with none the checks below would not run at all.
        if (q.kind != engine::UiQuadKind::Picture) continue;
        ++pictures;
        EXPECT_EQ(q.picture, picture.image);
        EXPECT_EQ(q.pictureSerial, picture.serial);
        EXPECT_NEAR(q.rect.min.x, expected.min.x, 1e-3);
        EXPECT_NEAR(q.rect.min.y, expected.min.y, 1e-3);
        EXPECT_NEAR(q.rect.max.x, expected.max.x, 1e-3);
        EXPECT_NEAR(q.rect.max.y, expected.max.y, 1e-3);
    }
    EXPECT_EQ(pictures, 1);
}

// A constant name works only because there is one value; names must be unique, so a second screen
// size needs a name built from the parameter as above.
INSTANTIATE_TEST_SUITE_P(Screens, ShippedPreview, ::testing::Values(Vec2(1080, 1920)),
                         [](const auto&) { return std::string("1080x1920"); });

// The clips of the built content: three themes of the game, each 3 to 4 s, no larger than the
// button needs, 9:16 like the preview, all together within 300 KB, and each named by an entry
// of the list.
TEST(ShippedClips, AreThreeShortSmallClipsOfThePreviewsShape) {
    const std::filesystem::path videos = bot::BuiltContentDir() / "videos";
    size_t total = 0;
    std::set<std::string> names;
    // The iterator throws if the folder does not exist, which fails the test; a folder without
    // clips is caught by the count of names below.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(videos)) {
        if (entry.path().extension() != ".vclip") continue;
        SCOPED_TRACE(entry.path().string());
        engine::VideoClip clip;
        std::string error;
        ASSERT_TRUE(engine::LoadVideoClip(entry.path(), clip, error)) << error;
        total += std::filesystem::file_size(entry.path());
        EXPECT_GE(clip.Seconds(), 3.0);
        EXPECT_LE(clip.Seconds(), 4.0);
        EXPECT_LE(clip.width, 180);
        EXPECT_LE(clip.height, 320);
        // The cast forces a floating-point division: 180 by 320 gives 0.5625, and the tolerance
        // leaves room for sizes rounded to whole pixels.
        EXPECT_NEAR(float(clip.width) / clip.height, 9.0f / 16, 0.01f);
        // Brings the file into the form the list uses: the path below the videos folder, with
        // forward slashes and no extension, so a/b.vclip becomes a/b.
        std::filesystem::path name = entry.path().lexically_relative(videos);
        names.insert(name.replace_extension().generic_string());
    }
    EXPECT_LE(total, 300u * 1024) << total << " bytes";
    EXPECT_EQ(names.size(), 3u);

    ShippedGame game(Launch{});
    game.Boot();
    const auto* cp = game.Object(kPreview)->GetComponent<Kestavo::CPButton>();
    ASSERT_NE(cp, nullptr);
    std::set<std::string> listed;
    for (const Kestavo::VideoAndUrl& entry : cp->_videoList->list) listed.insert(entry.videoClip);
    // Equality of the sets works both ways: a clip no entry names fails, and so does an entry
    // without a file. A clip listed twice counts once here.
    EXPECT_EQ(listed, names);
    const engine::Vec2 size = game.Object(kPreview)
                                  ->GetComponent<engine::RectTransform>()
                                  ->RectInCanvas({1080, 1920})
                                  .Size();
    EXPECT_NEAR(size.x / size.y, 9.0f / 16, 0.01f) << "the preview's shape is the clips'";
}

}  // namespace
}  // namespace shipped_test
