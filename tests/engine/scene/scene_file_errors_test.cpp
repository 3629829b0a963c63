// Every bad scene file loads nothing, changes no material and gives one error naming the
// file, the JSON path and the problem.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/scene/binary_scene.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "tests/engine/scene/test_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using scene_test::Moments;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One broken scene file and the error it must cause. The name serves as the test name and as the
// file name on disk, so it must be unique and use only letters, digits and underscores.
struct BadFile {
    std::string name;
    std::string text;
    std::string where;    // JSON path the error must name
    std::string problem;  // text the error must contain
};

// GoogleTest calls this when it prints a parameter, so a failing row shows its short name and not
// a byte dump of the struct.
void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.name;
}

// Well-formed materials come first: one redeclaring a material the library holds already and
// a new one, so that a loader putting any of a bad file's materials into the library shows.
const std::string kGoodMaterials =
    R"({"name": "Road", "color": "#ff0000", "texture": "New/Asphalt"}, {"name": "Fresh"})";
// The Probe component matters: an object without behaviour could come to life and leave no trace
// in the moment log.
const std::string kGoodObject =
    R"({"name": "Early", "components": [{"type": "Probe", "fields": {"label": "early"}}]})";

// A well-formed object with a behaviour comes first, so that a loader bringing any of a bad
// file to life would show up in the moment log.
std::string AfterGoodObject(const std::string& objects) {
    // The good object takes index 0, so the first object passed in is objects[1]. The argument is
    // pasted inside the list and may hold several objects separated by commas, as the DuplicateId
    // row does to make objects[1] and objects[2].
    return R"({"materials": [)" + kGoodMaterials + R"(], "objects": [)" + kGoodObject + ", " +
           objects + "]}";
}

// The argument is the whole value of renderSettings and need not be an object, so a row can pass a
// list there. The good object follows the settings, to show whether anything is created in spite
// of the error.
std::string WithRenderSettings(const std::string& look) {
    return R"({"renderSettings": )" + look + R"(, "objects": [)" + kGoodObject + "]}";
}

// Takes the complete value of materials, brackets included, so a row can put something other than
// a list there.
std::string WithMaterials(const std::string& materials) {
    return R"({"materials": )" + materials + R"(, "objects": [)" + kGoodObject + "]}";
}

// The two good materials take indices 0 and 1, so the one passed in is always materials[2]. The
// MaterialDeclaredTwice row relies on this as well: its Road clashes with materials[0].
std::string WithMaterial(const std::string& material) {
    return WithMaterials("[" + kGoodMaterials + ", " + material + "]");
}

// Puts one binding on the Probe of object A. The extra object Bare carries only a Marker, which
// gives rows a target that exists but lacks the Probe component.
std::string WithBinding(const std::string& binding) {
    return AfterGoodObject(R"({"name": "A", "components": [{"type": "Probe", "bindings": [)" +
                           binding +
                           R"(]}]}, {"name": "Bare", "components": [{"type": "Marker"}]})");
}

// Takes a key and value without braces, such as "count": 3, and sets it on A's Probe. Bare serves
// here as an object that a component reference can reach without finding the component it needs.
std::string WithField(const std::string& field) {
    return AfterGoodObject(R"({"name": "A", "components": [{"type": "Probe", "fields": {)" + field +
                           R"(}}]}, {"name": "Bare", "components": [{"type": "Marker"}]})");
}

// These prefixes follow from the builders above: Early is objects[0], so A is objects[1], with its
// Probe as components[0] and the tested binding as bindings[0]. Adding a good object or material
// in a builder shifts the indices, and the prefixes must change with it.
const std::string kField = "objects[1].components[0].fields.";
const std::string kBinding = "objects[1].components[0].bindings[0]";
const std::string kMaterial = "materials[2]";

