/*
 * Checks what the engine makes of scene and template files written in JSON. Each test loads a data
 * file or writes one to a temporary directory, brings it into the fixture's Engine, and compares
 * the resulting objects, references, signal bindings, materials or render settings with what is
 * expected. Order is checked through Moments(), a shared list of strings in which the test
 * components leave entries such as "a1.create". A test therefore clears that list just before the
 * stretch it wants to observe, and reads it straight afterwards.
 */
#include "engine/scene/scene_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "tests/engine/scene/test_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using scene_test::Marker;
using scene_test::Moments;
using scene_test::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Directory that level.json and coin.json are read from. Several tests below spell out values held
// in those two files, so a change to either has to be matched here.
const fs::path kData = BROVIK_SCENE_TEST_DATA;

// Keeps the order of the input, so ElementsAre on the result checks the order of siblings as well
// as which ones there are. The pointers must not be null.
std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> names;
    for (const SceneObject* o : objects) names.push_back(o->Name());
    return names;
}

// A reference without a target becomes a nullptr entry instead of being left out, so positions in
// the result match positions in the list that was read.
std::vector<SceneObject*> Targets(const std::vector<Ref<SceneObject>>& refs) {
    std::vector<SceneObject*> targets;
    for (const Ref<SceneObject>& r : refs) targets.push_back(r.Get());
    return targets;
}

// The tolerance absorbs the rounding of transforms and angle conversions. Angles are compared as
// plain numbers, so 360 in place of 0 would fail even though it is the same rotation.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Colours as the 8-bit values the file gives, so that comparisons are exact.
Rgba8 Bytes(Vec4 colour) {
    return Rgba8::FromFloat(colour);
}

// GoogleTest builds a new fixture for each test, so no engine, log capture or temporary directory
// passes from one test to the next. The Moments() list and the stderr switch do outlive the
// fixture, which is why the constructor and destructor set them.
class SceneFileTest : public ::testing::Test {
  protected:
    SceneFileTest() {
        // Runs once per test, so it has to tolerate being repeated within one process. It comes
        // before any load because the files name component types such as "Probe" as text.
        scene_test::RegisterTestTypes();
        // Entries left by an earlier test in the same process would otherwise turn up in this
        // test's lists.
        Moments().clear();
        Log::SetStderrEnabled(false);
    }
    ~SceneFileTest() override { Log::SetStderrEnabled(true); }

    // Registers the file and loads it under its stem, so "level.json" becomes the scene "level".
    // The ASSERT macros return from this helper alone; the calling test carries on after a failure
    // here.
    void LoadActive(const fs::path& file) {
        AddSceneFiles(engine_, {file});
        ASSERT_TRUE(engine_.LoadScene(file.stem().string()));
        ASSERT_EQ(log_.Count(LogLevel::Error), 0);
    }

    // Throws instead of returning null so that callers can bind a reference straight away;
    // GoogleTest reports the exception as a failure of that test. Inactive objects can be looked
    // up too, as the tests do with "/Player/Model/Hat" and "/A/C".
    SceneObject& Object(std::string_view path) {
        SceneObject* o = engine_.FindObject(path);
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }

    // A wrong path throws in Object(). The component pointer is passed on as GetComponent gives
    // it, so a caller that dereferences it must know that the object carries a T.
    template <class T>
    T* Get(std::string_view path) {
        return Object(path).GetComponent<T>();
    }

    // Members are destroyed in reverse order, so the temporary directory and the log capture go
    // before the engine does.
    Engine engine_;
    LogCapture log_;
    engine::testing::TempDir temp_;
};

