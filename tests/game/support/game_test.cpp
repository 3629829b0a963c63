/*
 * Gives the game tests their common ground: type registration, service doubles, object making,
 * comparisons, log counting and the fixture that holds the engine. A test gets its objects through
 * Load, whose Maker fills a scene that then comes alive, or through the fixture's own Maker, which
 * adds to the live scene. Doubles and ad files have to be in place before the code that reads them
 * starts. The test then moves time on by running frames, with FramesFor turning seconds into a
 * count.
 */
#include "tests/game/support/game_test.hpp"

#include <cmath>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/scene/resources.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/game_types.hpp"
#include "publisher/ads/ads_types.hpp"
#include "publisher/analytics/analytics_types.hpp"
#include "tests/publisher/ads/ads_fixture.hpp"

namespace game_test {

// Rounds up, so a part of a frame costs a whole one: 0.01 s is 0.6 and gives 1. The small
// subtraction absorbs floating-point error, so a product a hair above 48 gives 48 and not 49.
int FramesFor(double seconds) {
    return static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
}

void RegisterTypes() {
    // A static local is initialised on the first call alone, so later fixtures in the same process
    // skip the registration.
    static const bool registered = [] {
        engine::RegisterEngineTypes();
        Kestavo::RegisterAdsTypes();
        Kestavo::RegisterAnalyticsTypes();
        RegisterGameTypes();
        return true;
    }();
    (void)registered;
}

void InstallOfflineDevice(engine::Engine& e) {
    Install<engine::Device, engine::FakeDevice>(e);
    Install<engine::HttpClient, engine::FakeHttpClient>(e);
    engine::SettingsStore& store = e.GetService<engine::Settings>().store();
    // Written only when absent, so an id the test stored beforehand is kept.
    if (!store.HasKey("PREF_IDCU"))
        store.SetString("PREF_IDCU", "0123456789abcdef0123456789abcdef");
}

const char* const kInterstitialUnit = ads_test::kInterstitialUnit;

void WriteAdsFiles(const engine::testing::TempDir& dir) {
    dir.Write("content/AdUnitIDs.asset", ads_test::AdUnitIDFile());
    // The raw string is left open before the key and closed after it, so the key lands between the
    // JSON quotes.
    dir.Write("config.json", std::string(R"({"ads": {"sdkKey": ")") + ads_test::kSdkKey + R"("}})");
}

// `dir` must already hold what WriteAdsFiles writes, since the config is loaded here and the asset
// is looked up under content.
void UseAdsFiles(engine::Engine& e, const std::filesystem::path& dir) {
    e.GetService<engine::Resources>().AddRoot(dir / "content");
    e.GetService<engine::Config>().Load(dir / "config.json");
    Install<engine::Attribution, engine::RecordingAttribution>(e);
}

// ---- objects --------------------------------------------------------------------------------

engine::SceneObject* Maker::Object(std::string name, engine::SceneObject* parent) {
    // With a scene under construction the object goes into that one; otherwise the engine puts it
    // in the live scene.
    return building_ ? engine_.CreateObjectIn(*building_, std::move(name), parent)
                     : engine_.CreateObject(std::move(name), parent);
}

engine::SceneObject* Maker::Hidden(std::string name, engine::SceneObject* parent) {
    engine::SceneObject* o = Object(std::move(name), parent);
    // Switched off before the caller can add a component, so even in the live scene a component
    // added later waits.
    o->SetActive(false);
    return o;
}

engine::SceneObject* Maker::Child(engine::SceneObject* parent, std::string name,
                                  engine::Vec3 localPosition) {
    engine::SceneObject* o = Object(std::move(name), parent);
    o->SetLocalPosition(localPosition);
    return o;
}

engine::BoxCollider* Maker::Trigger(const std::string& tag, engine::Vec3 at,
                                    std::optional<engine::Vec3> size) {
    engine::SceneObject* o = Object(tag);
    o->SetTag(tag);
    o->SetPosition(at);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    // With no size given, the collider keeps its own default.
    if (size) box->size = *size;
    return box;
}

engine::Animator* AddAnimator(engine::SceneObject& o,
                              std::vector<engine::AnimatorParameter> parameters) {
    auto* animator = o.AddComponent<engine::Animator>();
    animator->parameters = std::move(parameters);
    return animator;
}

engine::RigidBody* AddKinematicBody(engine::SceneObject& o) {
    auto* body = o.AddComponent<engine::RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    return body;
}

// ---- checks ---------------------------------------------------------------------------------

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSameRotation(engine::Quat actual, engine::Quat expected) {
    // q and -q are the same rotation and their dot product is -1, hence the absolute value. For
    // unit quaternions the dot is the cosine of half the angle between them, so this tolerance
    // lets through about half a degree.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
}

int CountLogged(const engine::LogCapture& log, engine::LogLevel level,
                const engine::SceneObject& object, const std::string& part) {
    int count = 0;
    for (const std::string& text : log.Texts(level)) {
        // A line counts once, and only if it holds both texts. These are plain substring matches:
        // an empty `part` fits any line, and the path King1 is also found in King10.
        count +=
            text.find(object.Path()) != std::string::npos && text.find(part) != std::string::npos;
    }
    return count;
}

bool Logged(const engine::LogCapture& log, engine::LogLevel level,
            const engine::SceneObject& object, const std::string& part) {
    return CountLogged(log, level, object, part) > 0;
}

// ---- the fixture ----------------------------------------------------------------------------

GameTest::GameTest() {
    engine::Log::SetStderrEnabled(false);
    RegisterTypes();
}

GameTest::~GameTest() {
    // The switch is global to the process, so it is turned back on for whatever runs after this
    // test.
    engine::Log::SetStderrEnabled(true);
}

void GameTest::Load(const std::function<void(Maker&)>& build) {
    // The builder is captured by copy, so the stored scene does not depend on the caller's
    // function object staying alive.
    engine_.AddScene("test", [this, build](engine::Scene& s) {
        Maker make(engine_, s);
        build(make);
        return true;
    });
    // Loaded by index because each call adds another scene under the same name; the newest is the
    // last one.
    ASSERT_TRUE(engine_.LoadScene(engine_.SceneCount() - 1));
}

std::filesystem::path GameTest::UseSettingsFile() {
    const std::filesystem::path file = dir_.Path() / "settings.json";
    engine_.GetService<engine::Settings>().UseFile(file);
    return file;
}

engine::ScriptedPointer& GameTest::Pointer() {
    engine::Input& input = engine_.GetService<engine::Input>();
    // Set up on the first call; later calls find the pointer already in place and leave the screen
    // size alone. The input keeps the address of the fixture's member, not a copy, so what a test
    // scripts on the result reaches the engine.
    if (&input.Source() != &pointer_) {
        input.SetScreenSize(kScreenWidth, kScreenHeight);
        input.SetSource(&pointer_);
    }
    return pointer_;
}

}  // namespace game_test
