/*
 * Drives the UI components the way scene data does: a type is looked up in the registry by name,
 * made, added to an object, and its fields are written from JSON through the registered readers.
 * The fixture registers the UI types first, which every lookup here depends on. Bad values are met
 * at two points: one of the wrong kind throws while the field is read, whereas a number out of
 * range is stored and corrected with a warning once the object becomes active. Click listeners
 * bound from data and values set in code are covered too.
 */
#include "engine/ui/ui_types.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::json;

// UI fields hold no references to other objects.
class NoReferences : public FieldReader {
  public:
    // A field that asks for an object after all makes the test fail with the offending value in
    // the message, instead of passing on a null.
    SceneObject* ResolveObject(const json& value) override {
        throw FieldError("no object references here, got " + DescribeJson(value));
    }
};

// Writes a field the way the scene loader does: by type and field name through the registry.
void ReadField(Component& component, const std::string& field, const json& value) {
    // typeid on a reference to a polymorphic class gives the type of the actual object, so a
    // Canvas passed as Component& finds Canvas's own entry.
    const TypeInfo* info = Registry::Find(std::type_index(typeid(component)));
    // A failed ASSERT leaves this function only. The caller runs on with the field unwritten, so
    // its own check fails as well.
    ASSERT_NE(info, nullptr) << "unregistered " << typeid(component).name();
    const FieldInfo* f = info->FindField(field);
    ASSERT_NE(f, nullptr) << info->name << "." << field << " is not registered";
    NoReferences reader;
    // The reader takes the object in the form selfOf gives, not the Component pointer itself.
    f->read(info->selfOf(&component), value, reader);
}

// Adds nothing to the fixture and just gives these tests a suite name of their own.
class UiTypes : public UiFixture {};