TEST_F(SceneFileTest, SceneFileGivesExactValuesTransformsAndHierarchy) {
    LoadActive(kData / "level.json");
    Scene& scene = engine_.ActiveScene();
    EXPECT_EQ(scene.Name(), "level");
    EXPECT_EQ(scene.BuildIndex(), 0);
    EXPECT_THAT(Names(scene.Roots()), ElementsAre("Player", "Managers"));

    SceneObject& player = Object("/Player");
    EXPECT_THAT(Names(player.Children()), ElementsAre("Model", "Shadow"));
    EXPECT_THAT(Names(Object("/Player/Model").Children()), ElementsAre("Hat"));
    EXPECT_THAT(Names(Object("/Managers").Children()), ElementsAre("Stage", "Boss"));

    EXPECT_EQ(player.Tag(), "Player");
    EXPECT_EQ(player.Layer(), 8);
    ExpectNear(player.LocalPosition(), {1, 2, 3});
    ExpectNear(player.LocalEulerAngles(), {0, 90, 0});
    ExpectNear(player.LocalScale(), {2, 2, 2});
    // The child's transform is local: turned by the player's yaw and doubled by its scale.
    SceneObject& model = Object("/Player/Model");
    ExpectNear(model.LocalEulerAngles(), {30, 0, 0});
    // The result lies (0, 1, 0) from the player at (1, 2, 3). Undoing the scale of 2 gives a local
    // offset of (0, 0.5, 0), which a turn about y leaves in place.
    ExpectNear(model.Position(), {1, 3, 3});

    SceneObject& shadow = Object("/Player/Shadow");
    EXPECT_EQ(shadow.Tag(), "Untagged");
    EXPECT_EQ(shadow.Layer(), 0);
    ExpectNear(shadow.LocalPosition(), {0, 0, 0});
    ExpectNear(shadow.LocalEulerAngles(), {0, 0, 0});
    ExpectNear(shadow.LocalScale(), {1, 1, 1});
    EXPECT_TRUE(shadow.ActiveInHierarchy());

    SceneObject& hat = Object("/Player/Model/Hat");
    EXPECT_FALSE(hat.ActiveSelf());
    EXPECT_FALSE(hat.ActiveInHierarchy());
    EXPECT_EQ(hat.Tag(), "Hat");
    EXPECT_EQ(Object("/Managers/Stage").Layer(), 5);
    EXPECT_EQ(Object("/Managers/Boss").Layer(), 31);

    // Has to be fatal, since the next two lines index the list. The exact size also rules out any
    // extra component.
    ASSERT_EQ(player.Components().size(), 2u);
    EXPECT_EQ(player.Components()[0]->TypeName(), "Probe");
    EXPECT_EQ(player.Components()[1]->TypeName(), "Marker");
    const Probe& probe = *Get<Probe>("/Player");
    EXPECT_TRUE(probe.Enabled());
    EXPECT_EQ(probe.label, "player");
    EXPECT_EQ(probe.count, 7);
    // 2.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(probe.speed, 2.5f);
    EXPECT_EQ(probe.ease, Ease::OutBack);
    EXPECT_TRUE(probe.flag);
    ExpectNear(probe.offset, {0.5f, -1, 4});
    EXPECT_EQ(probe.tint, (Rgba8{255, 128, 0, 255}));
    EXPECT_THAT(probe.steps, ElementsAre(3, 1, 2));
    EXPECT_THAT(probe.range, ElementsAre(-1.5f, 1.5f));
    EXPECT_FALSE(probe.pingOnCreate);  // not in the file: the constructor's value stays
    const Marker& marker = *Get<Marker>("/Player");
    EXPECT_FALSE(marker.Enabled());
    EXPECT_EQ(marker.value, 42);
}

