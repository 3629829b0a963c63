/*
 * Exercises an animator's runtime values against the parameters declared for it, how those
 * declarations are read from JSON, and what a template copy takes along. The fixture declares
 * everything on an inactive hero and then activates it. ChangeEverything moves each value off its
 * default, and ExpectDefaults tells whether a reset brought them all back. The scene data and copy
 * tests go through registered fields instead, so they call RegisterAnimationTypes first and build
 * an engine of their own. kHeroParameters serves as both the input and the expected result.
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
#include "engine/log/log.hpp"

namespace engine {
namespace {

using Kind = AnimatorParameterKind;

// The last value is the default, written as a number for every kind: 1 means true for Grounded,
// and 0 means Jump starts unset. 1.5 has an exact binary form, so it can be compared with
// EXPECT_EQ. The JSON in ReadsParameterDeclarations must list the same entries in the same order.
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
        hero->SetActive(true);
    }

    // Each value set here differs from its default, so a reset that misses one of them fails in
    // ExpectDefaults. A new entry in kHeroParameters needs a line in both methods to be covered.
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
    // The frames in between show that updating the animator leaves set values alone.
    e.RunFrames(3, 1.0f / 60);
    EXPECT_FALSE(animator->GetBool("Grounded"));
    EXPECT_EQ(animator->GetFloat("Speed"), 7.25f);
    EXPECT_EQ(animator->GetInteger("Lives"), 1);
    EXPECT_EQ(animator->CurrentState(), "Run");
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilConsumedOrReset) {
    animator->SetTrigger("Jump");
    // Half a second of frames passes without anyone consuming the trigger, so time alone must not
    // clear it.
    e.RunFrames(30, 1.0f / 60);
    EXPECT_TRUE(animator->IsTriggerSet("Jump"));
    // Consuming returns whether the trigger was set and clears it in the same call, which is why
    // the second call below returns false.
    EXPECT_TRUE(animator->ConsumeTrigger("Jump"));
    EXPECT_FALSE(animator->IsTriggerSet("Jump"));
    EXPECT_FALSE(animator->ConsumeTrigger("Jump"));

    animator->SetTrigger("Jump");
    // Setting a trigger twice does not add up: one reset clears it, and nothing is left to
    // consume.
    animator->SetTrigger("Jump");
    animator->ResetTrigger("Jump");
    EXPECT_FALSE(animator->ConsumeTrigger("Jump"));
}

TEST_F(AnimatorTest, RebindAndEveryReactivationGoBackToTheDefaults) {
    SceneObject* level = e.CreateObject("Level");
    hero->SetParent(level);
    // Hero is a child of Level, so the parent entry takes it out of the active hierarchy and back
    // without touching its own active flag. The lambdas hold references to locals and must not
    // outlive this test.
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
        // The previous round ended at the defaults, so the values are changed again; otherwise a
        // reset that does nothing would pass.
        ChangeEverything();
        reset();
        ExpectDefaults();
    }
}

TEST_F(AnimatorTest, AWrongNameOrKindWarnsOncePerNameAndChangesNothing) {
    LogCapture log;
    // Five wrong calls in three rounds make 15, yet only four warnings are expected, one per name.
    // "Flying" is used by both a setter and a getter and still warns once.
    for (int i = 0; i < 3; ++i) {
        animator->SetBool("Flying", true);
        EXPECT_FALSE(animator->GetBool("Flying"));
        animator->SetFloat("Grounded", 0);
        animator->SetTrigger("Lives");
        // A getter of the wrong kind gives zero and does not convert: Speed is 1.5 here, but the
        // result is 0, not 1.
        EXPECT_EQ(animator->GetInteger("Speed"), 0);
    }
    EXPECT_TRUE(animator->GetBool("Grounded"));
    EXPECT_EQ(animator->GetInteger("Lives"), 3);
    EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{
                  "Animator on /Hero: no parameter \"Flying\" is declared; ignored",
                  "Animator on /Hero: parameter \"Grounded\" is a bool, not a float; ignored",
                  "Animator on /Hero: parameter \"Lives\" is an int, not a trigger; ignored",
                  "Animator on /Hero: parameter \"Speed\" is a float, not an int; ignored",
              }));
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
    // Registration has to come first, because the result of Registry::Find is used below without a
    // null check.
    RegisterAnimationTypes();
    Engine e;
    auto* animator = e.CreateObject("Hero")->AddComponent<Animator>();
    const FieldInfo* field = Registry::Find("Animator")->FindField("parameters");
    ASSERT_NE(field, nullptr);
    NoReferences reader;

    // Jump gives no default and must come out equal to the entry in kHeroParameters, whose default
    // is 0.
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
    // Each message starts with the position of the faulty entry in the list, here [0]. The key
    // "defualt" is misspelt on purpose: an unknown key is an error, so a typing slip cannot
    // quietly leave a parameter at its standard default.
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
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "read without an error";
        } catch (const FieldError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // The animator still holds the list from the valid read above, so a read that cleared or
        // replaced it before failing would show here.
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
    // Live values move away from the defaults, Lives from 3 to 1 and the state from Idle to Run,
    // so the checks can tell a copy of the declarations from a copy of the running state.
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
