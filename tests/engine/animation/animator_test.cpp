/*
 * Runs animators inside a bare Engine and checks their parameters, the states these select, the
 * playback clock with its fades, the reading of declarations from JSON and the copying of objects.
 * Both fixtures fill in an animator while its object is inactive and then activate it, which
 * starts it at the declared defaults. Setters change the current state at once, whereas playback
 * times and fade weights move only as the engine runs frames. One list of hero parameters serves
 * as the input of some tests and the expected result of others, so an edit to it reaches several
 * of them.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_types.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

using Kind = AnimatorParameterKind;

// Defaults are plain numbers whatever the kind: 1 is true for a bool, and 0 leaves a trigger
// unset. ExpectDefaults and the JSON text further down repeat these values and have to change
// along with them.
const std::vector<AnimatorParameter> kHeroParameters = {
    {"Grounded", Kind::Bool, 1},
    {"Speed", Kind::Float, 1.5},
    {"Lives", Kind::Int, 3},
    {"Jump", Kind::Trigger, 0},
};

// The hero's animator, declared the way scene data does it: before the object goes live.
class AnimatorTest : public testing::Test {
  protected:
    AnimatorTest() {
        hero = e.CreateObject("Hero");
        hero->SetActive(false);
        animator = hero->AddComponent<Animator>();
        animator->parameters = kHeroParameters;
        animator->defaultState = "Idle";
        // Activation comes last because the defaults are taken up at that point; the parameters
        // and default state have to be in place by then.
        hero->SetActive(true);
    }

    // Moves each of the four parameters and the state away from its default, so that
    // ExpectDefaults afterwards can't pass on a value nobody reset.
    void ChangeEverything() {
        animator->SetBool("Grounded", false);
        animator->SetFloat("Speed", 7.25f);
        animator->SetInteger("Lives", 1);
        animator->SetTrigger("Jump");
        animator->Play("Run");
    }

    void ExpectDefaults() {
        EXPECT_TRUE(animator->GetBool("Grounded"));
        EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
        EXPECT_EQ(animator->GetInteger("Lives"), 3);
        // Looks at the trigger without consuming it, so the check leaves the animator as it was.
        EXPECT_FALSE(animator->IsTriggerSet("Jump"));
        EXPECT_EQ(animator->CurrentState(), "Idle");
    }

    Engine e;
    SceneObject* hero = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsAtTheDeclaredDefaultsAndKeepsWhatIsSet) {
    ExpectDefaults();
    ChangeEverything();
    e.RunFrames(3, 1.0f / 60);
    EXPECT_FALSE(animator->GetBool("Grounded"));
    EXPECT_EQ(animator->GetFloat("Speed"), 7.25f);
    EXPECT_EQ(animator->GetInteger("Lives"), 1);
    // No parameter selects Run here, so this shows that a state started with Play lasts across
    // frames by itself.
    EXPECT_EQ(animator->CurrentState(), "Run");
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilConsumedOrReset) {
    animator->SetTrigger("Jump");
    // Half a second of frames does not use the trigger up, because "Jump" selects no state. A
    // trigger with the Is prefix behaves differently: see IsDance below.
    e.RunFrames(30, 1.0f / 60);
    EXPECT_TRUE(animator->IsTriggerSet("Jump"));
    EXPECT_TRUE(animator->ConsumeTrigger("Jump"));
    EXPECT_FALSE(animator->IsTriggerSet("Jump"));
    EXPECT_FALSE(animator->ConsumeTrigger("Jump"));

    // Setting a trigger twice does not count up: a single reset clears it.
    animator->SetTrigger("Jump");
    animator->SetTrigger("Jump");
    animator->ResetTrigger("Jump");
    EXPECT_FALSE(animator->ConsumeTrigger("Jump"));
}

TEST_F(AnimatorTest, RebindAndEveryReactivationGoBackToTheDefaults) {
    SceneObject* level = e.CreateObject("Level");
    // With a parent in place, the hero can also go inactive through the level while its own active
    // flag stays true.
    hero->SetParent(level);
    const std::vector<std::pair<const char*, std::function<void()>>> resets = {
        {"Rebind", [&] { animator->Rebind(); }},
        {"object reactivated",
         [&] {
             hero->SetActive(false);
             hero->SetActive(true);
         }},
        {"parent reactivated",
         [&] {
             level->SetActive(false);
             level->SetActive(true);
         }},
        {"component re-enabled",
         [&] {
             animator->SetEnabled(false);
             animator->SetEnabled(true);
         }},
    };
    for (const auto& [name, reset] : resets) {
        SCOPED_TRACE(name);
        // Needed in each round, since the reset before it has left the defaults in place and a
        // reset that did nothing would otherwise pass.
        ChangeEverything();
        reset();
        ExpectDefaults();
    }
}

// Three rounds of five wrong calls make 15, yet four warnings come out, one for each name. SetBool
// and GetBool on "Flying" share one. A getter that is refused answers false or 0.
TEST_F(AnimatorTest, AWrongNameOrKindWarnsOncePerNameAndChangesNothing) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        animator->SetBool("Flying", true);
        EXPECT_FALSE(animator->GetBool("Flying"));
        animator->SetFloat("Grounded", 0);
        animator->SetTrigger("Lives");
        EXPECT_EQ(animator->GetInteger("Speed"), 0);
    }
    EXPECT_TRUE(animator->GetBool("Grounded"));
    EXPECT_EQ(animator->GetInteger("Lives"), 3);
    EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
    // The whole list is compared, so the order counts as well: each warning stands where its name
    // first went wrong.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{
                  "Animator on /Hero: no parameter \"Flying\" is declared; ignored",
                  "Animator on /Hero: parameter \"Grounded\" is a bool, not a float; ignored",
                  "Animator on /Hero: parameter \"Lives\" is an int, not a trigger; ignored",
                  "Animator on /Hero: parameter \"Speed\" is a float, not an int; ignored",
              }));
}

// The player ant's animator as the scene declares it: idle by default, running while "IsRun"
// is true, dancing once "IsDance" fires; and a follower's, running by default.
class AnimatorStates : public testing::Test {
  protected:
    Animator& Add(const std::string& name, std::string defaultState,
                  std::vector<AnimatorParameter> declared) {
        SceneObject* object = e.CreateObject(name);
        object->SetActive(false);
        auto* animator = object->AddComponent<Animator>();
        animator->parameters = std::move(declared);
        animator->defaultState = std::move(defaultState);
        // 0.2 seconds is 12 frames of 1/60, so six frames take a fade exactly halfway.
        animator->crossfadeSeconds = 0.2f;
        object->SetActive(true);
        return *animator;
    }
    static constexpr float kFrame = 1.0f / 60;
    // The engine has to be declared before the two animators: members are initialised in this
    // order, and Add already creates objects in it.
    Engine e;
    Animator& player =
        Add("Ant", "Idle", {{"IsRun", Kind::Bool, 0}, {"IsDance", Kind::Trigger, 0}});
    Animator& baby = Add("Baby", "Run", {{"IsRun", Kind::Bool, 1}});
};

// The steps run on one animator and each starts from the state the last one left, so their order
// matters. The state's name is the parameter's without "Is". Lowering IsRun leads back to Idle
// from Run, but leaves Fall alone, because IsRun did not select it.
TEST_F(AnimatorStates, IsPrefixedBoolsAndTriggersSelectStatesTheLatestRaisedWinning) {
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
    };
    const std::vector<Step> steps = {
        {"at the start", [] {}, "Idle"},
        {"IsRun true", [&] { player.SetBool("IsRun", true); }, "Run"},
        {"IsRun set true again", [&] { player.SetBool("IsRun", true); }, "Run"},
        {"IsRun false", [&] { player.SetBool("IsRun", false); }, "Idle"},
        {"IsDance fired", [&] { player.SetTrigger("IsDance"); }, "Dance"},
        {"a frame later, the trigger used up", [&] { e.Step(kFrame); }, "Dance"},
        {"IsRun true after the dance", [&] { player.SetBool("IsRun", true); }, "Run"},
        {"Play", [&] { player.Play("Fall"); }, "Fall"},
        {"IsRun false does not end a played state", [&] { player.SetBool("IsRun", false); },
         "Fall"},
        {"IsRun true again", [&] { player.SetBool("IsRun", true); }, "Run"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Read straight after the call with no frame in between, apart from the step that runs
        // one, so a setter has to switch the state at once.
        EXPECT_EQ(player.CurrentState(), step.state);
    }
    // The test never consumes the trigger itself; the animator used it up in choosing Dance.
    EXPECT_FALSE(player.IsTriggerSet("IsDance"));

    // The follower's raised parameter and its default state both name Run, so lowering the
    // parameter leaves it no other state to go to.
    EXPECT_EQ(baby.CurrentState(), "Run");
    baby.SetBool("IsRun", false);
    EXPECT_EQ(baby.CurrentState(), "Run") << "the default state";
}

TEST_F(AnimatorStates, PlaybackFadesOutOfTheLastStateOverTheCrossfadeAtThePlaybackSpeed) {
    e.RunFrames(30, kFrame);
    EXPECT_EQ(player.Playback().state, "Idle");
    EXPECT_NEAR(player.Playback().time, 0.5f, 1e-4f);

    // Six frames are 0.1 seconds. Run has played for 0.1, Idle keeps playing beneath it from 0.5
    // to 0.6, and the weight of the new state is 0.1 / 0.2 = 0.5.
    player.SetBool("IsRun", true);
    e.RunFrames(6, kFrame);
    // Kept as a reference and read again after later frames, so Playback has to hand out the
    // animator's own record. A copy would still show 0.1 at the end.
    const AnimatorPlayback& p = player.Playback();
    EXPECT_EQ(p.state, "Run");
    EXPECT_NEAR(p.time, 0.1f, 1e-4f);
    EXPECT_EQ(p.previous, "Idle");
    EXPECT_NEAR(p.previousTime, 0.6f, 1e-4f);
    EXPECT_NEAR(p.weight, 0.5f, 1e-4f);

    // Speed 0 holds the fade as well as the state's time.
    player.speed = 0;
    e.RunFrames(10, kFrame);
    EXPECT_NEAR(p.time, 0.1f, 1e-4f);
    EXPECT_NEAR(p.weight, 0.5f, 1e-4f);

    // Three frames at double speed count as 0.1 seconds: the time goes from 0.1 to 0.2, and the
    // weight from 0.5 to 1, which ends the fade and clears the previous state.
    player.speed = 2;
    e.RunFrames(3, kFrame);
    EXPECT_NEAR(p.time, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(p.weight, 1.0f);
    EXPECT_EQ(p.previous, "") << "the fade is over";

    // Time scale 0 (an interstitial up) stops playback.
    Time::SetScale(0);
    // The speed is still 2 here, so it is the time scale alone that holds the playback.
    e.RunFrames(10, kFrame);
    EXPECT_NEAR(p.time, 0.2f, 1e-4f);
}

TEST_F(AnimatorStates, ReactivationRestartsAtTheDefaultStateWithoutAFade) {
    player.SetBool("IsRun", true);
    // 40 frames outlast the 0.2 second fade, so Run plays alone before the dance starts.
    e.RunFrames(40, kFrame);
    player.SetTrigger("IsDance");
    e.RunFrames(3, kFrame);
    // Three frames are a quarter of the fade. The test needs to be inside one, or the empty
    // previous state below would prove nothing.
    ASSERT_EQ(player.Playback().previous, "Run");

    player.Object().SetActive(false);
    e.RunFrames(5, kFrame);
    player.Object().SetActive(true);
    const AnimatorPlayback& p = player.Playback();
    EXPECT_EQ(p.state, "Idle");
    EXPECT_EQ(p.time, 0);
    EXPECT_EQ(p.previous, "");
    EXPECT_EQ(p.weight, 1);
    e.RunFrames(6, kFrame);
    EXPECT_EQ(p.state, "Idle");
    EXPECT_NEAR(p.time, 0.1f, 1e-4f) << "clocked again after the reactivation";
    // 40 + 3 + 5 + 6 = 54 frames, including the five during which the player was inactive.
    EXPECT_NEAR(baby.Playback().time, 54 * kFrame, 1e-4f) << "the follower ran on all along";
}

// Scene files hand the parameter list to the registered field; nothing in it refers to other
// objects, so any reference is a mistake.
class NoReferences : public FieldReader {
  public:
    SceneObject* ResolveObject(const nlohmann::json&) override {
        throw FieldError("no references here");
    }
};

TEST(AnimatorSceneData, ReadsParameterDeclarations) {
    // Registration comes first: the lookup of "Animator" below is used without a null check.
    RegisterAnimationTypes();
    Engine e;
    auto* animator = e.CreateObject("Hero")->AddComponent<Animator>();
    const FieldInfo* field = Registry::Find("Animator")->FindField("parameters");
    ASSERT_NE(field, nullptr);
    NoReferences reader;

    // The trigger is given no default and reads as 0, and true reads as 1, which is how the result
    // can equal the hero's list.
    field->read(animator, nlohmann::json::parse(R"([
        {"name": "Grounded", "kind": "bool", "default": true},
        {"name": "Speed", "kind": "float", "default": 1.5},
        {"name": "Lives", "kind": "int", "default": 3},
        {"name": "Jump", "kind": "trigger"}
    ])"),
                reader);
    EXPECT_EQ(animator->parameters, kHeroParameters);

    struct Case {
        const char* json;
        const char* error;
    };
    const std::vector<Case> cases = {
        {R"([{"kind": "bool"}])",
         R"([0]: a parameter needs a non-empty "name" text, got object {"kind":"bool"})"},
        {R"([{"name": "X"}])", R"([0]: parameter "X" has no "kind")"},
        {R"([{"name": "X", "kind": "vector"}])",
         R"([0]: parameter "X": unknown kind "vector" (bool, float, int or trigger))"},
        {R"([{"name": "X", "kind": "int", "default": 1.5}])",
         R"([0]: parameter "X": default expected a whole number, got number 1.5)"},
        {R"([{"name": "X", "kind": "bool", "default": 1}])",
         R"([0]: parameter "X": default expected true or false, got number 1)"},
        {R"([{"name": "X", "kind": "bool", "defualt": true}])",
         R"([0]: parameter "X": unknown key "defualt")"},
        {R"(["X"])", R"([0]: expected {"name", "kind", "default"}, got string "X")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            field->read(animator, nlohmann::json::parse(c.json), reader);
            // Reached only when read did not throw. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "read without an error";
        } catch (const FieldError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // The good read above left the hero's list in the field, so this catches a failed read
        // that cleared the list or filled part of it.
        EXPECT_EQ(animator->parameters, kHeroParameters) << "a failed read changes nothing";
    }
}

TEST(AnimatorTemplateCopy, KeepsDeclarationsAndStartsTheCopyAtTheDefaults) {
    RegisterAnimationTypes();
    Engine e;
    SceneObject* original = e.CreateObject("Hero");
    original->SetActive(false);
    auto* animator = original->AddComponent<Animator>();
    animator->parameters = kHeroParameters;
    animator->defaultState = "Idle";
    animator->speed = 0.5f;
    original->SetActive(true);
    // The original now differs from its declarations, with 1 life and the state Run, so the copy's
    // 3 lives and Idle can't have come from its running values. The speed of 0.5 was set as a
    // field and does carry over.
    animator->SetInteger("Lives", 1);
    animator->Play("Run");

    SceneObject* copy = e.Instantiate(*original);

    auto* copied = copy->GetComponent<Animator>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->parameters, kHeroParameters);
    EXPECT_EQ(copied->defaultState, "Idle");
    EXPECT_EQ(copied->speed, 0.5f);
    EXPECT_EQ(copied->GetInteger("Lives"), 3);
    EXPECT_EQ(copied->CurrentState(), "Idle");
}

}  // namespace
}  // namespace engine