const std::vector<BadFile> kBadFiles = {
    // document shape
    {"TopLevelList", R"([{"name": "A"}])", "", "expected a scene with an \"objects\" list"},
    {"NoObjectsList", "{}", "", "the scene file has no \"objects\""},
    {"ObjectsNotAList", R"({"objects": {"name": "A"}})", "objects", "expected a list of objects"},
    {"ObjectEntryNotAnObject", AfterGoodObject("3"), "objects[1]",
     "expected an object (a JSON object), got number 3"},
    {"ChildNotAnObject", AfterGoodObject(R"({"name": "A", "children": ["B"]})"),
     "objects[1].children[0]", "expected an object (a JSON object), got string \"B\""},
    {"ComponentsNotAList", AfterGoodObject(R"({"name": "A", "components": {"type": "Probe"}})"),
     "objects[1].components", "expected a list of components"},
    {"FieldsNotAnObject",
     AfterGoodObject(R"({"name": "A", "components": [{"type": "Probe", "fields": [1]}]})"),
     "objects[1].components[0].fields", "expected field values"},
    {"MisspeltObjectKey", AfterGoodObject(R"({"name": "A", "chidren": []})"), "objects[1].chidren",
     "unknown key \"chidren\""},
    // materials
    {"MaterialsNotAList", WithMaterials(R"({"name": "Road"})"), "materials",
     "expected a list of materials"},
    {"MaterialNotAnObject", WithMaterial(R"("Road")"), kMaterial,
     "expected a material (a JSON object), got string \"Road\""},
    {"MaterialWithoutName", WithMaterial(R"({"color": "#ffffff"})"), kMaterial,
     "the material has no \"name\""},
    {"MaterialNameNotText", WithMaterial(R"({"name": 7})"), kMaterial + ".name",
     "expected a material name (a text), got number 7"},
    {"MaterialNameEmpty", WithMaterial(R"({"name": ""})"), kMaterial + ".name",
     "a material name may not be empty"},
    {"MaterialDeclaredTwice", WithMaterial(R"({"name": "Road", "color": "#00ff00"})"),
     kMaterial + ".name", "material \"Road\" is already declared at materials[0].name"},
    {"MisspeltMaterialKey", WithMaterial(R"({"name": "Tile", "colour": "#ffffff"})"),
     kMaterial + ".colour", "unknown key \"colour\" (a material takes name, color, colors"},
    {"MaterialColourWithBadHex", WithMaterial(R"({"name": "Tile", "color": "#12345g"})"),
     kMaterial + ".color", "expected a colour \"#rrggbb\" or \"#rrggbbaa\""},
    {"MaterialColourOfFloats", WithMaterial(R"({"name": "Tile", "color": [1, 0.5, 0, 1]})"),
     kMaterial + ".color", "colour channel 1 must be a whole number 0 to 255, got number 0.5"},
    {"MaterialColourChannelAboveRange", WithMaterial(R"({"name": "Tile", "color": [256, 0, 0]})"),
     kMaterial + ".color", "colour channel 0 must be a whole number 0 to 255"},
    {"NamedColoursNotAnObject",
     WithMaterial(R"({"name": "Tile", "colors": ["_EmissionColor", "#000000"]})"),
     kMaterial + ".colors", "expected named colours (a JSON object)"},
    {"BadNamedColour", WithMaterial(R"({"name": "Tile", "colors": {"_EmissionColor": "black"}})"),
     kMaterial + ".colors._EmissionColor", "expected a colour"},
    {"MainColourAmongNamedColours",
     WithMaterial(R"({"name": "Tile", "colors": {"_Color": "#ffffff"}})"),
     kMaterial + ".colors._Color", "\"_Color\" is the main colour; it goes under \"color\""},
    {"NamedColourWithoutName", WithMaterial(R"({"name": "Tile", "colors": {"": "#ffffff"}})"),
     kMaterial + ".colors", "a colour name may not be empty"},
    {"TextureNotText", WithMaterial(R"({"name": "Tile", "texture": ["Road/Asphalt"]})"),
     kMaterial + ".texture", "expected a texture name (a text)"},
    {"TilingWithThreeValues", WithMaterial(R"({"name": "Tile", "tiling": [1, 8, 1]})"),
     kMaterial + ".tiling", "expected a list of 2 numbers"},
    {"OffsetNotNumbers", WithMaterial(R"({"name": "Tile", "offset": ["0", "1"]})"),
     kMaterial + ".offset", "expected a number, got string \"0\""},
    // render settings
    {"RenderSettingsNotAnObject", WithRenderSettings("[]"), "renderSettings",
     "expected render settings (a JSON object)"},
    {"MisspeltRenderSettingsKey", WithRenderSettings(R"({"fogDenisty": 0.1})"),
     "renderSettings.fogDenisty", "unknown key \"fogDenisty\""},
    {"NegativeFogDensity", WithRenderSettings(R"({"fogDensity": -0.5})"),
     "renderSettings.fogDensity", "must be a number of 0 or more, got -0.5"},
    {"FogNotBool", WithRenderSettings(R"({"fog": 1})"), "renderSettings.fog",
     "expected true or false"},
    {"FogColourOfText", WithRenderSettings(R"({"fogColor": "blue"})"), "renderSettings.fogColor",
     "expected a colour"},
    // objects
    {"MissingName", AfterGoodObject(R"({"tag": "Enemy"})"), "objects[1]",
     "the object has no \"name\""},
    {"NameNotText", AfterGoodObject(R"({"name": 3})"), "objects[1].name",
     "expected a name (a text), got number 3"},
    {"NameWithSlash", AfterGoodObject(R"({"name": "A/B"})"), "objects[1].name", "contains \"/\""},
    {"ActiveNotBool", AfterGoodObject(R"({"name": "A", "active": "yes"})"), "objects[1].active",
     "expected true or false, got string \"yes\""},
    {"DuplicateId",
     AfterGoodObject(
         R"({"name": "A", "id": "x"}, {"name": "B", "children": [{"name": "C", "id": "x"}]})"),
     "objects[2].children[0].id", "id \"x\" is already used by objects[1].id"},
    {"LayerAboveRange", AfterGoodObject(R"({"name": "A", "layer": 32})"), "objects[1].layer",
     "layer 32 is outside 0 to 31"},
    {"LayerBelowRange", AfterGoodObject(R"({"name": "A", "layer": -1})"), "objects[1].layer",
     "layer -1 is outside 0 to 31"},
    {"LayerNotWhole", AfterGoodObject(R"({"name": "A", "layer": 2.5})"), "objects[1].layer",
     "expected a whole number, got number 2.5"},
    {"RotationWithTwoAngles",
     AfterGoodObject(R"({"name": "A", "transform": {"rotation": [0, 90]}})"),
     "objects[1].transform.rotation", "expected a list of 3 numbers"},
    {"PositionTooLargeForAFloat",
     AfterGoodObject(R"({"name": "A", "transform": {"position": [0, 1e39, 0]}})"),
     "objects[1].transform.position", "too large for a float"},
    {"UnknownTransformKey", AfterGoodObject(R"({"name": "A", "transform": {"pos": [0, 0, 0]}})"),
     "objects[1].transform.pos", "unknown key \"pos\""},
    // components and fields
    {"UnknownComponentType",
     AfterGoodObject(R"({"name": "A", "components": [{"type": "Probe"}, {"type": "Nope"}]})"),
     "objects[1].components[1].type", "unknown component type \"Nope\""},
    {"AssetTypeAsComponent",
     AfterGoodObject(R"({"name": "A", "components": [{"type": "AdUnitID"}]})"),
     "objects[1].components[0].type", "\"AdUnitID\" is a data asset type, not a component type"},
    {"ComponentWithoutType",
     AfterGoodObject(R"({"name": "A", "components": [{"enabled": false}]})"),
     "objects[1].components[0]", "the component has no \"type\""},
    {"UnknownField", WithField(R"("speeed": 1)"), kField + "speeed",
     "Probe has no field \"speeed\""},
    {"SignalAsField", WithField(R"("onPing": [])"), kField + "onPing",
     "\"onPing\" is a signal of Probe; its listeners go under \"bindings\""},
    {"WrongValueTypeDeepInTheTree",
     AfterGoodObject(R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Marker"},
                       {"type": "Probe", "fields": {"count": "three"}}]}]})"),
     "objects[1].children[0].components[1].fields.count",
     "expected a whole number, got string \"three\""},
    {"BadListElement", WithField(R"("steps": [1, 2, "x"])"), kField + "steps[2]",
     "expected a whole number, got string \"x\""},
    {"WrongColour", WithField(R"("tint": "#12345")"), kField + "tint", "expected a colour"},
    {"IntegerOutOfRange", WithField(R"("count": 3000000000)"), kField + "count",
     "out of the range of a whole number"},
    {"IntegerBeyond64Bits", WithField(R"("count": 123456789012345678901234567890)"),
     kField + "count", "expected a whole number"},
    {"FloatTooLarge", WithField(R"("speed": 1e39)"), kField + "speed", "too large for a float"},
    {"UnknownEasing", WithField(R"("ease": "OutBounc")"), kField + "ease",
     "unknown easing string \"OutBounc\""},
    {"EasingNumberOutOfRange", WithField(R"("ease": 31)"), kField + "ease",
     "easing 31 is out of range"},
    // references
    {"MissingAbsolutePath", WithField(R"("buddy": "/Early/Nope")"), kField + "buddy",
     "no object at \"/Early/Nope\""},
    {"RelativePathAboveTheRoot", WithField(R"("buddy": "../Early")"), kField + "buddy",
     "goes above the root object /A"},
    {"RelativePathToNothing", WithField(R"("buddy": "./Missing")"), kField + "buddy",
     "no object at \"./Missing\" from /A"},
    {"UnknownId", WithField(R"("buddy": "#ghost")"), kField + "buddy",
     "no object with id \"ghost\""},
    {"ReferenceWithoutPrefix", WithField(R"("buddy": "Early")"), kField + "buddy",
     "must start with \"/\""},
    {"ReferenceNotText", WithField(R"("buddy": 5)"), kField + "buddy",
     "expected an object reference"},
    {"BadReferenceInList", WithField(R"("group": ["/A", "/Nope"])"), kField + "group[1]",
     "no object at \"/Nope\""},
    {"ComponentReferenceToObjectWithoutIt", WithField(R"("partner": "/Bare")"), kField + "partner",
     "object /Bare has no component of the field's type"},
    // bindings
    {"BindingsNotAList",
     AfterGoodObject(R"({"name": "A", "components": [{"type": "Probe", "bindings": {}}]})"),
     "objects[1].components[0].bindings", "expected a list of bindings"},
    {"UnknownSignal",
     WithBinding(
         R"({"signal": "onClik", "target": ".", "component": "Probe", "operation": "Ping"})"),
     kBinding + ".signal", "Probe has no signal \"onClik\""},
    {"UnknownOperation",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "Pong"})"),
     kBinding + ".operation", "Probe has no operation \"Pong\""},
    {"BindingWithoutOperation",
     WithBinding(R"({"signal": "onPing", "target": ".", "component": "Probe"})"), kBinding,
     "the binding has no \"operation\""},
    {"BindingTargetMissing",
     WithBinding(
         R"({"signal": "onPing", "target": "/Nowhere", "component": "Probe", "operation": "Ping"})"),
     kBinding + ".target", "no object at \"/Nowhere\""},
    {"BindingTargetLacksComponent",
     WithBinding(
         R"({"signal": "onPing", "target": "/Bare", "component": "Probe", "operation": "Ping"})"),
     kBinding + ".component", "object /Bare has no Probe component"},
    {"BindingComponentUnknown",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Nope", "operation": "Ping"})"),
     kBinding + ".component", "unknown component type \"Nope\""},
    {"BindingArgForOperationWithoutOne",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "Ping", "arg": 1})"),
     kBinding + ".arg", "operation Ping takes no argument"},
    {"BindingArgMissing",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeInt"})"),
     kBinding, "operation TakeInt takes a whole-number argument; the binding has no \"arg\""},
    {"BindingArgOfWrongKind",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeInt", "arg": "five"})"),
     kBinding + ".arg", "expected a whole number, got string \"five\""},
    {"BindingBoolArgAsNumber",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeBool", "arg": 1})"),
     kBinding + ".arg", "expected true or false, got number 1"},
    {"BindingTextArgAsList",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeText", "arg": ["a"]})"),
     kBinding + ".arg", "expected a text"},
    {"BindingIntArgOutOfRange",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeInt", "arg": 4294967296})"),
     kBinding + ".arg", "out of the range of a whole number"},
    {"BindingFloatArgTooLarge",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeFloat", "arg": 1e39})"),
     kBinding + ".arg", "too large for a float"},
    {"BindingObjectArgToNothing",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeObject", "arg": "./Nope"})"),
     kBinding + ".arg", "no object at \"./Nope\" from /A"},
    {"BindingComponentArgNotAnObject",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeProbe", "arg": "/Bare"})"),
     kBinding + ".arg", "expected a component reference"},
    {"BindingComponentArgOfAnotherType",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeProbe",
                     "arg": {"object": "/Bare", "component": "Marker"}})"),
     kBinding + ".arg.component", "operation TakeProbe does not take a Marker"},
    {"BindingComponentArgAbsent",
     WithBinding(
         R"({"signal": "onPing", "target": ".", "component": "Probe", "operation": "TakeProbe",
                     "arg": {"object": "/Bare"}})"),
     kBinding + ".arg.object",
     "object /Bare has no component of the type operation TakeProbe takes"},
    // text that is not valid JSON
    {"EmptyFile", "", "line 1, column 0", "truncated JSON"},
    {"TruncatedJson", R"({"objects": [{"name": "Early", "components": [{"type": "Probe")",
     "objects[0].components[0] (line 1, column", "truncated JSON"},
    {"InvalidUtf8", "{\"objects\": [{\"name\": \"A\xff\"}]}", "objects[0].name (line 1, column",
     "text is not valid UTF-8"},
    {"TrailingComma", R"({"objects": [{"name": "A",}]})", "objects[0] (line 1, column",
     "invalid JSON"},
    {"NumberTooLargeForJson", AfterGoodObject("{\"name\": \"A\",\n \"layer\": 1e400}"),
     "objects[1].layer (line 2, column", "number too large: 1e400"},
    {"DuplicateKey", R"({"objects": [{"name": "A", "name": "B"}]})", "objects[0].name",
     "key \"name\" appears twice"},
    {"NestedTooDeep", std::string(300, '['), "", "nested more than 200 levels deep"},
};