TEST_F(SceneFileTest, ReferencesResolveByAbsolutePathRelativePathAndIdInEitherDirection) {
    LoadActive(kData / "level.json");
    SceneObject& player = Object("/Player");
    const Probe& playerProbe = *Get<Probe>("/Player");
    // Addresses are compared, so the reference must lead to the very object in the scene and not
    // to an equal one.
    EXPECT_EQ(playerProbe.buddy.Get(), &Object("/Player/Model"));
    EXPECT_EQ(playerProbe.partner.Get(), Get<Probe>("/Managers/Boss"));   // id, forwards
    EXPECT_EQ(playerProbe.marker.Get(), Get<Marker>("/Managers/Stage"));  // absolute, forwards
    // Hat is inactive, so references reach inactive objects as well. The empty last entry keeps
    // its place in the list.
    EXPECT_THAT(Targets(playerProbe.group), ElementsAre(&player, &Object("/Player/Model/Hat"),
                                                        &Object("/Managers/Boss"), nullptr));

    const Probe& modelProbe = *Get<Probe>("/Player/Model");
    EXPECT_EQ(modelProbe.buddy.Get(), &Object("/Player/Shadow"));
    EXPECT_EQ(modelProbe.partner.Get(), &playerProbe);

    const Probe& bossProbe = *Get<Probe>("/Managers/Boss");
    EXPECT_EQ(bossProbe.buddy.Get(), &Object("/Managers/Stage"));
    EXPECT_EQ(bossProbe.partner.Get(), &playerProbe);  // id, backwards
}

// In the expected lists, a2 is created but not enabled because only the component is disabled,
// while c1 gives nothing because its object is inactive. Depth first means that e1, the child of
// B, comes before B's sibling f1, and that D waits for the whole of A.
TEST_F(SceneFileTest, BuildingRunsNoMomentsThenAllCreationsDepthFirstPrecedeAllEnables) {
    const fs::path file = temp_.Write("moments.json", R"({"objects": [
      {"name": "A",
       "components": [{"type": "Probe", "fields": {"label": "a1"}},
                      {"type": "Probe", "enabled": false, "fields": {"label": "a2"}}],
       "children": [
         {"name": "B", "components": [{"type": "Probe", "fields": {"label": "b1"}}],
          "children": [{"name": "E", "components": [{"type": "Probe", "fields": {"label": "e1"}}]}]},
         {"name": "C", "active": false, "components": [{"type": "Probe", "fields": {"label": "c1"}}]},
         {"name": "F", "components": [{"type": "Probe", "fields": {"label": "f1"}}]}]},
      {"name": "D", "components": [{"type": "Probe", "fields": {"label": "d1"}}]}]})");
    // Starts with an entry so that the emptiness check below fails if the builder is never called.
    std::vector<std::string> duringBuild{"builder never ran"};
    // Calls LoadSceneFile from a hand-written builder to take a snapshot between the end of
    // reading and the first moment. The lambda holds references to locals, while engine_ outlives
    // them, so the scene must not be loaded after the test body ends.
    engine_.AddScene("moments", [&](Scene& into) {
        const bool ok = LoadSceneFile(file, into);
        duringBuild = Moments();
        return ok;
    });

    ASSERT_TRUE(engine_.LoadScene("moments"));
    EXPECT_THAT(duringBuild, IsEmpty());
    // Labels are fields, so they also show that values were in place before any moment.
    EXPECT_THAT(Moments(), ElementsAre("a1.create", "a2.create", "b1.create", "e1.create",
                                       "f1.create", "d1.create", "a1.enable", "b1.enable",
                                       "e1.enable", "f1.enable", "d1.enable"));

    Moments().clear();
    engine_.Step(0.02f);
    // First-frame moments wait for a step, and a2 and c1 are absent because neither has been
    // enabled.
    EXPECT_THAT(Moments(), ElementsAre("a1.firstFrame", "b1.firstFrame", "e1.firstFrame",
                                       "f1.firstFrame", "d1.firstFrame"));

    Moments().clear();
    // Activation brings the creation that was put off and then the enable, both within this call
    // and without a step.
    Object("/A/C").SetActive(true);
    EXPECT_THAT(Moments(), ElementsAre("c1.create", "c1.enable"));
}

