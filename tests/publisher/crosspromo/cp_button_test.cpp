/*
 * Exercises a button that advertises games: it drops the list entries it cannot use, sorts the
 * rest by weight, plays the clip of one game and asks the device to open that game's store link on
 * a tap. Many tests build a list, make the button, drive it with focus changes and taps, and
 * compare the player, the device's record of links and the log. Others let the button load its
 * list from a file, where bad entries are dropped while reading. State carries over between the
 * rounds of a test, so loops reset the log, the resource cache or the device where a round depends
 * on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "engine/platform/device.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "tests/publisher/crosspromo/crosspromo_fixture.hpp"

namespace Kestavo::testing {
namespace {

using engine::LogLevel;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keeps the current order of the list, so a comparison of names checks the sorting too.
std::vector<std::string> NamesOf(const CPVideoList& list) {
    std::vector<std::string> names;
    for (const VideoAndUrl& entry : list.list) names.push_back(entry.name);
    return names;
}

// No list is passed in, so the button loads the one under the content folder. A dropped entry
// leaves a warning, so a log without warnings shows that each shipped entry was usable.
TEST_F(CrossPromoTest, ShippedVideoListLoadsCleanlyPlaysAGameAndATapOpensItsStorePage) {
    resources().AddRoot(SourceDir() / "content");
    MakeButton();
    ASSERT_TRUE(cp->_videoList);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0)
        << ::testing::PrintToString(log.Texts(LogLevel::Warning));
    EXPECT_EQ(log.Count(LogLevel::Error), 0)
        << ::testing::PrintToString(log.Texts(LogLevel::Error));
    const CPVideoList& list = *cp->_videoList;
    // Keeps the loop below from passing just because there is nothing to check.
    ASSERT_GE(list.count(), 3);
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list[i].name);
        EXPECT_FALSE(list[i].videoClip.empty());
        EXPECT_EQ(engine::WhyUrlCannotBeOpened(list[i].url()), "");
        EXPECT_GT(list[i].weight, 0);
        // Creation sorts the heaviest first, so from one entry to the next the weight may stay
        // equal or fall, but not rise.
        if (i > 0) {
            EXPECT_GE(list[i - 1].weight, list[i].weight);
        }
    }
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->clip, OnScreen().videoClip);
    Tap();
    EXPECT_THAT(device->OpenedUrls(), ElementsAre(OnScreen().url()));
}

// Statistics over a seeded run: the counts are the same on every machine, and the tolerance
// is over five standard deviations, so another seed would pass as well.
TEST_F(CrossPromoTest, EachRegainedFocusPicksAGameInProportionToItsWeight) {
    struct Case {
        std::vector<VideoAndUrl> games;
        std::map<std::string, double> expectedShare;
    };
    // The expected share is the weight over the total: Heavy gets 3 / (1 + 3) = 0.75. In the
    // second case the zero weights stand between the others and must take nothing from their
    // shares.
    const std::vector<Case> cases = {
        {{Game("Light", 1), Game("Heavy", 3)}, {{"Heavy", 0.75}, {"Light", 0.25}}},
        {{Game("Zero", 0), Game("A", 1), Game("Nil", 0), Game("B", 1)},
         {{"Zero", 0}, {"A", 0.5}, {"Nil", 0}, {"B", 0.5}}},
        {{Game("A", 1), Game("B", 2), Game("C", 1)}, {{"A", 0.25}, {"B", 0.5}, {"C", 0.25}}},
    };
    constexpr int kPicks = 20000;
    for (const Case& c : cases) {
        MakeButton(ListOf(c.games));
        std::map<std::string, int> picks;
        for (int i = 0; i < kPicks; ++i) {
            RegainFocus();
            ++picks[OnScreen().name];
            // An ASSERT ends the test at the first mismatch, where an EXPECT could report up to
            // 20000 of them per case.
            ASSERT_EQ(player->clip, OnScreen().videoClip);
        }
        // Goes through the expected games and not through the picks, so a game that was never
        // picked is checked as well; picks[name] then reads 0.
        for (const auto& [name, share] : c.expectedShare) {
            SCOPED_TRACE(name);
            if (share == 0) {
                EXPECT_EQ(picks[name], 0);
            } else {
                // For a share of 0.5 the standard deviation is sqrt(0.5 * 0.5 / 20000), about
                // 0.0035, so 0.02 is about 5.7 of them. A share of 0.25 varies less, which leaves
                // still more room.
                EXPECT_NEAR(picks[name] / double(kPicks), share, 0.02);
            }
        }
    }
}

// The rows follow one rule: going down the list, each entry passed takes its weight off r, and the
// first entry whose weight is greater than what is left is the pick. With weights 3 and 1, r =
// 3.999 leaves 0.999 after the first entry; that is below 1, so index 1 is picked.
TEST(PickByWeightTest, LandsInTheEntryWhoseWeightCoversWhatIsLeftOfR) {
    struct Case {
        std::vector<float> weights;
        float r;
        int previous;
        int expected;
    };
    // Where a real pick is expected, `previous` holds the other index, so a fallback to the
    // previous pick cannot pass for it. The weights 3 and 1 with r = 4 come with both values of
    // `previous`, to show that the fallback returns it unchanged.
    const std::vector<Case> cases = {
        {{3, 1}, 0, 1, 0},      {{3, 1}, 2.999f, 1, 0},
        {{3, 1}, 3, 0, 1},                          // the boundary belongs to the next entry
        {{3, 1}, 3.999f, 0, 1}, {{3, 1}, 4, 0, 0},  // r equal to the total: nothing is picked
        {{3, 1}, 4, 1, 1},      {{0, 2}, 0, 0, 1},  // weight 0 is never picked, not even at r = 0
        {{2, 0}, 2, 0, 0},      {{0, 0}, 0, 1, 1},  // all zero: the previous pick stays
        {{}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.weights) << " r " << c.r);
        std::vector<VideoAndUrl> list;
        for (float w : c.weights) list.push_back(Game("G" + std::to_string(list.size()), w));
        EXPECT_EQ(PickByWeight(list, c.r, c.previous), c.expected);
    }
}

TEST_F(CrossPromoTest, AllWeightsZeroReplaysTheGameAlreadyOnScreen) {
    auto list = ListOf({Game("A", 0), Game("B", 0)});
    MakeButton(list);
    EXPECT_EQ(cp->MediaIndex(), 0);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->clip, "clip/A");

    (*list)[1].weight = 1;
    // The button works on the very list the test holds, so the new weight counts at the next pick,
    // and B now carries the whole total of 1.
    RegainFocus();
    ASSERT_EQ(OnScreen().name, "B");
    (*list)[1].weight = 0;
    // With all weights at 0 again the pick stays on B and does not fall back to the first entry.
    // The clip is still started anew at each return, which the play count shows.
    for (int i = 0; i < 5; ++i) {
        const int playsBefore = player->PlayCount();
        RegainFocus();
        EXPECT_EQ(OnScreen().name, "B");
        EXPECT_EQ(player->clip, "clip/B");
        EXPECT_EQ(player->PlayCount(), playsBefore + 1);
    }
}

// Removal warnings come in the reverse of the list's order: Broken stands last and is reported
// first, then the entry that lacks this platform's link, then NoVideo. Kept entries of equal
// weight stay in list order, so Light, the single-platform game and Light2, all of weight 1,
// follow one another as written.
TEST_F(CrossPromoTest, CreationDropsUnusableEntriesFromTheLastAndOrdersTheRestHeaviestFirst) {
    const std::string noUrl = " because it does not contain store url or video";
    struct Case {
        std::string platform;
        std::vector<std::string> kept;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"android",
         {"Heavy", "Heavy2", "Mid", "Light", "AndroidOnly", "Light2"},
         {"Removing Broken because its weight nan is not a number from 0 to 1000000",
          "Removing IosOnly" + noUrl, "Removing NoVideo" + noUrl}},
        {"ios",
         {"Heavy", "Heavy2", "Mid", "Light", "IosOnly", "Light2"},
         {"Removing Broken because its weight nan is not a number from 0 to 1000000",
          "Removing AndroidOnly" + noUrl, "Removing NoVideo" + noUrl}},
        // Desktops use the Android link.
        {"unknown",
         {"Heavy", "Heavy2", "Mid", "Light", "AndroidOnly", "Light2"},
         {"Removing Broken because its weight nan is not a number from 0 to 1000000",
          "Removing IosOnly" + noUrl, "Removing NoVideo" + noUrl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // Has to be set before the button is made, because creation judges an entry by the link
        // for the current platform.
        device->platformName = c.platform;
        log.Clear();
        // Built anew in each round, because creation removes and sorts entries in this same list.
        // NoVideo weighs 5, more than any kept game, so a high weight does not make up for an
        // empty clip. Broken has a NaN weight, which compares false with every number and so has
        // no place in an order by weight.
        auto list = ListOf({
            Game("Light", 1),
            VideoAndUrl("NoVideo", "", 5, "https://store.example.com/ios/n",
                        "https://store.example.com/android/n"),
            Game("Heavy", 3),
            VideoAndUrl("AndroidOnly", "clip/a", 1, "", "https://store.example.com/android/a"),
            Game("Mid", 2),
            VideoAndUrl("IosOnly", "clip/i", 1, "https://store.example.com/ios/i", ""),
            Game("Heavy2", 3),
            Game("Light2", 1),
            Game("Broken", std::numeric_limits<float>::quiet_NaN()),
        });
        MakeButton(list);
        EXPECT_THAT(NamesOf(*list), ElementsAreArray(c.kept));
        EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAreArray(c.warnings));
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
}

// Long enough that an unstable sort would reorder entries of equal weight.
TEST_F(CrossPromoTest, EntriesOfEqualWeightKeepTheAssetsOrder) {
    std::vector<VideoAndUrl> games;
    std::vector<std::string> expected[3];
    for (int i = 0; i < 60; ++i) {
        // 7 leaves a remainder of 1 when divided by 3, so the weights run 0, 1, 2, 0, 1, 2 and so
        // on. Each value gets 20 entries, and no two equal weights stand side by side.
        const int weight = (i * 7) % 3;
        games.push_back(Game("G" + std::to_string(i), float(weight)));
        // Group 0 collects weight 2 and group 2 collects weight 0, so joining the groups by index
        // gives the heaviest first. Games of weight 0 are expected in the list too: a zero weight
        // is valid and does not get an entry dropped.
        expected[2 - weight].push_back("G" + std::to_string(i));
    }
    auto list = ListOf(games);
    MakeButton(list);
    std::vector<std::string> heaviestFirst;
    for (const auto& group : expected)
        heaviestFirst.insert(heaviestFirst.end(), group.begin(), group.end());
    EXPECT_THAT(NamesOf(*list), ElementsAreArray(heaviestFirst));
}

TEST_F(CrossPromoTest, NoUsableEntryRemovesTheWholeButtonWithAnError) {
    struct Case {
        std::string what;
        std::shared_ptr<CPVideoList> list;
        std::string videoListFile;  // written as VideoList.json when not empty
    };
    // A null list makes the button look for the VideoList asset. The last three cases therefore
    // cover a missing file, a file with no entries, and a file whose one entry has text for its
    // weight.
    const std::vector<Case> cases = {
        {"an empty list", ListOf({}), ""},
        {"only unusable entries",
         ListOf({VideoAndUrl("NoVideo", "", 1, "https://a.example", "https://b.example"),
                 VideoAndUrl("NoUrl", "clip/x", 1, "", "")}),
         ""},
        {"no VideoList asset", nullptr, ""},
        {"an empty VideoList asset", nullptr, R"({"type": "CPVideoList", "fields": {"list": []}})"},
        {"a broken VideoList asset", nullptr,
         R"({"type": "CPVideoList", "fields": {"list": [{"name": "A", "weight": "heavy"}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file and the cached copy from an earlier round go first; otherwise the case without
        // an asset would depend on what ran before it.
        std::filesystem::remove(temp.Path() / "VideoList.json");
        if (!c.videoListFile.empty()) temp.Write("VideoList.json", c.videoListFile);
        resources().ClearCache();
        log.Clear();
        MakeButton(c.list);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "No CP video and url found!"));
        EXPECT_FALSE(player->IsPlaying());
        // The button's object is looked for after one more step. Only that object may go: the
        // canvas it hung on has to remain, with no child left.
        e.Step(kFrame);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->ChildCount(), 0);
        EXPECT_EQ(e.FindObject("/Canvas/CrossPromo"), nullptr);
    }
}

TEST_F(CrossPromoTest, ThePreviewPlaysWhileEnabledAndFocusedAndEachReturnPicksAgain) {
    MakeButton(ListOf({Game("A"), Game("B")}));
    struct Step {
        const char* what;
        std::function<void()> act;
        bool playing;
        int plays;
    };
    engine::SceneObject& object = cp->Object();
    // The rows build on one another, so their order matters. The play count rises only where
    // playing begins: 1 at creation, then 2, 3 and 4 when focus returns, the component is enabled
    // and the object is shown. Focus that returns while the button is disabled adds nothing.
    const std::vector<Step> steps = {
        {"created", [] {}, true, 1},
        {"focus lost", [&] { e.SendFocus(false); }, false, 1},
        {"focus back", [&] { e.SendFocus(true); }, true, 2},
        {"disabled", [&] { cp->SetEnabled(false); }, false, 2},
        {"focus back while disabled", [&] { RegainFocus(); }, false, 2},
        {"enabled", [&] { cp->SetEnabled(true); }, true, 3},
        {"object hidden", [&] { object.SetActive(false); }, false, 3},
        {"object shown", [&] { object.SetActive(true); }, true, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        e.Step(kFrame);
        EXPECT_EQ(player->IsPlaying(), step.playing);
        EXPECT_EQ(player->PlayCount(), step.plays);
        EXPECT_EQ(player->clip, OnScreen().videoClip);
    }
}

TEST_F(CrossPromoTest, ATapOpensTheStoreLinkOfThePlatformForTheGameOnScreen) {
    for (const std::string platform : {"android", "ios", "unknown"}) {
        SCOPED_TRACE(platform);
        // A new device starts with an empty record of links, so the expected list has to cover
        // just the taps made on this platform.
        UseNewDevice(platform);
        MakeButton(ListOf({Game("A"), Game("B"), Game("C")}));
        std::vector<std::string> expected;
        // The expected link is noted before focus returns, since that may put another game on
        // screen. The "unknown" platform shares the Android link.
        for (int i = 0; i < 6; ++i) {
            Tap();
            expected.push_back(platform == "ios"
                                   ? "https://store.example.com/ios/" + OnScreen().name
                                   : "https://store.example.com/android/" + OnScreen().name);
            RegainFocus();
        }
        EXPECT_THAT(device->RequestedUrls(), ElementsAreArray(expected));
    }
}

TEST_F(CrossPromoTest, StoreLinksThatCouldHarmTheDeviceAreRefusedByTheOpener) {
    for (const std::string url :
         {"javascript:alert(1)", "file:///etc/passwd", "-a/tmp/x",
          "https://store.example.com/android/x\n--evil", "itms-apps://app/1"}) {
        SCOPED_TRACE(url);
        log.Clear();
        // Both links are the same, so the case does not depend on the platform. A list built in
        // code keeps such an entry; the button passes the link on unchanged, and the device is
        // what turns it down.
        MakeButton(ListOf({VideoAndUrl("Evil", "clip/e", 1, url, url)}));
        Tap();
        // One device serves all rounds, so its record still holds the earlier requests and only
        // the last one belongs to this link. A refused link is recorded as requested but not as
        // opened.
        EXPECT_EQ(device->RequestedUrls().back(), url);
        EXPECT_THAT(device->OpenedUrls(), IsEmpty());
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_THAT(log.Texts(LogLevel::Warning)[0], HasSubstr("OpenUrl refused"));
    }
}

TEST_F(CrossPromoTest, ASceneCanNameTheListAndThePlayerOfItsButton) {
    temp.Write("promo/Other.json", R"({"type": "CPVideoList", "fields": {"list": [
        {"name": "Other", "videoClip": "clip/Other", "iosUrl": "https://store.example.com/ios/o",
         "androidUrl": "https://store.example.com/android/o"}]}})");
    // The button here has no player on its own object: _vp gives the path of another object that
    // carries one, and _videoList names an asset without its .json ending.
    const auto scene = [&](const std::string& listName) {
        return R"({"objects": [
          {"name": "Screen", "components": [{"type": "VideoPlayer"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "CrossPromo", "components": [
              {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
              {"type": "CPButton", "fields": {"_vp": "/Screen", "_videoList": ")" +
               listName + R"("}}]}]}]})";
    };
    const auto named = temp.Write("named.json", scene("promo/Other"));
    ASSERT_TRUE(engine::LoadSceneFile(named, e.ActiveScene()));
    auto* screen = e.FindObject("/Screen")->GetComponent<engine::VideoPlayer>();
    auto* loaded = e.FindObject("/Canvas/CrossPromo")->GetComponent<CPButton>();
    EXPECT_THAT(NamesOf(*loaded->_videoList), ElementsAre("Other"));
    EXPECT_EQ(loaded->_vp.Get(), screen);
    EXPECT_EQ(screen->clip, "clip/Other");
    EXPECT_TRUE(screen->IsPlaying());

    // A list that the scene names but that does not exist makes the load fail, whereas a missing
    // default VideoList only removes the button. In the error, objects[1] is Canvas, children[0]
    // is CrossPromo, and components[3] is the CPButton after RectTransform, Image and Button.
    const auto missing = temp.Write("missing.json", scene("promo/Missing"));
    std::string error;
    EXPECT_FALSE(engine::LoadSceneFile(missing, e.ActiveScene(), &error));
    EXPECT_THAT(error,
                HasSubstr("missing.json: objects[1].children[0].components[3].fields._videoList"));
}

// The HUD's button as a scene file holds it, loading the "VideoList" asset itself.
std::string ButtonScene() {
    // CPButton is given no fields, so it falls back to the player on its own object and to the
    // default list.
    return R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "CrossPromo", "components": [
          {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
          {"type": "VideoPlayer"}, {"type": "CPButton"}]}]}]})";
}

// One bad entry in the asset costs that entry alone: the button keeps the good games, plays
// one and opens its store page, and the warnings name each dropped entry by index and field.
TEST_F(CrossPromoTest, ABadEntryAmongGoodOnesCostsOnlyItself) {
    // The faults stand at indexes 1 to 4: a misspelt key, a missing name, a weight below 0 and a
    // link with an ftp scheme. Good2 uses each phone's own store scheme, so its link can be opened
    // on both platforms of the loop.
    const auto list = temp.Write("VideoList.json", R"({"type": "CPVideoList", "fields": {"list": [
        {"name": "Good1", "videoClip": "clip/1", "weight": 1,
         "iosUrl": "https://store.example.com/ios/1", "androidUrl": "https://store.example.com/android/1"},
        {"name": "Typo", "videoClip": "clip/t", "androidURL": "https://store.example.com/android/t"},
        {"videoClip": "clip/nameless", "androidUrl": "https://store.example.com/android/n"},
        {"name": "Negative", "videoClip": "clip/n", "weight": -2,
         "androidUrl": "https://store.example.com/android/n"},
        {"name": "Ftp", "videoClip": "clip/f", "androidUrl": "ftp://store.example.com/f"},
        {"name": "Good2", "videoClip": "clip/2", "weight": 3,
         "iosUrl": "itms-apps://store.example.com/app/2", "androidUrl": "market://details?id=2"}]}})");
    // The warnings name the file by its canonical path, which differs from the path written here
    // when the temporary folder is reached through a symbolic link.
    const std::string file = std::filesystem::canonical(list).string();
    const auto scene = temp.Write("hud.json", ButtonScene());
    for (const std::string platform : {"android", "ios"}) {
        SCOPED_TRACE(platform);
        UseNewDevice(platform);
        // The second platform has to read the file again: a list cached from the first round would
        // bring none of the warnings that reading produces.
        resources().ClearCache();
        log.Clear();
        ASSERT_TRUE(engine::LoadSceneFile(scene, e.ActiveScene()));
        engine::SceneObject* object = e.FindObject("/Canvas/CrossPromo");
        ASSERT_NE(object, nullptr);
        // OnScreen and Tap are used below on the button this scene brought in, so the fixture's
        // members are pointed at its components.
        cp = object->GetComponent<CPButton>();
        button = object->GetComponent<engine::Button>();
        player = object->GetComponent<engine::VideoPlayer>();

        EXPECT_THAT(NamesOf(*cp->_videoList), ElementsAre("Good2", "Good1"));
        const std::string dropped = "; the entry is dropped";
        // Reading goes through the file from the front, so these warnings come in ascending order,
        // unlike the removal warnings of a list built in code. The indexes are positions in the
        // file, before any dropping or sorting.
        EXPECT_THAT(
            log.Texts(LogLevel::Warning),
            ElementsAre(file +
                            ": fields.list[1].androidURL: entry \"Typo\": unknown key (name, "
                            "videoClip, weight, iosUrl, androidUrl)" +
                            dropped,
                        HasSubstr(file + ": fields.list[2].name: an entry needs a non-empty"),
                        file +
                            ": fields.list[3].weight: entry \"Negative\": must be from 0 to "
                            "1000000, got number -2" +
                            dropped,
                        HasSubstr(file + ": fields.list[4].androidUrl: entry \"Ftp\"")));
        EXPECT_FALSE(log.Contains(LogLevel::Error, "No CP video and url found!"));
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->clip, OnScreen().videoClip);
        Tap();
        EXPECT_THAT(device->OpenedUrls(), ElementsAre(OnScreen().url()));
        // The next round loads the same scene into the same engine. If this canvas stayed, two
        // objects would share the path /Canvas/CrossPromo and the lookup could return the old one.
        Destroy(e.FindObject("/Canvas"));
        e.Step(kFrame);
    }
}

// Each phone opens its own store scheme; a link of the other phone's scheme stays in the list
// (the asset serves both) but is not opened here, and the log says why.
TEST_F(CrossPromoTest, ATapOpensStoreLinksOfThisPlatformsSchemeOnly) {
    // The iOS link comes before the Android link in the constructor. This game gives each phone
    // its own scheme; the next one has the two swapped.
    const VideoAndUrl native("Native", "clip/n", 1, "itms-apps://store.example.com/app/id1",
                             "market://details?id=n");
    const VideoAndUrl crossed("Crossed", "clip/c", 1, "market://details?id=c",
                              "itms-apps://store.example.com/app/id2");
    struct Case {
        std::string platform;
        VideoAndUrl game;
        bool opened;
        std::string why;
    };
    // In the last row the platform is neither phone, so it takes the Android link, yet it is
    // refused: the market scheme is accepted on android alone.
    const std::vector<Case> cases = {
        {"android", native, true, ""},
        {"ios", native, true, ""},
        {"android", crossed, false, "'itms-apps' is the store scheme of ios"},
        {"ios", crossed, false, "'market' is the store scheme of android"},
        {"unknown", native, false, "'market' is the store scheme of android"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform + " " + c.game.name);
        UseNewDevice(c.platform);
        log.Clear();
        MakeButton(ListOf({c.game}));
        EXPECT_EQ(cp->_videoList->count(), 1);
        EXPECT_TRUE(player->IsPlaying());
        Tap();
        // The request is recorded whether or not the link is opened, so the refusal shows only in
        // OpenedUrls and in the log.
        EXPECT_THAT(device->RequestedUrls(), ElementsAre(c.game.url()));
        EXPECT_EQ(device->OpenedUrls().size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        } else {
            EXPECT_THAT(log.Texts(LogLevel::Warning),
                        ElementsAre(AllOf(HasSubstr("OpenUrl refused"), HasSubstr(c.why))));
        }
    }
}

// A list far beyond any publisher's catalogue is not read at all: the error names the file and
// the cap, and the button removes itself as for any list it cannot use.
TEST_F(CrossPromoTest, AVideoListOverItsCapIsNotReadAndTheButtonGoes) {
    std::string list = R"({"type": "CPVideoList", "fields": {"list": [
        {"name": "A", "videoClip": "clip/a", "androidUrl": "https://store.example.com/android/a"}]}})";
    // Spaces after the closing brace are valid JSON, so the padded text would still parse. Its
    // size, one byte over the cap, is the one reason left to turn it down.
    list.resize(engine::json_document::kDataAssetFileCap.bytes + 1, ' ');
    const auto file = temp.Write("VideoList.json", list);
    MakeButton();
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre(std::filesystem::canonical(file).string() +
                                ": the file is larger than 1 MiB, the cap for a data asset; it "
                                "is not read",
                            "No CP video and url found!"));
    e.Step(kFrame);
    EXPECT_EQ(e.FindObject("/Canvas/CrossPromo"), nullptr);

    // Cuts off one space, which puts the file exactly at the cap, a size that is still accepted.
    // The cache is cleared below so that the changed file is read.
    list.resize(engine::json_document::kDataAssetFileCap.bytes);
    temp.Write("VideoList.json", list);
    resources().ClearCache();
    MakeButton();
    EXPECT_THAT(NamesOf(*cp->_videoList), ElementsAre("A"));
}

// A name is shown in the removal warning with its control characters escaped.
TEST_F(CrossPromoTest, TheRemovalWarningEscapesTheName) {
    // In this literal \x1b and \xff are single bytes; the expected text is a raw string, so there
    // each is four visible characters, starting with a backslash. The printable "[2J" between them
    // stays as it is. Good is there so that the list does not end up empty.
    MakeButton(ListOf({Game("Good"), VideoAndUrl("Bad\x1b[2J\xff", "", 1, "", "")}));
    EXPECT_THAT(
        log.Texts(LogLevel::Warning),
        ElementsAre(R"(Removing Bad\x1b[2J\xff because it does not contain store url or video)"));
}

}  // namespace
}  // namespace Kestavo::testing