// Starts each row from a known state: a loaded boot scene with one object, one material in the
// library, and empty logs. The tests load the bad file against that state and check that nothing
// in it has moved.
class BadSceneFileTest : public ::testing::TestWithParam<BadFile> {
  protected:
    BadSceneFileTest() {
        scene_test::RegisterTestTypes();
        // Each row logs an error on purpose. Muting stderr keeps the output readable, and the
        // destructor restores it because the setting is static and would carry over into later
        // tests.
        Log::SetStderrEnabled(false);
    }
    ~BadSceneFileTest() override { Log::SetStderrEnabled(true); }

    // The order matters: the material is defined first, the boot scene is loaded next, and both
    // logs are emptied last, so that whatever they hold afterwards comes from the load under test.
    void SetUp() override {
        // Gives Road values that differ from those in the bad files: blue against their "#ff0000"
        // and Old/Dirt against New/Asphalt. A loader that applied a file's materials before
        // finding the error would change them visibly.
        Material& road = engine_.GetService<MaterialLibrary>().Define("Road");
        road.color = kRoadColour;
        road.texture = "Old/Dirt";
        // The Sentinel object stands for the scene the player is in. It must still be the only
        // root after each failed load.
        boot_ = temp_.Write("boot.json", R"({"objects": [{"name": "Sentinel",
            "components": [{"type": "Probe", "fields": {"label": "sentinel"}}]}]})");
        bad_ = temp_.Write(GetParam().name + ".json", GetParam().text);
        // List positions become scene numbers, so 0 is the boot scene and 1 the bad file. The
        // tests below depend on that order.
        AddSceneFiles(engine_, {boot_, bad_});
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no row is
        // judged without its boot scene.
        ASSERT_TRUE(engine_.LoadScene(0));
        // Moments is shared by the test types and not owned by the fixture, so entries from the
        // boot scene or an earlier test would otherwise be taken for signs of life from the bad
        // file.
        Moments().clear();
        log_.Clear();
    }

    // Keeps only the errors that contain the bad file's path. A caller further up may log an error
    // of its own about the failed load, and that one is not counted here; the live-scene test
    // checks the total as well.
    std::vector<std::string> ErrorsNamingTheBadFile() const {
        std::vector<std::string> lines;
        for (const std::string& text : log_.Texts(LogLevel::Error)) {
            if (text.find(bad_.string()) != std::string::npos) lines.push_back(text);
        }
        return lines;
    }

    void ExpectTheOneError() const {
        const std::vector<std::string> lines = ErrorsNamingTheBadFile();
        // Fatal because the lines after it index the first entry. In a helper it ends only the
        // helper, so the calling test still runs its remaining checks.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log_.Texts(LogLevel::Error));
        // File path and JSON path are matched as one piece, so the JSON path must follow the file
        // name directly. For a row with an empty path this only requires the file name and a
        // colon.
        EXPECT_THAT(lines[0], HasSubstr(bad_.string() + ": " + GetParam().where));
        EXPECT_THAT(lines[0], HasSubstr(GetParam().problem));
    }

    // The material from before the load keeps its values and no other appears.
    void ExpectTheMaterialsUnchanged() {
        const MaterialLibrary& library = engine_.GetService<MaterialLibrary>();
        // Road alone makes one. A count above that betrays a material taken from the file,
        // whatever its name, while the next check looks for Fresh in particular.
        EXPECT_EQ(library.Count(), 1u);
        EXPECT_EQ(library.Find("Fresh"), nullptr);
        const Material* road = library.Find("Road");
        // Must be fatal, since the checks after it read through the pointer.
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->color, kRoadColour);
        EXPECT_EQ(road->texture, "Old/Dirt");
    }

    // Only root objects are listed, by name and in scene order. Objects created but never attached
    // to the scene do not show here, which is why the tests compare the live object count too.
    std::vector<std::string> ActiveRootNames() {
        std::vector<std::string> names;
        for (const SceneObject* o : engine_.ActiveScene().Roots()) names.push_back(o->Name());
        return names;
    }

    // Opaque blue, chosen to differ from the red that the bad files declare for the same material.
    static constexpr Vec4 kRoadColour{0, 0, 1, 1};

    Engine engine_;
    LogCapture log_;
    engine::testing::TempDir temp_;
    // Filled in by SetUp, because the bad file's name and text come from the test parameter.
    fs::path boot_;
    fs::path bad_;
};