TEST_F(SceneFileTest, BoundListenersRunInFileOrderBeforeCodeListenersWhateverTheirTargetsState) {
    // "off" is disabled and created after the button; "later" sits on an inactive object and
    // is never created. The button raises its signal from its own creation moment.
    const fs::path file = temp_.Write("bindings.json", R"({"objects": [
      {"name": "Button",
       "components": [{"type": "Probe", "fields": {"label": "button", "pingOnCreate": true},
         "bindings": [
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "Ping"},
           {"signal": "onPing", "target": "#later", "component": "Probe", "operation": "TakeInt", "arg": 5},
           {"signal": "onPing", "target": "/Listeners/Later", "component": "Probe", "operation": "TakeFloat", "arg": 2.5},
           {"signal": "onPing", "target": "/Listeners/Later", "component": "Probe", "operation": "TakeText", "arg": "hi"},
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "TakeBool", "arg": false},
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "TakeObject", "arg": "./Icon"},
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "TakeObject", "arg": null},
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "TakeProbe",
            "arg": {"object": "/Listeners/Later", "component": "Probe"}},
           {"signal": "onPing", "target": "/Listeners/Off", "component": "Probe", "operation": "TakeProbe",
            "arg": {"object": "."}}]}],
       "children": [{"name": "Icon"}]},
      {"name": "Listeners", "children": [
        {"name": "Off", "components": [{"type": "Marker"},
                                       {"type": "Probe", "enabled": false, "fields": {"label": "off"}}]},
        {"name": "Later", "id": "later", "active": false,
         "components": [{"type": "Probe", "fields": {"label": "later"}}]}]}]})");
    // One entry per binding, in file order. "#later" finds its target by id. "./Icon" and "."
    // start from the object that carries the binding, so they give /Button/Icon and the button
    // itself, whose Probe arrives although no component is named. A null argument is passed on as
    // null and does not cancel the call.
    const std::vector<std::string> bound{"off.Ping",
                                         "later.TakeInt(5)",
                                         "later.TakeFloat(2.5)",
                                         "later.TakeText(hi)",
                                         "off.TakeBool(false)",
                                         "off.TakeObject(/Button/Icon)",
                                         "off.TakeObject(null)",
                                         "off.TakeProbe(later)",
                                         "off.TakeProbe(button)"};

    LoadActive(file);
    // The button comes first in the file, so its creation raises the signal before Off is created,
    // and all nine calls fall between "button.create" and "off.create". Off is disabled and Later
    // is inactive, so neither adds an enable entry.
    std::vector<std::string> expected{"button.create"};
    expected.insert(expected.end(), bound.begin(), bound.end());
    expected.insert(expected.end(), {"off.create", "button.enable"});
    EXPECT_EQ(Moments(), expected);

    Probe& button = *Get<Probe>("/Button");
    button.onPing.Add([] { Moments().push_back("code"); });
    Moments().clear();
    // By now Off is created but still disabled and Later is still not created, yet both answer
    // exactly as they did during the load.
    button.onPing.Raise();
    expected = bound;
    expected.push_back("code");
    EXPECT_EQ(Moments(), expected);
}

