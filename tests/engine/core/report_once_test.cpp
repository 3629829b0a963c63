/*
 * Checks that a ReportOnce member logs each distinct text once, prefixed with the type and scene
 * path of the behaviour holding it. The fixture puts a Reporter on an object named Managers; tests
 * send texts through its report and read them back from a LogCapture. Need builds on the same
 * memory: it hands back a live target, or logs the text and returns null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/report_once.hpp"
#include "engine/log/log.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A manager other behaviours reach through its `instance`.
struct Hub : Behaviour {
    static inline Ref<Hub> instance;
    int calls = 0;
};

struct Reporter : Behaviour {
    ReportOnce report{*this};
};

struct Unlisted : Behaviour {
    ReportOnce report{*this};
};

class ReportOnceTest : public ::testing::Test {
  protected:
    ReportOnceTest() {
        Log::SetStderrEnabled(false);
        RegisterComponent<Reporter>("Reporter");
        // The static outlives each test's engine, so it is cleared before a test relies on there
        // being no hub.
        Hub::instance.Reset();
        owner = engine.CreateObject("Managers")->AddComponent<Reporter>();
    }
    ~ReportOnceTest() override { Log::SetStderrEnabled(true); }

    // Declared before the engine, so it is still there while the engine is being destroyed.
    LogCapture log;
    Engine engine;
    Reporter* owner = nullptr;
};

TEST_F(ReportOnceTest, EachDistinctTextIsLoggedOnceWithTypeAndPath) {
    ReportOnce& report = owner->report;
    for (int i = 0; i < 3; ++i) {
        report.Error("goldSet is not set");
        report.Warning("stored \"StageLevel\" 40 is outside 0 to 27; using 9");
    }
    report.Error("no Hub instance; nothing is reset");
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre("Reporter on /Managers: goldSet is not set",
                            "Reporter on /Managers: no Hub instance; nothing is reset"));
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre("Reporter on /Managers: stored \"StageLevel\" 40 is outside 0 to 27; "
                            "using 9"));
    EXPECT_EQ(report.Who(), "Reporter on /Managers");
}

TEST_F(ReportOnceTest, NeedAnswersTheTargetOrNullAfterOneError) {
    ReportOnce& report = owner->report;
    const char* what = "no Hub instance; nothing is reset";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(report.Need(Hub::instance, what), nullptr);
    // The cast picks the raw pointer form, as a bare nullptr carries no Hub type. The text matches
    // the two calls above, so no second error is added.
    EXPECT_EQ(report.Need(static_cast<Hub*>(nullptr), what), nullptr);
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre("Reporter on /Managers: no Hub instance; nothing is reset"));

    Hub* hub = engine.CreateObject("Hub")->AddComponent<Hub>();
    Hub::instance = hub;
    EXPECT_EQ(report.Need(Hub::instance, what), hub);
    EXPECT_EQ(report.Need(hub, "no hub given"), hub);
    engine.Destroy(&hub->Object());
    // The Ref reads empty right after Destroy, with no Step in between. This text is new, so the
    // count goes from 1 to 2; the two successful calls logged nothing.
    EXPECT_EQ(report.Need(Hub::instance, "the hub is gone"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << "a new text is a new report";
}

TEST_F(ReportOnceTest, EachReporterKeepsItsOwnMemoryAndFollowsItsObjectsPath) {
    Reporter* other = engine.CreateObject("Other")->AddComponent<Reporter>();
    owner->report.Error("child 0 is missing");
    other->report.Error("child 0 is missing");
    owner->Object().SetName("Renamed");
    // The path is looked up when a text is reported, not when the Reporter is made, so the rename
    // shows here.
    owner->report.Error("child 1 is missing");
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre("Reporter on /Managers: child 0 is missing",
                            "Reporter on /Other: child 0 is missing",
                            "Reporter on /Renamed: child 1 is missing"));
}

TEST_F(ReportOnceTest, AnUnregisteredTypeIsNamedAsAComponent) {
    Unlisted* unlisted = engine.CreateObject("Loose")->AddComponent<Unlisted>();
    // Unlisted is never passed to RegisterComponent, so the prefix falls back to "component", and
    // the missing name causes no warning of its own.
    unlisted->report.Error("nothing to do");
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre("component on /Loose: nothing to do"));
    EXPECT_THAT(log.Texts(LogLevel::Warning), IsEmpty());
}

}  // namespace
}  // namespace engine::test