TEST_P(BadSceneFileTest, FromTheSceneListLoadsNothingAndKeepsTheCurrentScene) {
    // Taken after SetUp, so it includes the Sentinel. Comparing with it later reveals objects that
    // a failed load created and left behind, even when they are in no scene.
    const size_t liveBefore = ObjectTable::LiveCount();

    EXPECT_FALSE(engine_.LoadScene(1));

    ExpectTheOneError();
    // The scene is named after its file, boot.json. Seeing that name shows that the failed load
    // did not switch to an empty or half-built scene.
    EXPECT_EQ(engine_.ActiveScene().Name(), "boot");
    EXPECT_THAT(ActiveRootNames(), ElementsAre("Sentinel"));
    EXPECT_THAT(Moments(), IsEmpty());
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);
    ExpectTheMaterialsUnchanged();
}

TEST_P(BadSceneFileTest, IntoALiveSceneLeavesItAsItWas) {
    const size_t liveBefore = ObjectTable::LiveCount();
    std::string error;

    // Loads straight into the running scene, without the scene list. Half-loaded objects would
    // then land next to the Sentinel, so this path has to check the whole file before it adds
    // anything.
    EXPECT_FALSE(LoadSceneFile(bad_, engine_.ActiveScene(), &error));

    ExpectTheOneError();
    // Counts every error, not just those naming the file, so this route may log nothing beyond the
    // one line. The text handed back to the caller must be that same line.
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_EQ(log_.Texts(LogLevel::Error).front(), error);
    EXPECT_THAT(ActiveRootNames(), ElementsAre("Sentinel"));
    EXPECT_THAT(Moments(), IsEmpty());
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);
    ExpectTheMaterialsUnchanged();
}

