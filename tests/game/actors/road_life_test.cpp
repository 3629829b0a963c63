// Killers and their checks, bystanders, dropping crowns and swinging objects; the scene-file
// registration and the layout errors of the road actors.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/scene_file.hpp"
#include "game/actors/crown_tween.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/killer_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/actors/other_tween.hpp"
#include "game/actors/stand_man.hpp"
#include "tests/game/actors/actors_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace actors_test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// The killer and its check are the same component class and differ in myType. The check is a child
// trigger, and contact with it starts the chase of the killer above it.
class RoadLifeTest : public ActorsTest {
  protected:
    // A killer at `position` turned by `yaw`, with its check as a child trigger.
    void AddKiller(Vec3 position, float yaw) {
        SceneObject* road = make_.Hidden("Road");
        killerObject = make_.Child(road, "Killer", position);
        killerObject->SetLocalEulerAngles({0, yaw, 0});
        killer = killerObject->AddComponent<KillerMan>();
        checkObject = make_.Child(killerObject, "Check", {0, 0, -5});
        checkObject->AddComponent<engine::BoxCollider>()->isTrigger = true;
        check = checkObject->AddComponent<KillerMan>();
        // The type is set while the road is hidden, so the component already knows that it is a
        // check when it wakes. The killer itself keeps the default type.
        check->myType = KillerMan::Type::Check;
        road->SetActive(true);
    }
    SceneObject* killerObject = nullptr;
    SceneObject* checkObject = nullptr;
    KillerMan* killer = nullptr;
    KillerMan* check = nullptr;
};

TEST_F(RoadLifeTest, AKillerClosesInAlongTheWorldFromTheFrameAfterItsCheck) {
    // The run at 90 degrees shows that the chase follows world axes. If the step were applied in
    // the killer's own space, the turned killer would leave the z axis.
    for (float yaw : {0.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        AddKiller({0, 0, 0}, yaw);
        ant->SetPosition({0, 0, 10});
        Frames(1);
        checkObject->SendTriggerEnter(*strangerCol);
        EXPECT_TRUE(check->Enabled()) << "only the ant starts the killer";

        checkObject->SendTriggerEnter(*antCol);
        EXPECT_EQ(killer->targetTr.Get(), ant);
        // The check switches itself off in the contact call, while the killer stays put until the
        // next frame.
        EXPECT_FALSE(check->Enabled());
        ExpectNear(killerObject->Position(), {0, 0, 0}, 0);
        Frames(1);
        // Each frame covers the share kFrame of the remaining distance, so the steps shrink. With
        // a frame of 1/60 s, the killer would reach z 0.1667 and then 0.1667 + 9.8333 / 60 =
        // 0.3306.
        ExpectNear(killerObject->Position(), {0, 0, 10 * kFrame});
        Frames(1);
        ExpectNear(killerObject->Position(), {0, 0, 10 * kFrame + (10 - 10 * kFrame) * kFrame});
        // The chase moves the killer without turning him towards the ant.
        ExpectSameRotation(killerObject->Rotation(), engine::EulerToQuat({0, yaw, 0}));
        engine::Destroy(killerObject->Parent());
        // The ant is shared by both passes, so it is moved back once this killer is destroyed.
        ant->SetPosition({0, 0, 0});
        Frames(1);
    }
}

TEST_F(RoadLifeTest, ACheckStartsItsKillerOnlyTheFirstTime) {
    AddKiller({0, 0, 40}, 180);
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 1);
    // The trigger message is sent straight to the switched-off check, which must ignore it. A
    // second routine would add its own step in each frame and make the killer close in faster.
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 1);

    // The stage is reset and the ant passes again.
    killerObject->SetActive(false);
    EXPECT_EQ(killer->RunningRoutineCount(), 0) << "the chase stops with the killer's object";
    killerObject->SetActive(true);
    const Vec3 position = killerObject->Position();
    // Hiding and showing the killer's object also hides and shows its child, but that does not
    // switch the check's component back on. The component stays disabled, so this contact starts
    // nothing.
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 0);
    EXPECT_FALSE(check->Enabled());
    Frames(5);
    ExpectNear(killerObject->Position(), position, 0);
}

TEST_F(RoadLifeTest, ABystanderGroupLeavesWhenTheAntWalksIntoIt) {
    SceneObject* road = make_.Hidden("Road");
    SceneObject* group = make_.Child(road, "Bystanders", {5, 0, 70});
    SceneObject* man = make_.Child(group, "Man");
    man->AddComponent<engine::BoxCollider>()->isTrigger = true;
    man->AddComponent<StandMan>();
    road->SetActive(true);

    man->SendTriggerEnter(*strangerCol);
    EXPECT_TRUE(group->ActiveSelf());
    // The contact hides the parent of the man that was hit. The man's own flag stays set, so
    // showing the group again would bring him back with it.
    man->SendTriggerEnter(*antCol);
    EXPECT_FALSE(group->ActiveSelf());
    EXPECT_TRUE(man->ActiveSelf()) << "the group goes, not the man";
}

