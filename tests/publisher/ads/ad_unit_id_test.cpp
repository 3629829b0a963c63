// Which AdUnitID asset the ad manager ends up with, read through a real scene file and real
// asset files: chosen in the scene, found alone under the resource roots, or loaded by the
// name "AdUnitIDs.asset"; and what it says when that goes wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/scene_file.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace ads_test {
namespace {

using ::testing::HasSubstr;

struct Expected {
    engine::LogLevel level;
    std::string text;  // a part of the line
};

// One set of asset files and one scene choice, with the outcome expected of them. With keepDefault
// false the fixture's AdUnitIDs.asset is removed first. An empty logged list is a check of its
// own: no error may be logged at all.
struct AssetCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written over the default
    bool keepDefault = true;
    std::optional<std::string> sceneChoice;  // the scene's adUnitIDs
    std::string unitLoaded;                  // "" when no asset may be used
    std::vector<Expected> logged;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const AssetCase& c, std::ostream* out) {
    *out << c.name;
}

// Only the interstitial id varies, as it is the one the test follows; "r" and "b" merely fill the
// other two. Units("other") should lead to the call "LoadInterstitial other".
std::string Units(const std::string& interstitial) {
    return AdUnitIDFile(R"({"AOS_IS_AdUnitID": ")" + interstitial +
                        R"(", "AOS_RV_AdUnitID": "r", "AOS_BN_AdUnitID": "b"})");
}

class AdUnitIDTest : public AdsFixture, public ::testing::WithParamInterface<AssetCase> {
  protected:
    // The manager as the boot scene holds it, the interstitial prepared first.
    bool LoadManagerScene(const std::optional<std::string>& choice) {
        std::string fields = R"("adLoadingOrder": "Inter_Reward_Banner")";
        // Without a choice the field is left out entirely rather than written as empty text, so
        // the manager has to look for an asset itself.
        if (choice) fields += R"(, "adUnitIDs": ")" + *choice + "\"";
        engine::testing::WriteBytes(temp.Path() / "boot.json",
                                    R"({"objects": [{"name": "Publisher", "components": [)"
                                    R"({"type": "AdsManager", "fields": {)" +
                                        fields + "}}]}]}");
        return engine::LoadSceneFile(temp.Path() / "boot.json", engine.ActiveScene());
    }
};

// Lays out the asset files, loads the scene, completes the SDK's start and runs one frame. Which
// asset won is then read from the unit id that reaches the recorded LoadInterstitial call.
TEST_P(AdUnitIDTest, TheManagerUsesExactlyOneAssetOrSaysWhyItHasNone) {
    const AssetCase& c = GetParam();
    // Removal comes before writing, so a case could also drop the default and supply its own file
    // under the same name.
    if (!c.keepDefault) RemoveContent("AdUnitIDs.asset");
    for (const auto& [name, text] : c.files) WriteContent(name, text);
    UseRecordingSdk();
    ASSERT_TRUE(LoadManagerScene(c.sceneChoice));
    InitializeRecordingSdk();
    engine.Step(kFrame);

    std::vector<std::string> loads;
    for (const std::string& call : recording->calls) {
        // Calls for other kinds of ad are passed over, as only the interstitial's unit id tells
        // the assets apart.
        if (call.starts_with("LoadInterstitial")) loads.push_back(call);
    }
    // With no usable asset the manager must not ask the SDK for an interstitial, and must log that
    // the unit id is empty.
    if (c.unitLoaded.empty()) {
        EXPECT_TRUE(loads.empty());
        EXPECT_TRUE(log.Contains(
            engine::LogLevel::Error,
            "Trying to initialize <color=blue>Interstitial</color> Ad with EMPTY Ad Unit ID!"));
    } else {
        // Demands exactly one load with the expected id; a second one, even with the same id,
        // fails.
        EXPECT_THAT(loads, ::testing::ElementsAre("LoadInterstitial " + c.unitLoaded));
    }
    for (const Expected& e : c.logged) {
        // Looks for the text within any line of that level, so neither the order of the lines nor
        // further lines matter.
        EXPECT_THAT(log.Texts(e.level), ::testing::Contains(HasSubstr(e.text)));
    }
    if (c.logged.empty()) {
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    }
}

// Lies in a subfolder under a name other than AdUnitIDs.asset, so loading by the default name
// cannot find it.
const std::string kOther = "ads/Units.json";

