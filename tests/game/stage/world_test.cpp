// The world around the layouts: background buildings by finished statues, the per-stage
// background depth behind the remote flag, the level-one end-line marker, stage names and
// road objects that return to their start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/bg_manager.hpp"
#include "game/stage/bg_position_setter.hpp"
#include "game/stage/level_one_end_line.hpp"
#include "game/stage/remote_setter.hpp"
#include "game/stage/reset_obj.hpp"
#include "game/stage/stage_name_set.hpp"
#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---- background buildings ---------------------------------------------------------------

constexpr int kBuildings = 4;

// Gold buildings start hidden, Back placeholders shown, as the scene has them.
void AddBuildings(Maker& make) {
    // Two sets of equal size are built and differ only in their type and in how the children
    // start: Gold ones off and Back ones on. A finished statue has to turn both around at the same
    // index.
    for (auto [name, type] :
         {std::pair{"Gold", BGManager::Type::Gold}, std::pair{"Back", BGManager::Type::Back}}) {
        engine::SceneObject* set = make.Object(name);
        set->AddComponent<BGManager>()->myType = type;
        for (int i = 0; i < kBuildings; ++i) {
            make.Object("Building " + std::to_string(i), set)
                ->SetActive(type == BGManager::Type::Back);
        }
    }
}

// Reads each child's own switch in child order, so position i of the result stands for building i.
std::vector<bool> Shown(engine::SceneObject& set) {
    std::vector<bool> shown;
    for (engine::SceneObject* building : set.Children()) shown.push_back(building->ActiveSelf());
    return shown;
}

// A Back placeholder stands exactly where no gold building is shown, so one expected list serves
// both sets when inverted.
std::vector<bool> Not(std::vector<bool> v) {
    for (size_t i = 0; i < v.size(); ++i) v[i] = !v[i];
    return v;
}

struct BuildingCase {
    int fullStatue;
    int statueNum;  // -1: no key
    std::vector<bool> gold;
    bool warns;
};
void PrintTo(const BuildingCase& c, std::ostream* out) {
    *out << "FullStatue " << c.fullStatue << ", StatueNum " << c.statueNum;
}

class BuildingTest : public StageTest, public ::testing::WithParamInterface<BuildingCase> {};

TEST_P(BuildingTest, GoldBuildingsShowAndBackPlaceholdersHideOnePerFinishedStatue) {
    const BuildingCase& c = GetParam();
    Store().SetInt("FullStatue", c.fullStatue);
    if (c.statueNum >= 0) Store().SetInt("StatueNum", c.statueNum);
    StageSceneOptions options;
    options.extra = [this](Maker& make) { AddBuildings(make); };
    Launch(options);
    Frames(1);
    EXPECT_THAT(Shown(Find("Gold")), ElementsAreArray(c.gold));
    EXPECT_THAT(Shown(Find("Back")), ElementsAreArray(Not(c.gold)));
    // Gold and Back each read the stored count and each warn about it, hence two warnings for one
    // bad value.
    EXPECT_EQ(log_.Count(engine::LogLevel::Warning), c.warns ? 2 : 0);
}

// With FullStatue 0 the count decides: 2 shows the first two buildings, and no key shows none.
// With FullStatue 1 the whole set is shown whatever the count is, even 0. A count of 9 exceeds the
// four buildings, so all four are shown and the excess is warned about.
INSTANTIATE_TEST_SUITE_P(Stage, BuildingTest,
                         ::testing::Values(BuildingCase{0, -1, {false, false, false, false}, false},
                                           BuildingCase{0, 2, {true, true, false, false}, false},
                                           BuildingCase{1, 2, {true, true, true, true}, false},
                                           BuildingCase{1, 0, {true, true, true, true}, false},
                                           BuildingCase{0, 9, {true, true, true, true}, true}));