TEST_F(SceneFileTest, TemplateCopyRemapsReferencesInsideItsSubtreeAndKeepsThoseOutside) {
    LoadActive(kData / "level.json");
    Moments().clear();
    // The template's objects go into the active scene but are inactive, so reading them leaves no
    // moments.
    SceneObject* coin = LoadTemplateFile(kData / "coin.json", engine_.ActiveScene());
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->OwnerScene(), &engine_.ActiveScene());
    EXPECT_FALSE(coin->ActiveInHierarchy());
    EXPECT_THAT(Moments(), IsEmpty());

    SceneObject* copy = engine_.Instantiate(*coin);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, coin);
    SceneObject* sparkle = copy->Find("Sparkle");
    ASSERT_NE(sparkle, nullptr);
    // The copy must have a child of its own. Without this, the remapping checks below would also
    // pass for references that still lead into the template.
    ASSERT_NE(sparkle, coin->Find("Sparkle"));
    EXPECT_EQ(copy->Tag(), "Coin");
    EXPECT_EQ(copy->Layer(), 3);
    ExpectNear(copy->LocalScale(), {0.5f, 0.5f, 0.5f});

    const Probe& copied = *copy->GetComponent<Probe>();
    EXPECT_EQ(copied.label, "coin");
    EXPECT_EQ(copied.count, 10);
    EXPECT_THAT(copied.steps, ElementsAre(1, 2));
    EXPECT_EQ(copied.tint, (Rgba8{10, 20, 30, 40}));
    EXPECT_EQ(copied.buddy.Get(), sparkle);
    EXPECT_EQ(copied.partner.Get(), sparkle->GetComponent<Probe>());
    EXPECT_EQ(copied.marker.Get(), Get<Marker>("/Managers/Stage"));
    // One list mixes both cases: the entry for the template's root now leads to the copy, while
    // /Player, outside the subtree, stays as it was.
    EXPECT_THAT(Targets(copied.group), ElementsAre(copy, &Object("/Player")));
    // Remapping must change the copy alone, so the template still refers to its own child.
    EXPECT_EQ(coin->GetComponent<Probe>()->buddy.Get(), coin->Find("Sparkle"));

    const std::vector<BoundCall>& calls = copied.onPing.BoundListeners();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target.Get(), sparkle->GetComponent<Probe>());
    // std::get throws if the argument holds another alternative, so this checks its kind as well
    // as its target.
    EXPECT_EQ(std::get<Ref<SceneObject>>(calls[0].arg).Get(), copy);
    // Target and argument are remapped independently: this call keeps its outside target, the
    // player, but its argument now leads to the copy's own child.
    EXPECT_EQ(calls[1].target.Get(), Get<Probe>("/Player"));
    EXPECT_EQ(std::get<Ref<SceneObject>>(calls[1].arg).Get(), sparkle);

    EXPECT_FALSE(copy->ActiveSelf());  // the template's flag
    // Template and copy carry the same labels, so a single entry of each kind shows that the
    // template itself stayed silent.
    copy->SetActive(true);
    EXPECT_THAT(Moments(),
                ElementsAre("coin.create", "sparkle.create", "coin.enable", "sparkle.enable"));
}

TEST_F(SceneFileTest, TemplateReadIntoALiveSceneComesToLifeOnlyOnceFullyRead) {
    LoadActive(kData / "level.json");
    Moments().clear();
    const fs::path file = temp_.Write("pickup.json", R"({"template": {
      "name": "Pickup",
      "components": [{"type": "Probe", "fields": {"label": "pickup", "pingOnCreate": true, "buddy": "./Glow"},
        "bindings": [{"signal": "onPing", "target": "./Glow", "component": "Probe",
                      "operation": "TakeObject", "arg": "."}]}],
      "children": [{"name": "Glow", "components": [{"type": "Probe", "fields": {"label": "glow"}}]}]}})");

    std::string error;
    // This template is active, so it comes to life during the call. Its root pings from its own
    // creation moment, and the call reaches Glow ahead of "glow.create", which works only if the
    // children and bindings are complete before the first moment runs.
    SceneObject* pickup = LoadTemplateFile(file, engine_.ActiveScene(), &error);

    ASSERT_NE(pickup, nullptr) << error;
    EXPECT_TRUE(pickup->ActiveInHierarchy());
    EXPECT_EQ(pickup->GetComponent<Probe>()->buddy.Get(), pickup->Find("Glow"));
    EXPECT_THAT(Moments(), ElementsAre("pickup.create", "glow.TakeObject(/Pickup)", "glow.create",
                                       "pickup.enable", "glow.enable"));
}