// The bad files that are still JSON documents, which a binary scene can hold.
std::vector<BadFile> BadDocuments() {
    // Runs each row through the parser and keeps those it accepts. TopLevelList stays, being valid
    // JSON of the wrong shape, while EmptyFile and TrailingComma drop out because they yield no
    // document to encode.
    std::vector<BadFile> documents;
    for (const BadFile& bad : kBadFiles) {
        // Declared inside the loop so that each row starts with an empty document and problem,
        // with nothing left from the row before.
        nlohmann::json doc;
        json_document::Problem problem;
        if (json_document::Parse(bad.text, doc, problem)) documents.push_back(bad);
    }
    return documents;
}

// Adds nothing to the fixture. A separate suite is needed so that it can be instantiated with
// fewer rows than its base.
class BadBinarySceneFileTest : public BadSceneFileTest {};

// The binary form of a bad document fails in the same words, naming itself.
TEST_P(BadBinarySceneFileTest, GivesTheSameErrorAsItsJsonAndLeavesTheSceneAsItWas) {
    nlohmann::json doc;
    json_document::Problem problem;
    // Holds for every row, because BadDocuments selected them with the same call. It is repeated
    // here to obtain the document that is encoded below.
    ASSERT_TRUE(json_document::Parse(GetParam().text, doc, problem));
    std::string jsonError;
    // The JSON file is loaded first, only to obtain the reference message. This load also fails
    // and must leave the scene alone, which the checks at the end cover for both loads together.
    EXPECT_FALSE(LoadSceneFile(bad_, engine_.ActiveScene(), &jsonError));
    const fs::path binary = temp_.Write(GetParam().name + ".bscene", binary_scene::Encode(doc));
    std::string binaryError;

    EXPECT_FALSE(LoadSceneFile(binary, engine_.ActiveScene(), &binaryError));

    std::string expected = jsonError;
    // The message starts with the file's path, so replacing that many characters turns the JSON
    // error into the expected binary one. For LayerAboveRange the part before the colon changes
    // from LayerAboveRange.json to LayerAboveRange.bscene, and everything from "objects[1].layer"
    // on must match to the letter.
    expected.replace(0, bad_.string().size(), binary.string());
    EXPECT_EQ(binaryError, expected);
    EXPECT_THAT(ActiveRootNames(), ElementsAre("Sentinel"));
    EXPECT_THAT(Moments(), IsEmpty());
    ExpectTheMaterialsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Table, BadSceneFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             // GoogleTest would otherwise number the rows; with this, a failing
                             // test carries the name of its row.
                             return info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(Table, BadBinarySceneFileTest, ::testing::ValuesIn(BadDocuments()),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return info.param.name;
                         });