TEST_F(StageTest, BuildingsFollowTheStatuesAtTheNextStageButNotAtARetry) {
    Store().SetInt("StatueNum", 1);
    StageSceneOptions options;
    options.extra = [this](Maker& make) { AddBuildings(make); };
    Launch(options);
    Frames(1);
    // The count changes from 1 to 3 while the scene is running. The reset must leave one gold
    // building showing, because the sets read the count again at the next stage and not at a
    // retry.
    Store().SetInt("StatueNum", 3);  // as the end of a stage saves it

    hub().ResetStage();
    EXPECT_THAT(Shown(Find("Gold")), ElementsAre(true, false, false, false));
    Frames(kGuardFrames + 1);

    ClearStage();
    EXPECT_THAT(Shown(Find("Gold")), ElementsAre(true, true, true, false));
    EXPECT_THAT(Shown(Find("Back")), ElementsAre(false, false, false, true));
}

TEST_F(StageTest, ABuildingSetOfUnknownTypeIsReportedAndLeftAlone) {
    Store().SetInt("StatueNum", 2);
    StageSceneOptions options;
    options.extra = [this](Maker& make) {
        AddBuildings(make);
        // The cast makes a value outside the two named types. With StatueNum at 2 a working Gold
        // set would show two buildings, so four hidden ones prove that this set was left alone.
        make.FindObject("Gold")->GetComponent<BGManager>()->myType =
            static_cast<BGManager::Type>(2);
    };
    Launch(options);
    Frames(1);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "BGManager on /Gold: myType is 2; expected 0 (Back) or 1 (Gold), "
                              "so its buildings are never switched"));
    EXPECT_THAT(Shown(Find("Gold")), ElementsAre(false, false, false, false));
}

// ---- background depth and the remote flag ----------------------------------------------

class DepthTest : public StageTest {
  protected:
    void LaunchWithDepths(std::vector<float> depths) {
        StageSceneOptions options;
        options.extra = [this, depths](Maker& make) {
            engine::SceneObject* background = make.Object("Background");
            // A start position with no zero in it makes a move visible on each axis: taking a
            // depth sets x and y to 0 as well.
            background->SetPosition({5, 1, 2});
            background->AddComponent<BGPositionSetter>()->posZ = depths;
        };
        Launch(options);
    }
    // One depth per layout index, each different: index 0 holds 10, index 3 holds 40. The
    // resulting position therefore tells which index was used.
    static std::vector<float> Depths() {
        std::vector<float> depths(BGPositionSetter::kOffsetCount);
        for (size_t k = 0; k < depths.size(); ++k) depths[k] = 10.0f * static_cast<float>(k + 1);
        return depths;
    }
    engine::Vec3 Position() { return Find("Background").Position(); }
};

TEST_F(DepthTest, WithTheFlagOnTheBackgroundTakesTheDepthOfEachStage) {
    // The flag must be set before the launch because the setter copies it into isShort when it is
    // created and does not look at it again.
    RemoteSetter::timeTest = true;
    Store().SetInt("StageLevel", 3);
    LaunchWithDepths(Depths());
    EXPECT_TRUE(Find("Background").GetComponent<BGPositionSetter>()->isShort);
    Frames(1);
    // Layout 3 takes the fourth depth, 40, and applies it as a negative z. The clear moves on to
    // layout 4 and so to -50.
    EXPECT_EQ(Position(), engine::Vec3(0, 0, -40));
    ClearStage();
    EXPECT_EQ(Position(), engine::Vec3(0, 0, -50));
}

// The flag is static and is expected to be false when this test begins. Two clears are played
// after it turns true, and the background must keep its scene position through both.
TEST_F(DepthTest, WithTheFlagOffAtCreationTheBackgroundNeverMoves) {
    LaunchWithDepths(Depths());
    Frames(1);
    RemoteSetter::timeTest = true;  // too late for this object
    ClearStage();
    ClearStage();
    EXPECT_FALSE(Find("Background").GetComponent<BGPositionSetter>()->isShort);
    EXPECT_EQ(Position(), engine::Vec3(5, 1, 2));
}

TEST_F(DepthTest, TooFewDepthsAreReportedAndNeverIndexedPast) {
    RemoteSetter::timeTest = true;
    // Layout 12 lies beyond the three depths given, so using it as an index would read past the
    // end of the list. The background must stay where the scene put it.
    Store().SetInt("StageLevel", 12);
    LaunchWithDepths({1, 2, 3});
    Frames(1);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "BGPositionSetter on /Background: posZ has 3 depth offsets; needs "
                              "one per layout index, 28"));
    EXPECT_EQ(Position(), engine::Vec3(5, 1, 2));
}

