// Killers and their checks, bystanders, dropping crowns and swinging objects; the scene-file
// registration and the layout errors of the road actors.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/actors/actors_types.hpp"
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

class RoadLifeTest : public ActorsTest {
  protected:
    // A killer at `position` turned by `yaw`, with its check as a child trigger.
    void AddKiller(Vec3 position, float yaw) {
        SceneObject* road = HiddenRoot("Road");
        killerObject = Child(road, "Killer", position);
        killerObject->SetLocalEulerAngles({0, yaw, 0});
        killer = killerObject->AddComponent<KillerMan>();
        checkObject = Child(killerObject, "Check", {0, 0, -5});
        checkObject->AddComponent<engine::BoxCollider>()->isTrigger = true;
        check = checkObject->AddComponent<KillerMan>();
        check->myType = KillerMan::Type::Check;
        Show(road);
    }
    SceneObject* killerObject = nullptr;
    SceneObject* checkObject = nullptr;
    KillerMan* killer = nullptr;
    KillerMan* check = nullptr;
};

TEST_F(RoadLifeTest, AKillerClosesInAlongTheWorldFromTheFrameAfterItsCheck) {
    for (float yaw : {0.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        AddKiller({0, 0, 0}, yaw);
        ant->SetPosition({0, 0, 10});
        Step();
        checkObject->SendTriggerEnter(*strangerCol);
        EXPECT_TRUE(check->Enabled()) << "only the ant starts the killer";

        checkObject->SendTriggerEnter(*antCol);
        EXPECT_EQ(killer->targetTr.Get(), ant);
        EXPECT_FALSE(check->Enabled());
        ExpectNear(killerObject->Position(), {0, 0, 0}, 0);
        Step();
        ExpectNear(killerObject->Position(), {0, 0, 10 * kFrame});
        Step();
        ExpectNear(killerObject->Position(), {0, 0, 10 * kFrame + (10 - 10 * kFrame) * kFrame});
        ExpectSameRotation(killerObject->Rotation(), engine::EulerToQuat({0, yaw, 0}));
        engine::Destroy(killerObject->Parent());
        ant->SetPosition({0, 0, 0});
        Step();
    }
}

TEST_F(RoadLifeTest, ACheckStartsItsKillerOnlyTheFirstTime) {
    AddKiller({0, 0, 40}, 180);
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 1);
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 1);

    // The stage is reset and the ant passes again.
    killerObject->SetActive(false);
    EXPECT_EQ(killer->RunningRoutineCount(), 0) << "the chase stops with the killer's object";
    killerObject->SetActive(true);
    const Vec3 position = killerObject->Position();
    checkObject->SendTriggerEnter(*antCol);
    EXPECT_EQ(killer->RunningRoutineCount(), 0);
    EXPECT_FALSE(check->Enabled());
    Step(5);
    ExpectNear(killerObject->Position(), position, 0);
}

TEST_F(RoadLifeTest, ABystanderGroupLeavesWhenTheAntWalksIntoIt) {
    SceneObject* road = HiddenRoot("Road");
    SceneObject* group = Child(road, "Bystanders", {5, 0, 70});
    SceneObject* man = Child(group, "Man");
    man->AddComponent<engine::BoxCollider>()->isTrigger = true;
    man->AddComponent<StandMan>();
    Show(road);

    man->SendTriggerEnter(*strangerCol);
    EXPECT_TRUE(group->ActiveSelf());
    man->SendTriggerEnter(*antCol);
    EXPECT_FALSE(group->ActiveSelf());
    EXPECT_TRUE(man->ActiveSelf()) << "the group goes, not the man";
}

TEST_F(RoadLifeTest, ACrownDropsIntoItsPlaceEveryTimeItIsShown) {
    SceneObject* road = HiddenRoot("Road");
    SceneObject* crown = Child(road, "Crown", {1, 2, 3});
    crown->AddComponent<CrownTween>();
    Show(road);
    ExpectNear(crown->LocalPosition(), {1, 2.6f, 3});
    Step(Frames(0.3) - 1);
    EXPECT_GT(crown->LocalPosition().y, 2.0f);
    Step();
    ExpectNear(crown->LocalPosition(), {1, 2, 3});

    // Hidden half-way through the next drop: it stops there, and starts 0.6 above that point.
    crown->SetActive(false);
    crown->SetActive(true);
    Step(Frames(0.15));
    const Vec3 halfWay = crown->LocalPosition();
    // Sine-in: half the time covers 1 - cos(45 degrees) of the drop.
    EXPECT_NEAR(halfWay.y, 2.6f - 0.6f * (1 - std::cos(glm::radians(45.0f))), 1e-4f);
    crown->SetActive(false);
    Step(5);
    ExpectNear(crown->LocalPosition(), halfWay, 0);
    crown->SetActive(true);
    ExpectNear(crown->LocalPosition(), halfWay + Vec3(0, 0.6f, 0));
    Step(Frames(0.3));
    ExpectNear(crown->LocalPosition(), {1, 2, 3});
}