// Two assets with no choice in the scene yield none, since the manager does not guess, while
// naming one of them settles it. A scene choice that is missing logs errors but still falls back
// to the default file. A default file with a wrong type, a misspelt field or broken JSON is
// rejected whole, so no unit id is taken from it. The last argument turns each case's name into
// the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Assets, AdUnitIDTest,
    ::testing::Values(
        AssetCase{"TheDefaultFile", {}, true, std::nullopt, kInterstitialUnit, {}},
        AssetCase{"TheOnlyAssetUnderAnotherName",
                  {{kOther, Units("other")}},
                  false,
                  std::nullopt,
                  "other",
                  {}},
        AssetCase{"TwoAssets",
                  {{kOther, Units("other")}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error, "There should only be 1 Ad unit ID object"},
                   {engine::LogLevel::Error,
                    "AdUnitID assets found: \"AdUnitIDs.asset\", \"ads/Units.json\""}}},
        AssetCase{"TheSceneChoosesOneOfTwo", {{kOther, Units("other")}}, true, kOther, "other", {}},
        AssetCase{"TheSceneNamesOneThatIsMissing",
                  {},
                  true,
                  "ads/Gone.json",
                  kInterstitialUnit,
                  {{engine::LogLevel::Error, "asset \"ads/Gone.json\" (AdUnitID) not found"},
                   {engine::LogLevel::Error,
                    "AdsManager on /Publisher: adUnitIDs names \"ads/Gone.json\", which did not "
                    "load"}}},
        AssetCase{"None",
                  {},
                  false,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error,
                    "AdsManager: no AdUnitID asset could be loaded (looked for "
                    "\"AdUnitIDs.asset\""}}},
        AssetCase{"AFieldOfTheWrongType",
                  {{"AdUnitIDs.asset", AdUnitIDFile(R"({"AOS_IS_AdUnitID": 42})")}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error,
                    "AdUnitIDs.asset: fields.AOS_IS_AdUnitID: expected a text, got number 42"},
                   {engine::LogLevel::Error, "no AdUnitID asset could be loaded"}}},
        AssetCase{"AMisspeltField",
                  {{"AdUnitIDs.asset", AdUnitIDFile(R"({"AOS_IS_AdUnitId": "x"})")}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error,
                    "AdUnitIDs.asset: fields.AOS_IS_AdUnitId: AdUnitID "
                    "has no field \"AOS_IS_AdUnitId\""}}},
        AssetCase{"FieldsThatAreNotAnObject",
                  {{"AdUnitIDs.asset", AdUnitIDFile("[]")}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error, "AdUnitIDs.asset: fields:"}}},
        AssetCase{"AFileOfAnotherType",
                  {{"AdUnitIDs.asset", R"({"type": "AdsManager", "fields": {}})"}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error, "AdUnitIDs.asset: type:"}}},
        AssetCase{"AFileThatIsNotJson",
                  {{"AdUnitIDs.asset", "AOS_IS_AdUnitID = x"}},
                  true,
                  std::nullopt,
                  "",
                  {{engine::LogLevel::Error, "AdUnitIDs.asset:"},
                   {engine::LogLevel::Error, "no AdUnitID asset could be loaded"}}}),
    [](const auto& info) { return std::string(info.param.name); });

using SceneValueTest = AdsFixture;

// Unlike a missing asset, which still lets the scene load, a field value of the wrong form makes
// the whole scene load fail.
TEST_F(SceneValueTest, SceneValuesOfTheWrongFormAreSceneErrorsNamingTheField) {
    struct Case {
        const char* fields;
        const char* problem;
    };
    // The loading order is tried as a whole number, an unknown name and a fraction, and the asset
    // as a number where a resource name belongs. Each message has to give the path of the field.
    const Case cases[] = {
        {R"("adLoadingOrder": 300)", "fields.adLoadingOrder: expected an ad loading order"},
        {R"("adLoadingOrder": "Sideways")", "fields.adLoadingOrder: expected an ad loading order"},
        {R"("adLoadingOrder": 2.5)", "fields.adLoadingOrder: expected an ad loading order"},
        {R"("adUnitIDs": 5)", "fields.adUnitIDs: expected the resource name of a data asset"},
    };
    UseRecordingSdk();
    for (const Case& c : cases) {
        // Clears the errors of the case before. Three cases expect the same text, so an old line
        // could otherwise satisfy a later one.
        log.Clear();
        engine::testing::WriteBytes(temp.Path() / "bad.json",
                                    R"({"objects": [{"name": "Publisher", "components": [)"
                                    R"({"type": "AdsManager", "fields": {)" +
                                        std::string(c.fields) + "}}]}]}");
        EXPECT_FALSE(engine::LoadSceneFile(temp.Path() / "bad.json", engine.ActiveScene()));
        EXPECT_THAT(log.Texts(engine::LogLevel::Error), ::testing::Contains(HasSubstr(c.problem)))
            << c.fields;
    }
    // After all the failed loads no manager may be left registered, and the SDK must not have been
    // called even once.
    EXPECT_FALSE(AdsManager::instance);
    EXPECT_TRUE(recording->calls.empty());
}

}  // namespace
}  // namespace ads_test