TEST_F(UiTypes, EachTypeIsMadeByNameAndItsFieldsReachTheRightMembers) {
    struct Case {
        const char* type;
        const char* field;
        json value;
        // Casts without checking, so the class in the cast must be the one that type names.
        std::function<bool(Component&)> holds;
    };
    // A braced pair of numbers becomes a JSON array. Fractions such as 0.75, 0.5 and 0.25 are
    // exact in binary, so the checks can compare floats with == after the trip from double.
    const std::vector<Case> cases{
        {"Canvas",
         "referenceResolution",
         {720, 1280},
         [](Component& c) {
             return static_cast<Canvas&>(c).referenceResolution == Vec2(720, 1280);
         }},
        {"Canvas", "scaleMode", "ConstantPixelSize",
         [](Component& c) {
             return static_cast<Canvas&>(c).scaleMode == CanvasScaleMode::ConstantPixelSize;
         }},
        {"Canvas", "matchWidthOrHeight", 0.75,
         [](Component& c) { return static_cast<Canvas&>(c).matchWidthOrHeight == 0.75f; }},
        {"RectTransform",
         "anchorMin",
         {0, 1},
         [](Component& c) { return static_cast<RectTransform&>(c).anchorMin == Vec2(0, 1); }},
        {"RectTransform",
         "anchorMax",
         {1, 1},
         [](Component& c) { return static_cast<RectTransform&>(c).anchorMax == Vec2(1, 1); }},
        {"RectTransform",
         "pivot",
         {0, 0.5},
         [](Component& c) { return static_cast<RectTransform&>(c).pivot == Vec2(0, 0.5f); }},
        {"RectTransform",
         "anchoredPosition",
         {12, -34},
         [](Component& c) {
             return static_cast<RectTransform&>(c).AnchoredPosition() == Vec2(12, -34);
         }},
        {"RectTransform",
         "sizeDelta",
         {300, 80},
         [](Component& c) { return static_cast<RectTransform&>(c).sizeDelta == Vec2(300, 80); }},
        {"Image",
         "color",
         {1, 0.5, 0, 1},
         [](Component& c) { return static_cast<Image&>(c).color == Vec4(1, 0.5f, 0, 1); }},
        {"Image", "sprite", "coin",
         [](Component& c) { return static_cast<Image&>(c).sprite == "coin"; }},
        {"Image", "fillAmount", 0.25,
         [](Component& c) { return static_cast<Image&>(c).FillAmount() == 0.25f; }},
        {"Image", "raycastTarget", false,
         [](Component& c) { return !static_cast<Image&>(c).raycastTarget; }},
        {"Text", "text", "Tap to play",
         [](Component& c) { return static_cast<Text&>(c).text == "Tap to play"; }},
        {"Text",
         "color",
         {0, 0, 1, 0.5},
         [](Component& c) { return static_cast<Text&>(c).color == Vec4(0, 0, 1, 0.5f); }},
        {"Text", "fontSize", 48, [](Component& c) { return static_cast<Text&>(c).fontSize == 48; }},
        {"Button", "interactable", false,
         [](Component& c) { return !static_cast<Button&>(c).interactable; }},
        {"CanvasGroup", "alpha", 0.5,
         [](Component& c) { return static_cast<CanvasGroup&>(c).alpha == 0.5f; }},
        {"CanvasGroup", "interactable", false,
         [](Component& c) { return !static_cast<CanvasGroup&>(c).interactable; }},
        {"CanvasGroup", "blocksRaycasts", false,
         [](Component& c) { return !static_cast<CanvasGroup&>(c).blocksRaycasts; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const TypeInfo* info = Registry::Find(c.type);
        ASSERT_NE(info, nullptr);
        SceneObject* o = CreateObject(c.type);
        // The component is made from the registry entry alone, without naming its class, as a
        // loader that has just the type's name would do it.
        Component* component = o->AddComponent(info->makeComponent());
        // Catches a type registered under a name that differs from the one its components report.
        EXPECT_EQ(component->TypeName(), c.type);
        ReadField(*component, c.field, c.value);
        EXPECT_TRUE(c.holds(*component));
    }
}

TEST_F(UiTypes, AnUnknownScaleModeIsAFieldErrorThatQuotesTheValue) {
    // An unknown word, a number and a null: a value that is not a string must get the same
    // message, not a JSON type error.
    for (const json& bad : {json("Stretch"), json(1), json(nullptr)}) {
        SCOPED_TRACE(bad.dump());
        // Caught by hand because the message is examined. An exception of another type is not
        // caught here and fails the test.
        try {
            ReadField(*canvas, "scaleMode", bad);
            ADD_FAILURE() << "no error";
        } catch (const FieldError& e) {
            EXPECT_THAT(e.what(),
                        HasSubstr("expected \"ScaleWithScreenSize\" or \"ConstantPixelSize\""));
            // dump() writes the value as JSON, so the string is expected with its quotes and the
            // null as null.
            EXPECT_THAT(e.what(), HasSubstr(bad.dump()));
        }
    }
}

// A component with a named operation, as scene data would bind a click to it.
class Counter : public Component {
  public:
    int count = 0;
    void Count() { ++count; }
};

TEST_F(UiTypes, ScenesBindClickListenersThroughTheOnClickSignalField) {
    // Registration has to come before the lookup by name below. It ties the text "Count" to the
    // member function.
    RegisterComponent<Counter>("UiTypesTestCounter").Operation("Count", &Counter::Count);
    auto* counter = CreateObject("Counter")->AddComponent<Counter>();
    const TypeInfo* info = Registry::Find("Button");
    const SignalInfo* onClick = info->FindSignal("onClick");
    ASSERT_NE(onClick, nullptr);
    const OperationInfo* op = Registry::Find("UiTypesTestCounter")->FindOperation("Count");
    // Binds to the Play button's own signal, which already holds the fixture's listener. Binding
    // must add to that one, not replace it.
    onClick->get(info->selfOf(play)).Bind(BoundCall{counter, op, {}});

    // The middle of the screen, inside Play's x 340..740 and y 860..1060. Tap runs the frames
    // itself, so the click has been delivered when it returns.
    Tap({540, 960});
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(clicks.size(), 1u);  // the code listener still runs too
}

// Values from scene data bypass the setters; they are corrected, with a warning naming the
// object, the field and the value, when the element first comes to life.
TEST_F(UiTypes, OutOfRangeSceneValuesAreCorrectedWithAWarning) {
    struct Case {
        const char* type;
        const char* field;
        json value;
        // The full text, compared exactly. The path is /Bad because the object has no parent.
        std::string warning;
        std::function<bool(Component&)> corrected;
    };
    // A number outside 0 to 1 goes to the nearer end, so 1.5 becomes 1 and -0.25 becomes 0. A
    // resolution or font size that is not above 0 has no nearest valid value and falls back to a
    // fixed one. For the resolution that replaces both axes together, even if one was good.
    const std::vector<Case> cases{
        {"Canvas", "matchWidthOrHeight", 1.5,
         "Canvas on /Bad: matchWidthOrHeight 1.5 is outside 0 to 1; using 1",
         [](Component& c) { return static_cast<Canvas&>(c).matchWidthOrHeight == 1; }},
        {"Canvas", "matchWidthOrHeight", -0.25,
         "Canvas on /Bad: matchWidthOrHeight -0.25 is outside 0 to 1; using 0",
         [](Component& c) { return static_cast<Canvas&>(c).matchWidthOrHeight == 0; }},
        {"Canvas",
         "referenceResolution",
         {0, 1920},
         "Canvas on /Bad: referenceResolution [0, 1920] must be above 0 in both axes; using "
         "[1080, 1920]",
         [](Component& c) {
             return static_cast<Canvas&>(c).referenceResolution == Vec2(1080, 1920);
         }},
        {"Image", "fillAmount", 1.25, "Image on /Bad: fillAmount 1.25 is outside 0 to 1; using 1",
         [](Component& c) { return static_cast<Image&>(c).FillAmount() == 1; }},
        {"Image", "fillAmount", -2, "Image on /Bad: fillAmount -2 is outside 0 to 1; using 0",
         [](Component& c) { return static_cast<Image&>(c).FillAmount() == 0; }},
        {"Text", "fontSize", 0, "Text on /Bad: fontSize 0 must be above 0; using 14",
         [](Component& c) { return static_cast<Text&>(c).fontSize == 14; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        SceneObject* o = CreateObject("Bad");
        // Switched off before the component is added, so that it does not come to life until the
        // bad value is in place.
        o->SetActive(false);
        Component* component = o->AddComponent(Registry::Find(c.type)->makeComponent());
        ReadField(*component, c.field, c.value);
        // Starts after the field is written and just before activation, so the single warning
        // expected must come from coming to life.
        LogCapture log;
        o->SetActive(true);
        EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(c.warning));
        EXPECT_TRUE(c.corrected(*component));
        // Removes the object and runs a frame before the next case makes another one of the same
        // name.
        Destroy(o);
        run.RunFrames(1);
    }
}

// Code goes through the setter, which clamps at once, so no activation is needed: -0.5 is kept as
// 0, 0.4 stays as it is and 7 becomes 1.
TEST_F(UiTypes, FillAmountSetInCodeIsClamped) {
    auto* image = play->Object().AddComponent<Image>();
    // The first pair is spelt out so that the list's element type can be deduced from it. Bare
    // braces alone would not compile.
    for (auto [given, kept] : {std::pair{-0.5f, 0.0f}, {0.4f, 0.4f}, {7.0f, 1.0f}}) {
        image->SetFillAmount(given);
        EXPECT_EQ(image->FillAmount(), kept) << given;
    }
}

}  // namespace
}  // namespace engine::testing