TEST_F(RoadLifeTest, ASwingGoesThereInItsDurationComesBackAndStopsAtHomeWhenHidden) {
    SceneObject* road = HiddenRoot("Road");
    SceneObject* sign = Child(road, "Sign");
    auto* swing = sign->AddComponent<OtherTween>();
    swing->targetPos = {0, 2, 0};
    swing->duration = 1;
    Show(road);

    Step(Frames(0.5));
    ExpectNear(sign->LocalPosition(), {0, 1, 0});
    Step(Frames(0.5));
    ExpectNear(sign->LocalPosition(), {0, 2, 0});
    Step(Frames(1));
    ExpectNear(sign->LocalPosition(), {0, 0, 0});
    Step(Frames(0.75));
    sign->SetActive(false);
    ExpectNear(sign->LocalPosition(), {0, 0, 0}, 0);
    Step(10);
    ExpectNear(sign->LocalPosition(), {0, 0, 0}, 0);

    // Shown again somewhere else: that is its new home.
    sign->SetLocalPosition({4, 0, 0});
    swing->myEase = engine::Ease::OutQuad;
    sign->SetActive(true);
    Step(Frames(1));
    ExpectNear(sign->LocalPosition(), {0, 2, 0});
    sign->SetActive(false);
    ExpectNear(sign->LocalPosition(), {4, 0, 0}, 0);
}

TEST_F(RoadLifeTest, BadLayoutsAreReportedAtCreation) {
    SceneObject* road = HiddenRoot("Road");
    SceneObject* golfer = Child(road, "Golfer");
    golfer->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Golf;
    SceneObject* ballless = Child(road, "NoSpark");
    Child(ballless, "A");
    Child(ballless, "B");
    Child(ballless, "Ball");
    ballless->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Golf;
    SceneObject* hammer = Child(road, "Hammer");
    hammer->AddComponent<ObstacleMan>()->myType = ObstacleMan::Type::Hammer;
    SceneObject* carZone = Child(road, "CarZone");
    carZone->AddComponent<ObstacleCar>();
    SceneObject* rock = Child(road, "Rock");
    rock->AddComponent<ObstacleRock>();
    SceneObject* loneCheck = Child(road, "Check");
    loneCheck->AddComponent<KillerMan>()->myType = KillerMan::Type::Check;
    SceneObject* loneStander = HiddenRoot("Stander");
    loneStander->AddComponent<StandMan>();
    Show(road);
    Show(loneStander);

    EXPECT_TRUE(HasErrorAbout(log, *golfer, "child 2"));
    EXPECT_TRUE(HasErrorAbout(log, *golfer, "Animator"));
    EXPECT_TRUE(HasErrorAbout(log, *ballless, "child 0"));
    EXPECT_TRUE(HasErrorAbout(log, *hammer, "shoulders[0]"));
    EXPECT_TRUE(HasErrorAbout(log, *hammer, "shoulders[1]"));
    EXPECT_TRUE(HasErrorAbout(log, *carZone, "child 0"));
    EXPECT_TRUE(HasErrorAbout(log, *rock, "BoxCollider"));
    EXPECT_TRUE(HasErrorAbout(log, *loneCheck, "KillerMan"));
    EXPECT_TRUE(HasErrorAbout(log, *loneStander, "parent"));

    // And nothing breaks when they are used.
    hub->startMove.Raise();
    Step(Frames(3));
    carZone->SendTriggerEnter(*antCol);
    loneCheck->SendTriggerEnter(*antCol);
    loneStander->SendTriggerEnter(*antCol);
    road->SetActive(false);
    road->SetActive(true);
    Step();
}

TEST(ActorsTypes, SceneFilesSetTheRoadActorsValues) {
    engine::testing::TempDir temp;
    const auto file = temp.Write("road.json", R"({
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
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    engine::RegisterEngineTypes();
    RegisterActorsTypes();
    std::string error;
    ASSERT_TRUE(engine::LoadSceneFile(file, e.ActiveScene(), &error)) << error;

    auto* food = e.FindObject("Food")->GetComponent<FoodMan>();
    EXPECT_EQ(food->gold.Get(), e.FindObject("Food/Hand/Gold"));
    EXPECT_EQ(food->goldParent.Get(), e.FindObject("Food/Head"));
    EXPECT_EQ(food->goldCnt, 2);
    auto* golfer = e.FindObject("Golfer")->GetComponent<ObstacleMan>();
    EXPECT_EQ(golfer->myType, ObstacleMan::Type::Hammer);
    EXPECT_EQ(golfer->delay, 1.5f);
    EXPECT_EQ(golfer->shoulders[1].Get(), e.FindObject("Golfer/R"));
    EXPECT_EQ(e.FindObject("Killer/Check")->GetComponent<KillerMan>()->myType,
              KillerMan::Type::Check);
    auto* swing = e.FindObject("Swing")->GetComponent<OtherTween>();
    EXPECT_EQ(swing->targetPos, Vec3(0, 2, 0));
    EXPECT_EQ(swing->myEase, engine::Ease::InSine);
    EXPECT_EQ(swing->duration, 0.5f);
    EXPECT_NE(e.FindObject("Crowd/Man")->GetComponent<StandMan>(), nullptr);
    EXPECT_NE(e.FindObject("Crown")->GetComponent<CrownTween>(), nullptr);
    engine::Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace actors_test
