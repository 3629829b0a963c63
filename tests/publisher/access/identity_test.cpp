// The device identity (custom user id, advertising id, tracking choice) and the install
// referrer, on a fake device or the real desktop one, with the real settings store.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/log/log.hpp"
#include "engine/platform/desktop_device.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/identifier.hpp"
#include "publisher/access/referrer.hpp"
#include "tests/support/temp_dir.hpp"

namespace Kestavo {
namespace {

using engine::Settings;

// Gives each test an engine of its own whose Device service is a fake one, in place before the
// test body runs. The tests build Identifier and Referrer objects themselves and compare what
// these return with what the settings store holds, as the store is what outlives such an object.
class IdentityTest : public ::testing::Test {
  protected:
    IdentityTest() {
        auto device = std::make_unique<engine::FakeDevice>(engine_);
        // The raw pointer has to be taken before the move, because the engine owns the device from
        // SetService on. It lets a test change the device id or answer a request later.
        device_ = device.get();
        engine_.SetService<engine::Device>(std::move(device));
    }

    engine::Engine engine_;
    engine::FakeDevice* device_;
    int readyCalls_ = 0;
};

TEST_F(IdentityTest, CustomUserIsTheDigestOfDeviceIdAndUtcSecond) {
    struct Case {
        const char* deviceId;
        std::int64_t utcMillis;
        const char* expected;  // md5 of the device id followed by the whole seconds
    };
    // The first two times differ by 999 ms but fall in the same second, 1700000000, so they must
    // give one digest. The third is a time before 1970: -86400000 ms is -86400 whole seconds.
    const Case cases[] = {
        {"00000000000000000000000000000001", 1700000000000, "10da3ccb56fa7d584fbbf7ffc67b808e"},
        {"00000000000000000000000000000001", 1700000000999, "10da3ccb56fa7d584fbbf7ffc67b808e"},
        {"00000000000000000000000000000001", -86400000, "eb87665f245059d8bb42c9d2a5af2f73"},
    };
    for (const Case& c : cases) {
        // Without this the id stored by the previous case would be returned again, and the digest
        // of the new device id and time would not be checked.
        Settings::Store().DeleteAll();
        device_->deviceId = c.deviceId;
        engine::WallClock::Get().SetUtcNowForTests(c.utcMillis);
        Identifier identifier(nullptr);
        EXPECT_EQ(identifier.CustomUser(), c.expected) << "at " << c.utcMillis << " ms";
        // Reading the id also stores it, which is what keeps it the same for later readers.
        EXPECT_EQ(Settings::Store().GetString("PREF_IDCU"), c.expected);
    }
}

TEST_F(IdentityTest, CustomUserIsMadeOnceWhoeverReadsFirst) {
    engine::WallClock::Get().SetUtcNowForTests(1700000000000);
    // The temporary is destroyed at the end of this statement, so the object created below cannot
    // be answering from a copy that this one kept.
    const std::string first = Identifier(nullptr).CustomUser();

    // Another reader, later, on a device whose id reads differently: still the stored id.
    engine::WallClock::Get().AdvanceForTests(5000);
    device_->deviceId = "ffffffffffffffffffffffffffffffff";
    Identifier later(nullptr);
    EXPECT_EQ(later.CustomUser(), first);
    EXPECT_EQ(later.CustomUser(), first);
}

TEST_F(IdentityTest, CustomUserReachesTheDiskAtOnce) {
    engine::testing::TempDir dir;
    const auto file = dir.Path() / "settings.json";
    // The store is pointed at the file before the id is made, so that the write caused by the read
    // below lands there.
    engine_.GetService<Settings>().UseFile(file);

    const std::string id = Identifier(nullptr).CustomUser();

    // No quit, no focus change: the file must hold the id already.
    const auto saved = nlohmann::json::parse(engine::testing::ReadBytes(file));
    EXPECT_EQ(saved["values"]["PREF_IDCU"], id);
}

// The stored id is what the SDKs already know the player by: any text is kept as it stands,
// and only an empty or non-text value is made again. No id reaches the log either way.
TEST_F(IdentityTest, StoredIdIsKeptUnlessEmptyOrNotAText) {
    // A remade id can be compared with a constant because the device id and the clock are both
    // fixed before the loop.
    constexpr const char* kMade = "10da3ccb56fa7d584fbbf7ffc67b808e";  // device 0...01 at 1.7e9 s
    struct Case {
        const char* what;
        std::function<void()> store;
        std::string expected;  // returned, and what the store holds afterwards
        int warnings;
    };
    // Returns an action that writes the text when the case runs. The value is captured by copy,
    // since the parameter is gone by then.
    const auto text = [](std::string value) {
        return [value] { Settings::Store().SetString("PREF_IDCU", value); };
    };
    const Case cases[] = {
        {"absent", [] {}, kMade, 0},
        {"valid", text("0f1e2d3c4b5a69788796a5b4c3d2e1f0"), "0f1e2d3c4b5a69788796a5b4c3d2e1f0", 0},
        {"upper-case hex", text("0F1E2D3C4B5A69788796A5B4C3D2E1F0"),
         "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 0},
        {"short", text("0f1e2d3c4b5a6978"), "0f1e2d3c4b5a6978", 0},
        {"not hex", text("player-7 \xc3\xa9t\xc3\xa9"), "player-7 \xc3\xa9t\xc3\xa9", 0},
        {"empty", text(""), kMade, 1},
        {"an int", [] { Settings::Store().SetInt("PREF_IDCU", 7); }, kMade, 1},
    };
    device_->deviceId = "00000000000000000000000000000001";
    engine::WallClock::Get().SetUtcNowForTests(1700000000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::Store().DeleteAll();
        c.store();
        // Capture begins after the store is filled, so the counts below concern the reads and not
        // the setup.
        engine::LogCapture log;

        EXPECT_EQ(Identifier(nullptr).CustomUser(), c.expected);
        EXPECT_EQ(Settings::Store().GetString("PREF_IDCU"), c.expected);
        // The first read has replaced a bad value, so this one finds a good id. The warning count
        // below spans both reads, and a second warning would make it 2.
        EXPECT_EQ(Identifier(nullptr).CustomUser(), c.expected) << "a second read";

        // An assertion that stops the test, because the next check indexes the first warning and
        // needs it to exist.
        ASSERT_EQ(log.Count(engine::LogLevel::Warning), c.warnings);
        if (c.warnings > 0) {
            EXPECT_NE(log.Texts(engine::LogLevel::Warning)[0].find("PREF_IDCU"), std::string::npos);
        }
        for (const engine::LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(c.expected), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(device_->deviceId), std::string::npos) << line.text;
        }
    }
}

TEST_F(IdentityTest, DesktopAnswersWithinInitialize) {
    engine::testing::TempDir dir;
    // The desktop device takes the place of the fake one, so device_ plays no part in the rest of
    // this test.
    engine_.SetService<engine::Device>(
        std::make_unique<engine::DesktopDevice>(engine_, dir.Path()));
    // Starts from 1 so that the 0 expected at the end can come only from the device's answer and
    // not from a value that was already there.
    Settings::Store().SetInt("PREF_TRACKING_ENABLED", 1);
    bool readyBeforeReturn = false;
    // The callback is written before the identifier exists, so it reaches it through this pointer.
    // It is set before initialize() is called; a callback during construction would find it null
    // and leave readyBeforeReturn false.
    Identifier* seen = nullptr;
    Identifier identifier([&] {
        ++readyCalls_;
        readyBeforeReturn = seen != nullptr && seen->IsIdentifierReady();
    });
    seen = &identifier;

    identifier.initialize();

    EXPECT_EQ(readyCalls_, 1);
    EXPECT_TRUE(readyBeforeReturn);
    EXPECT_EQ(identifier.ForAdvertising(), "");
    EXPECT_FALSE(identifier.TrackingEnabled());
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(Settings::Store().GetInt("PREF_TRACKING_ENABLED", -1), 0);
    EXPECT_TRUE(engine::IsDeviceId(identifier.ForVendor()));
}

TEST_F(IdentityTest, PhoneAnswerArrivesLaterAndSetsTracking) {
    Identifier identifier([&] { ++readyCalls_; });
    identifier.initialize();
    // A frame passes with the request still unanswered, so time alone must not make the identifier
    // ready.
    engine_.Step(1.0f / 60);
    EXPECT_FALSE(identifier.IsIdentifierReady());
    EXPECT_TRUE(identifier.TrackingEnabled()) << "a fresh install reads as allowed";

    struct Answer {
        const char* id;
        bool tracking;
        int stored;
    };
    // Every answer rewrites the stored choice, whichever way it goes.
    const Answer answers[] = {{"ad-1", false, 0}, {"ad-2", true, 1}};
    for (const Answer& a : answers) {
        // The first answer belongs to the initialize() call above the loop; the second needs a new
        // request. The address comparison is true for the first element alone.
        if (&a != answers) identifier.initialize();
        device_->AnswerAdvertisingId(a.id, a.tracking, "");
        engine_.Step(1.0f / 60);
        EXPECT_TRUE(identifier.IsIdentifierReady());
        EXPECT_EQ(identifier.ForAdvertising(), a.id);
        EXPECT_EQ(identifier.TrackingEnabled(), a.tracking);
        EXPECT_EQ(Settings::Store().GetInt("PREF_TRACKING_ENABLED", -1), a.stored);
    }
    // One callback for each answer, so asking again reports ready again.
    EXPECT_EQ(readyCalls_, 2);
}

// The identifier is destroyed while its request is still open. The late answer must then neither
// run the callback nor write the tracking choice, since both would act for an object that no
// longer exists.
TEST_F(IdentityTest, AnswerForAGoneIdentifierIsDropped) {
    {
        Identifier identifier([&] { ++readyCalls_; });
        identifier.initialize();
    }
    device_->AnswerAdvertisingId("ad-1", false, "");
    engine_.Step(1.0f / 60);
    EXPECT_EQ(readyCalls_, 0);
    EXPECT_FALSE(Settings::Store().HasKey("PREF_TRACKING_ENABLED"));
}

TEST_F(IdentityTest, ReferrerNetworkFollowsTheStore) {
    Referrer referrer(nullptr);
    EXPECT_EQ(referrer.Network(), std::nullopt);
    EXPECT_FALSE(referrer.AlreadyHasReferrer());

    // The store changes behind the referrer's back, and the same object must see it: Network()
    // reads the store at the time of the call and does not keep a value from construction.
    Settings::Store().SetInt("PREF_REFERRER", 1);
    EXPECT_EQ(referrer.Network(), Network::Facebook);
    EXPECT_TRUE(referrer.AlreadyHasReferrer());

    referrer.SetNetwork(std::nullopt);
    EXPECT_EQ(Settings::Store().GetInt("PREF_REFERRER"), 1) << "no value must not delete";
    referrer.SetNetwork(Network::Network13);
    EXPECT_EQ(Settings::Store().GetInt("PREF_REFERRER"), 13);
}

// Every stored number from 1 to 13 reads back as the same value; only value 1 has a name.
TEST_F(IdentityTest, EveryNetworkKeepsItsNumberAndOnlyTheFirstHasAName) {
    struct Case {
        Network network;
        int stored;
        const char* name;
    };
    const Case cases[] = {
        {Network::Facebook, 1, "facebook"}, {Network::Network2, 2, ""},
        {Network::Network3, 3, ""},         {Network::Network4, 4, ""},
        {Network::Network5, 5, ""},         {Network::Network6, 6, ""},
        {Network::Network7, 7, ""},         {Network::Network8, 8, ""},
        {Network::Network9, 9, ""},         {Network::Network10, 10, ""},
        {Network::Network11, 11, ""},       {Network::Network12, 12, ""},
        {Network::Network13, 13, ""},
    };
    Referrer referrer(nullptr);
    // Checks both directions: the enum value written as a number, then the number written as a
    // plain int and read back as the enum value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        referrer.SetNetwork(c.network);
        EXPECT_EQ(Settings::Store().GetInt("PREF_REFERRER"), c.stored);
        Settings::Store().SetInt("PREF_REFERRER", c.stored);
        EXPECT_EQ(referrer.Network(), c.network);
        EXPECT_EQ(NetworkName(c.network), c.name);
    }
    // 0 and 14 lie just outside the known range on either side. They must give an empty name, like
    // the values that have none.
    EXPECT_EQ(NetworkName(static_cast<Network>(0)), "");
    EXPECT_EQ(NetworkName(static_cast<Network>(14)), "");
}

TEST_F(IdentityTest, ReferrerIsFinalWithinInitializeOrCompleteFind) {
    for (bool viaCompleteFind : {false, true}) {
        int calls = 0;
        Referrer* seen = nullptr;
        bool readyInCallback = false;
        Referrer referrer([&] {
            ++calls;
            // The pointer is not checked here, so the callback must not run before `seen` is set,
            // that is, not from the constructor.
            readyInCallback = seen->IsReferrerReady();
        });
        seen = &referrer;
        EXPECT_FALSE(referrer.IsReferrerReady());
        // Either call alone has to finish the search before it returns, as no frame is stepped and
        // the callback count is checked right after it.
        viaCompleteFind ? referrer.CompleteFind() : referrer.initialize();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(readyInCallback);
    }
}

}  // namespace
}  // namespace Kestavo