TEST_F(RoadLifeTest, ACrownDropsIntoItsPlaceEveryTimeItIsShown) {
    SceneObject* road = make_.Hidden("Road");
    SceneObject* crown = make_.Child(road, "Crown", {1, 2, 3});
    crown->AddComponent<CrownTween>();
    road->SetActive(true);
    // Enabling lifts the crown by 0.6 straight away, from y 2 to 2.6, before any frame has run.
    // The drop then takes 0.3 s.
    ExpectNear(crown->LocalPosition(), {1, 2.6f, 3});
    Frames(FramesFor(0.3) - 1);
    EXPECT_GT(crown->LocalPosition().y, 2.0f);
    Frames(1);
    ExpectNear(crown->LocalPosition(), {1, 2, 3});

    // Hidden half-way through the next drop: it stops there, and starts 0.6 above that point.
    crown->SetActive(false);
    // The crown was hidden at its home height, so this drop starts from 2.6 again.
    crown->SetActive(true);
    Frames(FramesFor(0.15));
    const Vec3 halfWay = crown->LocalPosition();
    // Sine-in: half the time covers 1 - cos(45 degrees) of the drop.
    EXPECT_NEAR(halfWay.y, 2.6f - 0.6f * (1 - std::cos(glm::radians(45.0f))), 1e-4f);
    // At this point y is about 2.6 - 0.6 * 0.2929 = 2.424. Hiding the crown freezes it there, and
    // showing it again lifts it to about 3.024.
    crown->SetActive(false);
    Frames(5);
    ExpectNear(crown->LocalPosition(), halfWay, 0);
    crown->SetActive(true);
    ExpectNear(crown->LocalPosition(), halfWay + Vec3(0, 0.6f, 0));
    Frames(FramesFor(0.3));
    // The start of a drop depends on where the crown was hidden, but its end does not. It lands at
    // the original y 2, so interrupted drops do not add up to a drift.
    ExpectNear(crown->LocalPosition(), {1, 2, 3});
}

TEST_F(RoadLifeTest, ASwingGoesThereInItsDurationComesBackAndStopsAtHomeWhenHidden) {
    SceneObject* road = make_.Hidden("Road");
    SceneObject* sign = make_.Child(road, "Sign");
    // The target and duration are filled in before the road is shown, because the swing starts
    // when the object is enabled.
    auto* swing = sign->AddComponent<OtherTween>();
    swing->targetPos = {0, 2, 0};
    swing->duration = 1;
    road->SetActive(true);

    Frames(FramesFor(0.5));
    ExpectNear(sign->LocalPosition(), {0, 1, 0});
    Frames(FramesFor(0.5));
    ExpectNear(sign->LocalPosition(), {0, 2, 0});
    // The way back takes as long as the way out, so a full cycle is 2 s here.
    Frames(FramesFor(1));
    ExpectNear(sign->LocalPosition(), {0, 0, 0});
    // The swing is hidden 0.75 s into its second cycle, away from both ends. That makes the jump
    // to its home position visible.
    Frames(FramesFor(0.75));
    sign->SetActive(false);
    ExpectNear(sign->LocalPosition(), {0, 0, 0}, 0);
    Frames(10);
    ExpectNear(sign->LocalPosition(), {0, 0, 0}, 0);

    // Shown again somewhere else: that is its new home.
    sign->SetLocalPosition({4, 0, 0});
    // The ease is changed while the object is hidden, ahead of the swing that the next enable
    // starts. It shapes the path but not the end point checked below.
    swing->myEase = engine::Ease::OutQuad;
    sign->SetActive(true);
    Frames(FramesFor(1));
    // targetPos is a position and not an offset. From its new home at (4, 0, 0) the sign still
    // arrives at (0, 2, 0), where an offset would give (4, 2, 0).
    ExpectNear(sign->LocalPosition(), {0, 2, 0});
    sign->SetActive(false);
    ExpectNear(sign->LocalPosition(), {4, 0, 0}, 0);
}