class RemoteTest : public StageTest {
  protected:
    engine::ScriptedRemoteSettings& remote_ =
        Install<engine::RemoteSettings, engine::ScriptedRemoteSettings>();
};

TEST_F(RemoteTest, TheFlagIsReadBeforeTheFirstFrameAndAfterEveryFetch) {
    remote_.values["Time"] = true;
    StageSceneOptions options;
    options.extra = [this](Maker& make) { make.With<RemoteSetter>("Remote"); };
    Launch(options);
    // The launch alone does not bring the value in; the flag is still false here and turns true
    // with the first frame. Background setters created with the scene therefore do not see it.
    EXPECT_FALSE(RemoteSetter::timeTest);
    Frames(1);
    EXPECT_TRUE(RemoteSetter::timeTest);

    // Objects created once the flag is known take it over.
    engine::SceneObject* late = engine_.CreateObject("LateBackground");
    late->SetActive(false);
    late->AddComponent<BGPositionSetter>();
    late->SetActive(true);
    EXPECT_TRUE(late->GetComponent<BGPositionSetter>()->isShort);

    // The flag is true at this point. With the value gone and the fetch set to fail, the flag must
    // still be read again and fall back to false, not keep its last value.
    remote_.values.erase("Time");
    remote_.fetchSucceeds = false;
    remote_.Fetch();
    Frames(1);
    EXPECT_FALSE(RemoteSetter::timeTest) << "no value reads false";
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "RemoteSetter: \"Time\" is false"));
}

// The plain fixture installs no remote settings. The flag keeps its default and the absence is
// logged as a warning, not as an error, since the game can run without it.
TEST_F(StageTest, WithoutARemoteSettingsServiceTheFlagStaysFalse) {
    StageSceneOptions options;
    options.extra = [this](Maker& make) { make.With<RemoteSetter>("Remote"); };
    Launch(options);
    Frames(1);
    EXPECT_FALSE(RemoteSetter::timeTest);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning,
                              "RemoteSetter on /Remote: no remote settings service is installed, "
                              "so \"Time\" stays false"));
}

// ---- the level-one end line ---------------------------------------------------------------

class EndLineTest : public StageTest {
  protected:
    void SetUp() override {
        StageSceneOptions options;
        options.extra = [this](Maker& make) {
            engine::SceneObject* line = make.Object("EndLine");
            line->AddComponent<LevelOneEndLine>();
            engine::SceneObject* marker = make.Object("Marker", line);
            // The x and z values differ from zero so that the tests can see that the drop changes
            // y alone.
            marker->SetLocalPosition({0.5f, 1.0f, 2.0f});
            marker->SetActive(false);
            // The ant is only a contact here: its object is never activated.
            engine::SceneObject* ant = make.Object("Ant");
            ant->SetActive(false);
            ant->AddComponent<PlayerController>();
            // The collider belongs to its object; the fixture just keeps a pointer so that a test
            // can pass it to the line as the other party of a contact.
            antCollider_ = ant->AddComponent<engine::BoxCollider>();
            engine::SceneObject* car = make.Object("Car");
            car->SetActive(false);
            carCollider_ = car->AddComponent<engine::BoxCollider>();
        };
        Launch(options);
        Frames(1);
    }
    // The contact is sent to the line directly, without moving anything through the physics. The
    // level is set first because the line reads it from the PlayerController on the collider's
    // object when the contact arrives.
    void Cross(int antLevel) {
        antCollider_->Object().GetComponent<PlayerController>()->antLevel = antLevel;
        Find("EndLine").SendTriggerEnter(*antCollider_);
    }
    engine::SceneObject& marker() { return *Find("EndLine").Child(0); }

    engine::BoxCollider* antCollider_ = nullptr;
    engine::BoxCollider* carCollider_ = nullptr;
};