// For problems that do not fit the table: missing files, templates and size caps. No boot scene is
// loaded here, so the tests compare the active scene's roots before and after.
class SceneFileProblemTest : public ::testing::Test {
  protected:
    SceneFileProblemTest() {
        scene_test::RegisterTestTypes();
        Log::SetStderrEnabled(false);
    }
    ~SceneFileProblemTest() override { Log::SetStderrEnabled(true); }

    Engine engine_;
    LogCapture log_;
    engine::testing::TempDir temp_;
};

TEST_F(SceneFileProblemTest, MissingFilesAreReportedByName) {
    const fs::path missing = temp_.Path() / "missing.json";
    // A scene of its own, outside the engine, is enough here because nothing should ever reach it.
    Scene scene("unused");
    EXPECT_FALSE(LoadSceneFile(missing, scene));
    // The temporary directory does exist, so this must give a different message from the missing
    // file above.
    EXPECT_EQ(LoadTemplateFile(temp_.Path(), scene), nullptr);  // a directory, not a file
    EXPECT_THAT(log_.Texts(LogLevel::Error),
                ElementsAre(missing.string() + ": no such file",
                            temp_.Path().string() + ": not a regular file"));
    EXPECT_THAT(scene.Roots(), IsEmpty());
}

TEST_F(SceneFileProblemTest, TemplateFileProblemsNameTheTemplatePath) {
    // Glow sits at /Coin/Glow, so the first ".." of its reference reaches /Coin and the second
    // would leave the template. The error must start its path at template, not at objects.
    const fs::path bad = temp_.Write("coin.json", R"({"template": {"name": "Coin",
        "children": [{"name": "Glow", "components": [{"type": "Probe", "fields": {"buddy": "../../Up"}}]}]}})");
    // The number of roots is compared instead of their names, so the test does not depend on what
    // a fresh engine's scene holds.
    const size_t rootsBefore = engine_.ActiveScene().Roots().size();

    EXPECT_EQ(LoadTemplateFile(bad, engine_.ActiveScene()), nullptr);

    ASSERT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_THAT(
        log_.Texts(LogLevel::Error)[0],
        HasSubstr(bad.string() + ": template.children[0].components[0].fields.buddy: reference "
                                 "\"../../Up\" from /Coin/Glow goes above the root object /Coin"));
    EXPECT_EQ(engine_.ActiveScene().Roots().size(), rootsBefore);
}