TEST_F(RoadLifeTest, BadLayoutsAreReportedAtCreation) {
    // The broken actors are gathered under one hidden road, so that switching it on wakes them
    // together with their types already set.
    SceneObject* road = make_.Hidden("Road");
    SceneObject* golfer = make_.Child(road, "Golfer");
    // This golfer has no children and no Animator, so it must report both. The next one does have
    // a child 2, but that ball has no child of its own to serve as the spark.
    golfer->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Golf;
    SceneObject* ballless = make_.Child(road, "NoSpark");
    make_.Child(ballless, "A");
    make_.Child(ballless, "B");
    make_.Child(ballless, "Ball");
    ballless->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Golf;
    SceneObject* hammer = make_.Child(road, "Hammer");
    hammer->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Hammer;
    SceneObject* carZone = make_.Child(road, "CarZone");
    carZone->AddComponent<ObstacleCar>();
    SceneObject* rock = make_.Child(road, "Rock");
    rock->AddComponent<ObstacleRock>();
    SceneObject* loneCheck = make_.Child(road, "Check");
    loneCheck->AddComponent<KillerMan>()->myType = KillerMan::Type::Check;
    // The stander is created outside the road because a parent is exactly what it must lack. It
    // therefore needs its own activation below.
    SceneObject* loneStander = make_.Hidden("Stander");
    loneStander->AddComponent<StandMan>();
    road->SetActive(true);
    loneStander->SetActive(true);

    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *golfer, "child 2"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *golfer, "Animator"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *ballless, "child 0"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *hammer, "shoulders[0]"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *hammer, "shoulders[1]"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *carZone, "child 0"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *rock, "BoxCollider"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *loneCheck, "KillerMan"));
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *loneStander, "parent"));

    // And nothing breaks when they are used.
    hub->startMove.Raise();
    // The run start, the contacts and then a disable and enable lead through the code that would
    // use the absent parts. A missed null check would crash here, after the errors have been
    // logged.
    Frames(FramesFor(3));
    carZone->SendTriggerEnter(*antCol);
    loneCheck->SendTriggerEnter(*antCol);
    loneStander->SendTriggerEnter(*antCol);
    road->SetActive(false);
    road->SetActive(true);
    Frames(1);
}

// Scene files reach the road actors through the registry.
using ActorsTypes = game_test::GameTest;

TEST_F(ActorsTypes, SceneFilesSetTheRoadActorsValues) {
    // Object references are paths that start at the component's own object, so "./Hand/Gold" on
    // Food means Food/Hand/Gold. Enum fields are plain numbers, which ties the scene files to the
    // order of the enumerators.
    const auto file = dir_.Write("road.json", R"({
      "objects": [
        {"name": "Food", "components": [
          {"type": "FoodMan", "fields": {"gold": "./Hand/Gold", "goldParent": "./Head",
                                         "goldCnt": 2}}],
         "children": [
           {"name": "Hand", "children": [{"name": "Gold",
              "children": [{"name": "P0"}, {"name": "P1"}]}]},
           {"name": "Head"}]},
        {"name": "Golfer", "components": [
          {"type": "ObstacleMan", "fields": {"myType": 1, "delay": 1.5,
                                             "shoulders": ["./L", "./R"]}}],
         "children": [{"name": "L"}, {"name": "R"}]},
        {"name": "Killer", "components": [{"type": "KillerMan", "fields": {"myType": 0}}],
         "children": [{"name": "Check",
           "components": [{"type": "KillerMan", "fields": {"myType": 1}}]}]},
        {"name": "Swing", "components": [
          {"type": "OtherTween", "fields": {"targetPos": [0, 2, 0], "myEase": 1,
                                            "duration": 0.5}}]},
        {"name": "Car", "components": [{"type": "ObstacleCar"}], "children": [{"name": "C"}]},
        {"name": "Rock", "components": [{"type": "ObstacleRock"}, {"type": "BoxCollider"}]},
        {"name": "Crowd", "children": [{"name": "Man", "components": [{"type": "StandMan"}]}]},
        {"name": "Crown", "components": [{"type": "CrownTween"}]}
      ]
    })");
    std::string error;
    // This has to be an assertion. The lookups below use their results directly and would
    // dereference null after a failed load.
    ASSERT_TRUE(engine::LoadSceneFile(file, engine_.ActiveScene(), &error)) << error;

    auto* food = engine_.FindObject("Food")->GetComponent<FoodMan>();
    EXPECT_EQ(food->gold.Get(), engine_.FindObject("Food/Hand/Gold"));
    EXPECT_EQ(food->goldParent.Get(), engine_.FindObject("Food/Head"));
    EXPECT_EQ(food->goldCnt, 2);
    auto* golfer = engine_.FindObject("Golfer")->GetComponent<ObstacleMan>();
    // The number 1 means Hammer for an ObstacleMan, Check for a KillerMan and InSine for an ease.
    // Renumbering one of these enums would change the meaning of existing scene files.
    EXPECT_EQ(golfer->myType, ObstacleMan::Type::Hammer);
    EXPECT_EQ(golfer->delay, 1.5f);
    EXPECT_EQ(golfer->shoulders[1].Get(), engine_.FindObject("Golfer/R"));
    EXPECT_EQ(engine_.FindObject("Killer/Check")->GetComponent<KillerMan>()->myType,
              KillerMan::Type::Check);
    auto* swing = engine_.FindObject("Swing")->GetComponent<OtherTween>();
    EXPECT_EQ(swing->targetPos, Vec3(0, 2, 0));
    EXPECT_EQ(swing->myEase, engine::Ease::InSine);
    EXPECT_EQ(swing->duration, 0.5f);
    // These two set no fields in the file, so it is enough that the registry created them.
    EXPECT_NE(engine_.FindObject("Crowd/Man")->GetComponent<StandMan>(), nullptr);
    EXPECT_NE(engine_.FindObject("Crown")->GetComponent<CrownTween>(), nullptr);
}

}  // namespace
}  // namespace actors_test