TEST_F(EndLineTest, ALevelOneAntDropsTheMarkerIntoPlaceInHalfASecond) {
    Cross(1);
    EXPECT_TRUE(marker().ActiveSelf());
    Frames(15);
    EXPECT_NEAR(marker().LocalPosition().y, 0.4f, 1e-4f) << "linear: halfway after 0.25 s";
    Frames(15);
    EXPECT_FLOAT_EQ(marker().LocalPosition().y, -0.2f);
    EXPECT_EQ(marker().LocalPosition().x, 0.5f);
    EXPECT_EQ(marker().LocalPosition().z, 2.0f);
}

TEST_F(EndLineTest, LargerAntsAndOtherContactsLeaveTheMarkerHidden) {
    Cross(2);
    Cross(3);
    // The car carries no PlayerController, so this contact has no ant level to look at and must be
    // ignored.
    Find("EndLine").SendTriggerEnter(*carCollider_);
    // Forty frames are longer than the whole drop of thirty, so a drop started by mistake would
    // have finished and would show in the position.
    Frames(40);
    EXPECT_FALSE(marker().ActiveSelf());
    EXPECT_EQ(marker().LocalPosition(), engine::Vec3(0.5f, 1.0f, 2.0f));
}

TEST_F(EndLineTest, ARetryAndANextStageBothHideTheMarkerAtItsStart) {
    Cross(1);
    Frames(30);
    hub().ResetStage();
    EXPECT_FALSE(marker().ActiveSelf());
    EXPECT_EQ(marker().LocalPosition(), engine::Vec3(0.5f, 1.0f, 2.0f));
    Frames(kGuardFrames + 1);

    Cross(1);
    // Ten of the thirty frames leave the marker near y 0.6. The stage change has to stop the drop
    // as well as put the marker back, or the running movement would pull it away from its start
    // again.
    Frames(10);  // still dropping
    ClearStage();
    EXPECT_FALSE(marker().ActiveSelf());
    EXPECT_EQ(marker().LocalPosition(), engine::Vec3(0.5f, 1.0f, 2.0f))
        << "the interrupted drop does not go on";
}

TEST_F(StageTest, AnEndLineWithoutAMarkerIsReported) {
    StageSceneOptions options;
    options.extra = [this](Maker& make) { make.With<LevelOneEndLine>("EndLine"); };
    Launch(options);
    Frames(1);
    // The reset would normally hide the marker and put it back. With no child there it must pass
    // without touching one.
    hub().ResetStage();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "LevelOneEndLine on /EndLine: has no child 0, the marker that drops "
                              "into place"));
}

// ---- stage names ------------------------------------------------------------------------

TEST_F(StageTest, StageNameSetNamesTheChildrenStageOneToTwentyEight) {
    StageSceneOptions options;
    options.extra = [this](Maker& make) {
        engine::SceneObject* set = make.Object("Layouts");
        set->AddComponent<StageNameSet>();
        for (int i = 0; i < kLayouts; ++i) {
            // Half of the children are inactive, so the test also shows that a layout is named
            // whether or not it is switched on.
            make.Object("GameObject", set)->SetActive(i % 2 == 0);
        }
    };
    Launch(options);
    // The names are given in the first frame, not during the launch, so code that looks a layout
    // up by its stage name has to run after that.
    EXPECT_EQ(Find("Layouts").Child(0)->Name(), "GameObject");
    Frames(1);
    std::vector<std::string> names;
    for (engine::SceneObject* child : Find("Layouts").Children()) names.push_back(child->Name());
    // An ASSERT is used because the lines below index into the list, which would be out of bounds
    // if it were shorter. Names count from 1: child 9 is "Stage 10".
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(names.front(), "Stage 1");
    EXPECT_EQ(names[9], "Stage 10");
    EXPECT_EQ(names.back(), "Stage 28");
}

// ---- road objects that return -----------------------------------------------------------