TEST_F(SceneFileProblemTest, ATemplateFileDeclaresNoMaterials) {
    // The Probe refers to the very material the file declares, so the file is consistent in
    // itself. It must be refused all the same, and for the declaration.
    const fs::path file = temp_.Write("tile.json", R"({"materials": [{"name": "Tile"}],
        "template": {"name": "Tile", "components": [{"type": "Probe", "fields": {"material": "Tile"}}]}})");
    const size_t rootsBefore = engine_.ActiveScene().Roots().size();

    EXPECT_EQ(LoadTemplateFile(file, engine_.ActiveScene()), nullptr);

    EXPECT_THAT(log_.Texts(LogLevel::Error),
                ElementsAre(file.string() +
                            ": materials: a template file declares no materials; they go in the "
                            "scene file that uses it"));
    EXPECT_EQ(engine_.ActiveScene().Roots().size(), rootsBefore);
    // The refusal has to come before the declaration takes effect, or the template would leave a
    // material behind in the library.
    EXPECT_EQ(engine_.GetService<MaterialLibrary>().Find("Tile"), nullptr);
}

TEST_F(SceneFileProblemTest, ASceneFileIsNotATemplateFile) {
    // Valid as a scene, yet a template loader must not take it for an empty template. The error
    // names objects, the key that does not belong in a template file.
    const fs::path scene = temp_.Write("level.json", R"({"objects": []})");
    EXPECT_EQ(LoadTemplateFile(scene, engine_.ActiveScene()), nullptr);
    EXPECT_THAT(log_.Texts(LogLevel::Error),
                ElementsAre(HasSubstr(scene.string() + ": objects: unknown key")));
}

// `json` padded with spaces to exactly `size` bytes.
std::string PaddedTo(std::string json, size_t size) {
    // JSON allows trailing spaces, so the document keeps its meaning. The size must be at least
    // the text's own length, since resize would cut off anything beyond it.
    json.resize(size, ' ');
    return json;
}