TEST_F(SceneFileTest, HeldAsynchronousLoadRunsNoMomentsUntilActivationIsAllowed) {
    const fs::path boot = temp_.Write(
        "boot.json",
        R"({"objects": [{"name": "Title", "components": [{"type": "Probe", "fields": {"label": "title"}}]}]})");
    const fs::path stage = temp_.Write("levels/stage.json", R"({"objects": [
      {"name": "Runner", "components": [{"type": "Probe", "fields": {"label": "runner"}}],
       "children": [{"name": "Feet", "components": [{"type": "Probe", "fields": {"label": "feet"}}]}]}]})");
    // List order gives the indices, and the name is the stem without its directory, so
    // "levels/stage.json" is found as "stage".
    AddSceneFiles(engine_, {boot, stage});
    EXPECT_EQ(engine_.SceneIndex("boot"), 0);
    EXPECT_EQ(engine_.SceneIndex("stage"), 1);
    ASSERT_TRUE(engine_.LoadScene(0));
    // Uses up the first-frame moment of "title", which would otherwise appear in the list that has
    // to stay empty below.
    engine_.Step(0.02f);
    Moments().clear();

    engine_.SetAsyncLoadSeconds(0.5);
    AsyncSceneLoad load = engine_.LoadSceneAsync("stage");
    // Set before any frame runs, so the load has no chance to activate first.
    load.AllowActivation(false);
    engine_.RunFrames(40, 0.05f);  // twice the load time

    EXPECT_THAT(Moments(), IsEmpty());
    // Progress stops at 0.9 while activation is held back; the remainder stands for the activation
    // itself.
    EXPECT_FLOAT_EQ(load.Progress(), 0.9f);
    EXPECT_FALSE(load.IsDone());
    EXPECT_EQ(engine_.ActiveScene().Name(), "boot");

    load.AllowActivation(true);
    // One step is enough to finish a load that was merely waiting. The old scene is disabled
    // before the new one is created, and no first-frame moment of the new scene falls within this
    // step.
    engine_.Step(0.05f);
    EXPECT_TRUE(load.IsDone());
    EXPECT_EQ(engine_.ActiveScene().Name(), "stage");
    EXPECT_THAT(Moments(), ElementsAre("title.disable", "runner.create", "feet.create",
                                       "runner.enable", "feet.enable"));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(SceneFileTest, DeclaredMaterialsHoldExactlyTheirValuesFromTheFirstMomentOn) {
    MaterialLibrary& library = engine_.GetService<MaterialLibrary>();
    // A material of the name from before keeps its identity but none of its old values.
    Material& road = library.Define("Road");
    // Each value set here differs from what the file gives or leaves out, so anything that
    // survives the load shows up in the checks below.
    road.color = Rgba8{200, 0, 0, 255}.ToFloat();
    road.SetColor("_Glow", Vec4(1));
    road.texture = "Old/Dirt";
    road.mainTextureScale = {5, 5};
    const fs::path file = temp_.Write("painted.json", R"({
      "materials": [
        {"name": "Road", "color": "#336699", "texture": "Road/Asphalt", "tiling": [1, 8],
         "offset": [0.5, -0.25],
         "colors": {"_EmissionColor": [0, 0, 0, 255], "_RimColor": "#ff800080"}},
        {"name": "Plain"},
        {"name": "Sky/Night", "color": [10, 20, 30]}
      ],
      "objects": [
        {"name": "Street", "components": [{"type": "Probe", "fields": {"label": "street", "material": "Road"}}]},
        {"name": "Sky", "components": [{"type": "Probe", "fields": {"label": "sky", "material": "Sky/Night"}}]}
      ]})");

    LoadActive(file);

    // Each probe reports its material right after its creation, with the texture from the file, so
    // the materials are in place before the first object is created.
    EXPECT_THAT(
        Moments(),
        ElementsAre("street.create", "street.material Road textured \"Road/Asphalt\"", "sky.create",
                    "sky.material Sky/Night textured \"\"", "street.enable", "sky.enable"));
    // The load refills the existing material in place, so references such as road stay valid and
    // can be used for the checks that follow.
    EXPECT_EQ(library.Find("Road"), &road);
    EXPECT_EQ(road.name, "Road");
    // Six hex digits leave alpha at 255, and so does an array of three numbers. With eight digits
    // the last pair is alpha: "#ff800080" reads as 255, 128, 0, 128.
    EXPECT_EQ(Bytes(road.color), (Rgba8{0x33, 0x66, 0x99, 255}));
    ASSERT_EQ(road.colors.size(), 2u);
    EXPECT_EQ(Bytes(road.GetColor("_EmissionColor")), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(Bytes(road.GetColor("_RimColor")), (Rgba8{255, 128, 0, 128}));
    EXPECT_FALSE(road.HasColor("_Glow"));
    EXPECT_EQ(road.texture, "Road/Asphalt");
    EXPECT_EQ(road.mainTextureScale, Vec2(1, 8));
    EXPECT_EQ(road.mainTextureOffset, Vec2(0.5f, -0.25f));

    const Material* plain = library.Find("Plain");
    ASSERT_NE(plain, nullptr);
    // "Plain" gives nothing but a name, so these are the defaults: white, no texture, tiling 1 and
    // offset 0.
    EXPECT_EQ(plain->color, Vec4(1, 1, 1, 1));
    EXPECT_TRUE(plain->colors.empty());
    EXPECT_EQ(plain->texture, "");
    EXPECT_EQ(plain->mainTextureScale, Vec2(1, 1));
    EXPECT_EQ(plain->mainTextureOffset, Vec2(0, 0));
    const Material* sky = library.Find("Sky/Night");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(Bytes(sky->color), (Rgba8{10, 20, 30, 255}));
    // Road, Plain and Sky/Night: declaring Road in the file has not added a second entry for it.
    EXPECT_EQ(library.Count(), 3u);

    // Loading the scene again starts its materials afresh from the file.
    road.color = Vec4(0);
    road.texture = "Changed";
    // The scene is already registered, so its name is enough, and LoadActive would register the
    // file again.
    ASSERT_TRUE(engine_.LoadScene("painted"));
    EXPECT_EQ(Bytes(road.color), (Rgba8{0x33, 0x66, 0x99, 255}));
    EXPECT_EQ(road.texture, "Road/Asphalt");
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(SceneFileTest, RenderSettingsTakeTheFilesValuesOnLoadAndKeepTheRest) {
    RenderSettings& look = engine_.GetService<RenderSettings>();
    // The file does not mention this setting, so the value must still be there after the load.
    look.skyMaterial = "Sky/Day";
    const fs::path file = temp_.Write("misty.json", R"({
      "renderSettings": {"fog": true, "fogColor": [180, 226, 255], "fogDensity": 0.0005,
                         "shadowDistance": 30, "ambientColor": "#76808c"},
      "objects": [{"name": "Ground"}]})");
    LoadActive(file);
    EXPECT_TRUE(look.fog);
    EXPECT_EQ(Bytes(look.fogColor), (Rgba8{180, 226, 255, 255}));
    EXPECT_FLOAT_EQ(look.fogDensity, 0.0005f);
    EXPECT_FLOAT_EQ(look.shadowDistance, 30);
    EXPECT_EQ(Bytes(look.ambientColor), (Rgba8{0x76, 0x80, 0x8c, 255}));
    EXPECT_EQ(look.skyMaterial, "Sky/Day");

    // A file with a problem further on changes none of them.
    look.fogDensity = 0.25f;
    // The unknown component type comes after the render settings in the file, so they may be
    // applied only once the whole file has been read successfully. 0.25 differs from both 0.75 and
    // the earlier 0.0005, so the final check can tell which value is in force.
    const fs::path broken = temp_.Write("broken.json", R"({
      "renderSettings": {"fogDensity": 0.75},
      "objects": [{"name": "Ground", "components": [{"type": "Nope"}]}]})");
    // LoadActive does not suit this case, since it expects the load to succeed without logging an
    // error.
    AddSceneFiles(engine_, {broken});
    EXPECT_FALSE(engine_.LoadScene("broken"));
    EXPECT_FLOAT_EQ(look.fogDensity, 0.25f);
}

TEST_F(SceneFileTest, SceneListWarnsWhenTwoFilesShareAName) {
    const std::string scene = R"({"objects": []})";
    AddSceneFiles(engine_,
                  {temp_.Write("a/stage.json", scene), temp_.Write("b/stage.json", scene)});
    EXPECT_EQ(engine_.SceneCount(), 2);
    // Both files are kept, and the shared name leads to the one listed first.
    EXPECT_EQ(engine_.SceneIndex("stage"), 0);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace engine