class ResetObjTest : public StageTest {
  protected:
    void SetUp() override {
        StageSceneOptions options;
        options.extra = [this](Maker& make) {
            // An obstacle of layout 0, switched on with its layout at the first frame.
            engine::SceneObject* rock = make.Object("Rock", make.FindObject("Obstacles")->Child(0));
            rock->SetLocalPosition({1, 0, 5});
            rock->AddComponent<ResetObj>();
            engine::SceneObject* car = make.Object("Car");
            car->SetActive(false);
            // The tag is what sets this collider apart from the crumb's: both sit on inactive
            // objects with a box, but only the car counts as an obstacle.
            car->SetTag("Obstacle");
            obstacleCollider_ = car->AddComponent<engine::BoxCollider>();
            engine::SceneObject* crumb = make.Object("Crumb");
            crumb->SetActive(false);
            otherCollider_ = crumb->AddComponent<engine::BoxCollider>();
        };
        Launch(options);
        Frames(1);
    }
    engine::SceneObject& rock() { return Find("Obstacles/Layout 0/Rock"); }

    engine::BoxCollider* obstacleCollider_ = nullptr;
    engine::BoxCollider* otherCollider_ = nullptr;
};

TEST_F(ResetObjTest, AnObstacleKnocksItOutAndTheNextRestoreBringsItBackToItsStart) {
    EXPECT_EQ(rock().GetComponent<ResetObj>()->startPos, engine::Vec3(1, 0, 5));
    // Moving the rock away first makes its return visible; otherwise the position after the reset
    // would match even if nothing had put it back.
    rock().SetPosition({3, 0, 9});  // pushed along the road

    rock().SendTriggerEnter(*otherCollider_);
    EXPECT_TRUE(rock().ActiveSelf()) << "only obstacles knock it out";

    rock().SendTriggerEnter(*obstacleCollider_);
    EXPECT_FALSE(rock().ActiveSelf());
    // The scene has no spawner. The rock must be switched off all the same, so the dead ant is an
    // extra that the knock-out does not wait for.
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ResetObj on /Obstacles/Layout 0/Rock: no DeathAntSpawner instance "
                              "is registered, so no dead ant is shown"));

    // The rock is a child of layout 0, and the reset switches it on again. It comes back at its
    // recorded start (1, 0, 5) and not at (3, 0, 9), where it was hit.
    hub().ResetStage();
    EXPECT_TRUE(rock().ActiveSelf());
    EXPECT_EQ(rock().Position(), engine::Vec3(1, 0, 5));
}

TEST_F(StageTest, AKnockedOutRoadObjectLeavesADeadAntWhereItWasHit) {
    StageSceneOptions options;
    options.extra = [this](Maker& make) {
        engine::SceneObject* rock = make.Object("Rock");
        rock->SetPosition({2, 0, 30});
        rock->AddComponent<ResetObj>();
        engine::SceneObject* blood = make.Object("Blood");
        blood->SetActive(false);
        engine::SceneObject* pool = make.Object("DeadAnts");
        pool->AddComponent<DeathAntSpawner>()->antBlood = blood;
        engine::SceneObject* car = make.Object("Car");
        car->SetActive(false);
        car->SetTag("Obstacle");
        car->AddComponent<engine::BoxCollider>();
    };
    Launch(options);
    Frames(1);
    // The rock is moved from z 30 to 31 after the launch, so the dead ant's position tells the
    // place of the hit from the rock's start.
    Find("Rock").SetPosition({2, 0, 31});
    Find("Rock").SendTriggerEnter(*Find("Car").GetComponent<engine::BoxCollider>());
    EXPECT_FALSE(Find("Rock").ActiveSelf());
    std::vector<engine::Vec3> shown;
    for (engine::SceneObject* dead : Find("DeadAnts").Children()) {
        // Inactive children of the pool are skipped. What remains must be exactly one dead ant, at
        // the place of the hit.
        if (dead->ActiveSelf()) shown.push_back(dead->Position());
    }
    EXPECT_THAT(shown, ElementsAre(engine::Vec3(2, 0, 31)));
}

// No hub event is involved here: switching the object off and on is enough. A container that
// restores its layout by re-enabling objects therefore gets the start position back without a
// further call.
TEST_F(ResetObjTest, EveryEnablingPutsItBackAtItsStart) {
    rock().SetPosition({-2, 0, 40});
    rock().SetActive(false);
    rock().SetActive(true);
    EXPECT_EQ(rock().Position(), engine::Vec3(1, 0, 5));
}

}  // namespace
}  // namespace stage_test