// A file one byte over its kind's cap is refused before it is parsed, with an error naming the
// file and the cap; the same document at the cap loads.
TEST_F(SceneFileProblemTest, AFileOverItsCapIsRefusedNamingTheFileAndTheCap) {
    // One kind of file with its cap and loader. The kind also supplies the file name and the word
    // expected in the error message, so it must read exactly as the loader writes it.
    struct Case {
        std::string kind;
        std::string json;
        json_document::FileCap cap;
        // Brings both loaders to one signature: the scene loader already returns a bool, while the
        // template loader returns a pointer that is tested for null.
        std::function<bool(const fs::path&)> load;
    };
    const std::vector<Case> cases = {
        {"scene", R"({"objects": [{"name": "Big"}]})", json_document::kSceneFileCap,
         [&](const fs::path& file) { return LoadSceneFile(file, engine_.ActiveScene()); }},
        {"template", R"({"template": {"name": "Big"}})", json_document::kTemplateFileCap,
         [&](const fs::path& file) {
             return LoadTemplateFile(file, engine_.ActiveScene()) != nullptr;
         }},
    };
    // Pins the scene cap to 32 MiB, or 33554432 bytes. The loop takes its sizes from the constants
    // and would not notice if one changed.
    EXPECT_EQ(json_document::kSceneFileCap.bytes, 32u << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without this the second case would still see the first one's error, and its exact match
        // on the log would fail.
        log_.Clear();
        // One byte past the cap is the smallest size that must be refused. An implementation that
        // compared with the wrong operator would fail either here or in the load at exactly the
        // cap.
        const fs::path file = temp_.Write(c.kind + ".json", PaddedTo(c.json, c.cap.bytes + 1));
        EXPECT_FALSE(c.load(file));
        EXPECT_THAT(log_.Texts(LogLevel::Error),
                    ElementsAre(file.string() + ": the file is larger than " +
                                json_document::DescribeSize(c.cap.bytes) + ", the cap for a " +
                                c.kind + " file; it is not read"));
        EXPECT_EQ(engine_.FindObject("/Big"), nullptr);

        // Writes to the same path, so the only difference from the refused file is a single
        // trailing space.
        testing::WriteBytes(file, PaddedTo(c.json, c.cap.bytes));
        EXPECT_TRUE(c.load(file));
        // That one is left from the refused load; the successful one may add none.
        EXPECT_EQ(log_.Count(LogLevel::Error), 1);
        ASSERT_NE(engine_.FindObject("/Big"), nullptr);
        // Both cases create an object named Big, so this one must be gone before the next case
        // checks that /Big does not exist.
        Destroy(engine_.FindObject("/Big"));
        engine_.Step(1.0f / 60);
    }
}

// The caps are meant for files gone wrong, never for the game's own: the shipped scenes and data
// assets stay far below them.
TEST(FileCaps, LeaveWideHeadroomOverTheBuiltContent) {
    // An unset variable fails the test instead of skipping it, so a run without the built content
    // cannot pass unnoticed.
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    ASSERT_NE(dir, nullptr);
    const fs::path content(dir);
    // Confirms that the variable points at the content folder itself before anything is measured.
    ASSERT_TRUE(fs::is_regular_file(content / "scenes" / "game.json"));
    int scenes = 0;
    int assets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        if (!entry.is_regular_file()) continue;
        // Data assets sit at the top of the content folder; sounds, models and atlases below it
        // are read by loaders with caps of their own.
        const bool isScene = entry.path().parent_path().filename() == "scenes";
        // Files in any folder named scenes count as scenes. Others count only when they lie
        // directly in the content folder, and everything deeper is passed over.
        if (!isScene && entry.path().parent_path() != content) continue;
        const size_t cap =
            isScene ? json_document::kSceneFileCap.bytes : json_document::kDataAssetFileCap.bytes;
        SCOPED_TRACE(entry.path().string());
        // Multiplying by four demands that a file take up less than a quarter of its cap: under 8
        // MiB for a scene and under 256 KiB for a data asset.
        EXPECT_LT(entry.file_size() * 4, cap);
        // Both counters are ints, so the conditional yields the chosen variable itself and the
        // increment lands on it.
        ++(isScene ? scenes : assets);
    }
    // Without these minimums the test would also pass on a folder where the loop found nothing to
    // measure.
    EXPECT_GE(scenes, 2);
    EXPECT_GE(assets, 2);
}

}  // namespace
}  // namespace engine
