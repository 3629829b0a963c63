// The daily access report end to end: the start-up hook, the real HTTP client and the real
// access server on 127.0.0.1 (a port the system picks), the real settings file. Each "run" is
// a fresh engine over the same settings file, as a new start of the app would be; none quits,
// so what survives is only what was flushed.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/statics.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/curl_http_client.hpp"
#include "engine/platform/desktop_device.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/pellora.hpp"
#include "tests/engine/platform/platform_test_support.hpp"
#include "tests/engine/platform/tls_test_support.hpp"
#include "tests/publisher/access/running_access_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/access-server/access_report_form.hpp"

namespace Kestavo {
namespace {

using access_server::testing::RunningServer;
using engine::LogLevel;
using engine::Settings;
using engine::testing::ReadBytes;
using engine::testing::TempDir;
using nlohmann::ordered_json;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kDeviceId = "0123456789abcdef0123456789abcdef";

std::int64_t UtcMillis(int year, int month, int day, int hour, int minute) {
    engine::CalendarTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    return engine::WallClock::SecondsFromCalendar(time) * 1000;
}

// A port on 127.0.0.1 that nothing listens on: bound by the system, then released.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Serves `server` on 127.0.0.1 (a port the system picks) from a thread; stopped and joined
// however the test ends.
struct Serving {
    explicit Serving(httplib::Server& served) : server(served) {
        server.set_keep_alive_timeout(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Serving() {
        server.stop();
        thread.join();
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

    httplib::Server& server;
    int port = 0;
    std::thread thread;
};

engine::HttpResult Answer(int status, bool connectionError = false) {
    engine::HttpResult result;
    result.status = status;
    result.connectionError = connectionError;
    return result;
}

void Launch() {
    RegisterPelloraStartupHook();
    engine::ResetStartupHooks();
    engine::RunStartupHooks();
}

// One start of the app on a phone (a fake device that answers the advertising id when told)
// or on the desktop.
struct AppRun {
    engine::Engine engine;
    engine::LogCapture log;
    engine::FakeDevice* phone = nullptr;
    engine::FakeHttpClient* fakeHttp = nullptr;

    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.text == text ? 1 : 0;
        return n;
    }
    int Errors() const {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.text.starts_with("[PELLORA] ERROR: ");
        return n;
    }
    // Lines that end a post: delivered or failed.
    int Outcomes() const {
        int n = Errors();
        for (const auto& line : log.Lines()) n += line.text.starts_with("[PELLORA] SUCCESSFUL: ");
        return n;
    }
    void AnswerAdvertisingId(std::string id, bool tracking) {
        phone->AnswerAdvertisingId(std::move(id), tracking, "");
        engine.Step(kFrame);
    }
    template <class Condition>
    bool StepUntil(Condition done) {
        return engine::testing::StepUntil(engine, done, std::chrono::seconds(20));
    }
    // Steps `seconds` of frames, a little slower than real time so HTTP answers keep up.
    void StepSeconds(double seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t Pending() { return engine::HttpClient::Get(engine).PendingCount(); }
};

struct RunSetup {
    std::string platform = "android";  // "desktop" for the real desktop device
    std::int64_t utcMillis = UtcMillis(2024, 3, 10, 12, 0);
    bool fakeHttp = false;
};

class AccessReportTest : public ::testing::Test {
  protected:
    AccessReportTest() { engine::Log::SetStderrLevel(LogLevel::Warning); }
    ~AccessReportTest() override { engine::Log::SetStderrLevel(LogLevel::Info); }

    void StartServer(int failStatus = 0) {
        server_.reset();
        server_ = std::make_unique<RunningServer>(
            access_server::ServerOptions{.out = reports_, .failStatus = failStatus});
    }
    void WriteConfig(const ordered_json& accessReport, const ordered_json& http = nullptr) {
        ordered_json config = {{"accessReport", accessReport}};
        if (!http.is_null()) config["http"] = http;
        engine::testing::WriteBytes(config_, config.dump());
    }
    // A new, empty device: no settings yet.
    void NewInstall() {
        settings_ = dir_.Path() / ("settings-" + std::to_string(++installs_) + ".json");
    }

    std::unique_ptr<AppRun> Start(const RunSetup& setup) {
        auto run = std::make_unique<AppRun>();
        engine::Engine& e = run->engine;
        e.GetService<Settings>().UseFile(settings_);
        if (std::filesystem::exists(config_)) e.GetService<engine::Config>().Load(config_);
        engine::WallClock::Get(e).SetUtcNowForTests(setup.utcMillis);
        if (setup.platform == "desktop") {
            e.SetService<engine::Device>(
                std::make_unique<engine::DesktopDevice>(e, dir_.Path() / "device"));
        } else {
            auto phone = std::make_unique<engine::FakeDevice>(e);
            phone->platformName = setup.platform;
            phone->deviceId = kDeviceId;
            phone->localeRegion = "GB";
            run->phone = phone.get();
            e.SetService<engine::Device>(std::move(phone));
        }
        if (setup.fakeHttp) {
            auto http = std::make_unique<engine::FakeHttpClient>(e);
            run->fakeHttp = http.get();
            e.SetService<engine::HttpClient>(std::move(http));
        } else {
            e.SetService<engine::HttpClient>(std::make_unique<engine::CurlHttpClient>(e));
        }
        return run;
    }

    std::vector<ordered_json> Reports() const {
        std::vector<ordered_json> lines;
        if (!std::filesystem::exists(reports_)) return lines;
        std::istringstream in(ReadBytes(reports_));
        for (std::string line; std::getline(in, line);) lines.push_back(ordered_json::parse(line));
        return lines;
    }
    nlohmann::json SettingsOnDisk() const {
        return nlohmann::json::parse(ReadBytes(settings_))["values"];
    }

    TempDir dir_;
    std::filesystem::path reports_ = dir_.Path() / "reports.jsonl";
    std::filesystem::path config_ = dir_.Path() / "config.json";
    std::filesystem::path settings_ = dir_.Path() / "settings.json";
    int installs_ = 0;
    std::unique_ptr<RunningServer> server_;
};

TEST_F(AccessReportTest, FirstStartReportsAnInstallAndFlushesWhatItStored) {
    StartServer();
    WriteConfig({{"url", server_->Url()}});
    auto run = Start({});
    Launch();
    EXPECT_EQ(run->Count("[PELLORA] INIT"), 1);
    run->AnswerAdvertisingId("ad-42", true);
    ASSERT_TRUE(run->StepUntil([&] { return run->Count("[PELLORA] SUCCESSFUL: 200") == 1; }));

    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string cuid = Settings::Store().GetString("PREF_IDCU");
    const ordered_json expected = {
        {"received", "2024-03-10T12:00:00Z"},
        {"cc", "GB"},
        {"platform", "android"},
        {"package_name", "com.kestavo.brovik"},
        {"cuid", cuid},
        {"idfv", kDeviceId},
        {"access_type", "install"},
        {"idfa", "ad-42"},
    };
    EXPECT_EQ(reports[0], expected);
    EXPECT_TRUE(engine::IsDeviceId(cuid));

    // Nothing quit or lost focus: both keys must be on disk already.
    const auto disk = SettingsOnDisk();
    EXPECT_EQ(disk.value("PREF_IDCU", ""), cuid);
    EXPECT_EQ(disk.value("PREF_LAST_ACCESS_DATE", ""), "2024-03-10");
}

// The once-a-day rule, in zones far ahead of and behind UTC: a new local day on the same UTC
// day posts nothing, a new UTC day on the same local day posts "access".
TEST_F(AccessReportTest, OncePerUtcDayWhateverTheLocalDay) {
    struct Moment {
        std::int64_t utcMillis;
        const char* expectedType;  // nullptr: no post
    };
    const Moment starts[] = {
        {UtcMillis(2024, 3, 10, 9, 0), "install"},  // +14: local 23:00 on the 10th
        {UtcMillis(2024, 3, 10, 11, 0), nullptr},   // +14: local 01:00 on the 11th
        {UtcMillis(2024, 3, 10, 23, 59), nullptr},  // -10: local 13:59 on the 10th
        {UtcMillis(2024, 3, 11, 1, 0), "access"},   // -10: local 15:00 on the 10th
        {UtcMillis(2024, 3, 11, 22, 0), nullptr},
    };
    StartServer();
    WriteConfig({{"url", server_->Url()}});
    for (const char* zone : {"UTC0", "XYZ-14", "HST10"}) {
        engine::testing::ScopedEnv tz("TZ", zone);
        NewInstall();
        std::string firstCuid;
        for (const Moment& start : starts) {
            SCOPED_TRACE(std::string(zone) + " at " + std::to_string(start.utcMillis));
            const size_t before = Reports().size();
            auto run = Start({.utcMillis = start.utcMillis});
            Launch();
            run->AnswerAdvertisingId("ad-42", true);
            if (start.expectedType == nullptr) {
                run->StepSeconds(0.1);
                EXPECT_EQ(run->Pending(), 0u);
                EXPECT_EQ(Reports().size(), before);
                EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 200"), 0);
                continue;
            }
            ASSERT_TRUE(run->StepUntil([&] { return run->Count("[PELLORA] SUCCESSFUL: 200"); }));
            const auto reports = Reports();
            ASSERT_EQ(reports.size(), before + 1);
            EXPECT_EQ(reports.back()["access_type"], start.expectedType);
            if (firstCuid.empty()) firstCuid = reports.back()["cuid"];
            EXPECT_EQ(reports.back()["cuid"], firstCuid);
        }
    }
}

// A server that always answers 500: the first post and `threshold` re-sends, each after one
// second of real time (the headless engine's real time is the sum of its frame times).
TEST_F(AccessReportTest, FailedPostsAreResentUpToThePlatformThreshold) {
    struct Case {
        const char* platform;
        std::optional<int> configured;
        int threshold;
    };
    const Case cases[] = {
        {"unknown", std::nullopt, 1}, {"ios", std::nullopt, 10}, {"android", 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        StartServer(500);
        ordered_json access = {{"url", server_->Url()}};
        if (c.configured) access["retryThreshold"] = *c.configured;
        WriteConfig(access);
        NewInstall();
        auto run = Start({.platform = c.platform});
        Launch();
        run->AnswerAdvertisingId("ad-42", true);

        // Real time at each error line, and at each frame that sent a re-send.
        std::vector<double> errorTimes;
        std::vector<double> resendTimes;
        bool waiting = run->Pending() > 0;
        const int maxFrames = (c.threshold + 3) * 2 * 60;
        for (int frame = 0; frame < maxFrames; ++frame) {
            run->StepSeconds(kFrame);
            const double now = run->engine.clock().realTime;
            if (run->Errors() > static_cast<int>(errorTimes.size())) errorTimes.push_back(now);
            if (!waiting && run->Pending() > 0) resendTimes.push_back(now);
            waiting = run->Pending() > 0;
            const bool settled =
                static_cast<int>(errorTimes.size()) == c.threshold && now > errorTimes.back() + 1.5;
            if (settled && !waiting) break;
        }
        EXPECT_EQ(run->Count("[PELLORA] ERROR: 500"), c.threshold);
        EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 500"), 0);
        EXPECT_FALSE(Settings::Store().HasKey("PREF_LAST_ACCESS_DATE"));
        run.reset();  // closes the client's connections, so the server stops at once
        const std::string console = server_->StopAndReadConsole();

        ASSERT_EQ(static_cast<int>(errorTimes.size()), c.threshold);
        ASSERT_EQ(resendTimes.size(), errorTimes.size());
        for (size_t i = 0; i < errorTimes.size(); ++i) {
            // The wait is one second of real time, give or take the frame it ends in.
            const double wait = resendTimes[i] - errorTimes[i];
            EXPECT_GE(wait, 1.0 - 1e-6) << "re-send " << i + 1;
            EXPECT_LE(wait, 1.0 + 1.5 * kFrame) << "re-send " << i + 1;
        }
        int posts = 0;
        for (size_t at = console.find("answered 500"); at != std::string::npos;
             at = console.find("answered 500", at + 1)) {
            ++posts;
        }
        EXPECT_EQ(posts, c.threshold + 1);
    }
}

TEST_F(AccessReportTest, RefusedConnectionLogsCodeZero) {
    WriteConfig({{"url", "http://127.0.0.1:" + std::to_string(FreePort()) + "/client/access"}});
    auto run = Start({.platform = "desktop"});
    Launch();
    ASSERT_TRUE(run->StepUntil([&] { return run->Errors() == 1; }));
    run->StepSeconds(1.5);
    EXPECT_TRUE(run->StepUntil([&] { return run->Pending() == 0; }));
    // Threshold 1 off the phones: one re-send, which fails silently.
    EXPECT_EQ(run->log.Texts(LogLevel::Info),
              (std::vector<std::string>{"[PELLORA] INIT", "[PELLORA] ERROR: 0"}));
}

// Fields 7 to 9 come and go with the tracking choice and the install network.
TEST_F(AccessReportTest, OptionalFieldsFollowTrackingAndNetwork) {
    struct Case {
        const char* what;
        const char* advertisingId;
        bool tracking;
        std::optional<int> network;
        ordered_json tail;  // the fields after "access_type"
    };
    const Case cases[] = {
        {"tracking allowed", "ad-42", true, std::nullopt, {{"idfa", "ad-42"}}},
        {"tracking refused", "ad-42", false, std::nullopt, ordered_json::object()},
        {"allowed without an id", "", true, std::nullopt, {{"idfa", ""}}},
        {"facebook install",
         "ad-42",
         true,
         1,
         {{"idfa", "ad-42"}, {"network", "facebook"}, {"deeplink_content", ""}}},
        {"other network, tracking refused", "ad-42", false, 2, ordered_json::object()},
    };
    StartServer();
    WriteConfig({{"url", server_->Url()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewInstall();
        auto run = Start({});
        if (c.network) Settings::Store().SetInt("PREF_REFERRER", *c.network);
        Launch();
        run->AnswerAdvertisingId(c.advertisingId, c.tracking);
        ASSERT_TRUE(run->StepUntil([&] { return run->Count("[PELLORA] SUCCESSFUL: 200"); }));
        ordered_json tail = ordered_json::object();
        bool past = false;
        const ordered_json report = Reports().back();
        for (const auto& [name, value] : report.items()) {
            if (past) tail[name] = value;
            past = past || name == "access_type";
        }
        EXPECT_EQ(tail, c.tail);
    }
}

// The ids go to the server and nowhere else: not into the app's log at any level, on a
// delivered report or on a refused one and its re-sends, nor onto the server's console. A
// stored id that is not lower-case hex is still the player's id: it is posted as it stands,
// and the server refuses it.
TEST_F(AccessReportTest, NoIdReachesAnyLogLine) {
    struct Case {
        const char* what;
        const char* storedCuid;  // nullptr: a fresh install makes one
        const char* outcome;
    };
    const Case cases[] = {
        {"made and delivered", nullptr, "[PELLORA] SUCCESSFUL: 200"},
        {"stored in upper case, refused", "0F1E2D3C4B5A69788796A5B4C3D2E1F0",
         "[PELLORA] ERROR: 400"},
    };
    constexpr const char* kAdvertisingId = "ad-7f3e9c21";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartServer();
        WriteConfig({{"url", server_->Url()}, {"retryThreshold", 2}});
        NewInstall();
        auto run = Start({});
        if (c.storedCuid != nullptr) Settings::Store().SetString("PREF_IDCU", c.storedCuid);
        Launch();
        run->AnswerAdvertisingId(kAdvertisingId, true);
        ASSERT_TRUE(run->StepUntil([&] { return run->Count(c.outcome) > 0; }));
        if (c.storedCuid != nullptr) {
            run->StepSeconds(2.5);
            EXPECT_TRUE(run->StepUntil([&] { return run->Pending() == 0; }));
            // The first post and the first re-send log; the last re-send fails silently.
            EXPECT_EQ(run->Count(c.outcome), 2);
        }
        const std::string cuid = Settings::Store().GetString("PREF_IDCU");
        if (c.storedCuid != nullptr) {
            EXPECT_EQ(cuid, c.storedCuid) << "posted and kept as it stands";
        }
        const std::string console = server_->StopAndReadConsole();

        for (const std::string& id : {cuid, std::string(kDeviceId), std::string(kAdvertisingId)}) {
            ASSERT_FALSE(id.empty());
            for (const engine::LogLine& line : run->log.Lines()) {
                EXPECT_EQ(line.text.find(id), std::string::npos) << line.level << ": " << line.text;
            }
            EXPECT_EQ(console.find(id.substr(0, 6)), std::string::npos) << console;
        }
    }
}

// A redirect counts only where it may lead: HTTPS or loopback, a few hops at most. Anything
// else returns the 3xx itself, which is a failed report.
TEST_F(AccessReportTest, RedirectsCountOnlyWhenFollowedToADelivery) {
    StartServer();
    httplib::Server redirector;
    // Plain HTTP to a host the URL rules do not count as loopback (they fail closed on the
    // IPv4-mapped form); should the rule break, the request still stays on this machine.
    const std::string elsewhere =
        "http://[::ffff:127.0.0.1]:" + std::to_string(server_->Port()) + "/client/access";
    redirector.Post("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere, 302);
    });
    redirector.Post(R"(/hops/(\d))", [&](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        res.set_redirect(left == 0 ? server_->Url() : "/hops/" + std::to_string(left - 1), 307);
    });
    const Serving serving(redirector);
    const int port = serving.port;

    struct Case {
        const char* path;
        const char* outcome;
    };
    const Case cases[] = {
        {"/away", "[PELLORA] ERROR: 302"},         // not followed
        {"/hops/3", "[PELLORA] ERROR: 307"},       // four redirects: one too many
        {"/hops/2", "[PELLORA] SUCCESSFUL: 200"},  // three, all on loopback
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WriteConfig({{"url", "http://127.0.0.1:" + std::to_string(port) + c.path}});
        NewInstall();
        auto run = Start({.platform = "desktop"});
        Launch();
        ASSERT_TRUE(run->StepUntil([&] { return run->Outcomes() > 0; }));
        EXPECT_EQ(run->Count(c.outcome), 1);
        const bool delivered = std::string_view(c.outcome).starts_with("[PELLORA] SUCCESSFUL");
        EXPECT_EQ(Settings::Store().HasKey("PREF_LAST_ACCESS_DATE"), delivered);
    }
    EXPECT_EQ(Reports().size(), 1u);
}

// Behind a redirect, the report arrives only if the POST is repeated with its form. A 301, 302
// or 303 would be followed by a bare GET that the target answers 200: that is no delivery.
TEST_F(AccessReportTest, OnlyARedirectThatKeepsThePostAndItsFormDelivers) {
    struct Received {
        std::string method;
        std::string body;
    };
    std::mutex mutex;
    std::vector<Received> atFinal;
    int redirected = 0;
    httplib::Server redirector;
    redirector.Post(R"(/moved/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ++redirected;
        res.set_redirect("/final", std::stoi(req.matches[1]));
    });
    const auto final = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        atFinal.push_back({req.method, req.body});
        res.set_content("welcome", "text/plain");
    };
    redirector.Get("/final", final);
    redirector.Post("/final", final);
    const Serving serving(redirector);
    const int port = serving.port;

    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        {
            std::lock_guard lock(mutex);
            atFinal.clear();
            redirected = 0;
        }
        const std::string path = "/moved/" + std::to_string(status);
        WriteConfig({{"url", "http://127.0.0.1:" + std::to_string(port) + path}});
        NewInstall();
        auto run = Start({.platform = "desktop"});
        Launch();
        ASSERT_TRUE(run->StepUntil([&] { return run->Outcomes() > 0; }));
        run->StepSeconds(1.5);  // time for the one re-send a failure gets off the phones
        ASSERT_TRUE(run->StepUntil([&] { return run->Pending() == 0; }));

        std::lock_guard lock(mutex);
        if (status == 307 || status == 308) {
            EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 200"), 1);
            EXPECT_EQ(run->Errors(), 0);
            EXPECT_EQ(redirected, 1);
            ASSERT_EQ(atFinal.size(), 1u);
            EXPECT_EQ(atFinal[0].method, "POST");
            EXPECT_NE(atFinal[0].body.find("&cuid="), std::string::npos) << atFinal[0].body;
            EXPECT_EQ(Settings::Store().GetString("PREF_LAST_ACCESS_DATE"), "2024-03-10");
        } else {
            EXPECT_EQ(run->Count("[PELLORA] ERROR: " + std::to_string(status)), 1);
            EXPECT_EQ(run->Outcomes(), 1) << "the re-send fails silently";
            EXPECT_EQ(redirected, 2) << "the failure is re-sent like any other";
            EXPECT_TRUE(atFinal.empty()) << "followed with a " << atFinal[0].method;
            EXPECT_FALSE(Settings::Store().HasKey("PREF_LAST_ACCESS_DATE"));
        }
    }
}

// Where the report goes, and what is refused; nothing here reaches a network.
TEST_F(AccessReportTest, UrlFollowsThePlatformAndThePlainHttpRule) {
    struct Case {
        const char* platform;
        const char* configured;  // nullptr: no accessReport.url in the config
        const char* posted;      // "": refused, nothing posted
    };
    const Case cases[] = {
        {"unknown", nullptr, "http://127.0.0.1:3000/client/access"},
        {"android", nullptr, "https://access.kestavo.com/client/access"},
        {"ios", nullptr, "https://access.kestavo.com/client/access"},
        {"android", "http://127.0.0.1:4000/client/access", "http://127.0.0.1:4000/client/access"},
        {"unknown", "https://reports.example.test/a", "https://reports.example.test/a"},
        {"unknown", "http://localhost:3000/client/access", "http://localhost:3000/client/access"},
        {"unknown", "http://192.0.2.7/client/access", ""},
        {"android", "http://localhost.example.test/client/access", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + (c.configured ? c.configured : "default"));
        std::filesystem::remove(config_);
        if (c.configured) WriteConfig({{"url", c.configured}});
        NewInstall();
        auto run = Start({.platform = c.platform, .fakeHttp = true});
        Settings::Store().SetInt("PREF_REFERRER", 1);
        Launch();
        run->AnswerAdvertisingId("ad-42", true);
        const auto& sent = run->fakeHttp->Requests();
        if (*c.posted == '\0') {
            EXPECT_TRUE(sent.empty());
            ASSERT_EQ(run->log.Count(LogLevel::Error), 1);
            const std::string error = run->log.Texts(LogLevel::Error)[0];
            EXPECT_TRUE(error.starts_with("[PELLORA] ")) << error;
            EXPECT_NE(error.find(c.configured), std::string::npos) << error;
            EXPECT_NE(error.find("accessReport.url"), std::string::npos) << error;
            EXPECT_NE(error.find(config_.string()), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].url, c.posted);
        std::vector<std::string> names;
        for (const auto& [name, value] : sent[0].fields) names.push_back(name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"cc", "platform", "package_name", "cuid", "idfv",
                                            "access_type", "idfa", "network", "deeplink_content"}));
        const engine::HttpOptions& options = sent[0].options;
        EXPECT_TRUE(options.followRedirects);
        EXPECT_LE(options.maxRedirects, 3);
        // A server that takes the connection and never answers must not hold the post for ever.
        EXPECT_EQ(options.timeoutSeconds, 30);
        ASSERT_TRUE(options.allowRedirect);
        EXPECT_FALSE(options.allowRedirect("http://reports.example.test/client/access"));
        EXPECT_TRUE(options.allowRedirect("https://reports.example.test/client/access"));
        EXPECT_TRUE(options.allowRedirect("http://127.0.0.1:9/client/access"));
    }
}

// Only a 2xx is a delivered report; the re-send waits a full second and posts the same form.
TEST_F(AccessReportTest, OnlyASuccessStatusIsADelivery) {
    struct Case {
        engine::HttpResult first;
        const char* line;
    };
    const Case cases[] = {
        {Answer(200), "[PELLORA] SUCCESSFUL: 200"}, {Answer(204), "[PELLORA] SUCCESSFUL: 204"},
        {Answer(301), "[PELLORA] ERROR: 301"},      {Answer(399), "[PELLORA] ERROR: 399"},
        {Answer(404), "[PELLORA] ERROR: 404"},      {Answer(503), "[PELLORA] ERROR: 503"},
        {Answer(0, true), "[PELLORA] ERROR: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NewInstall();
        auto run = Start({.platform = "desktop", .fakeHttp = true});
        Launch();
        engine::FakeHttpClient& http = *run->fakeHttp;
        ASSERT_EQ(http.Requests().size(), 1u);
        http.Answer(0, c.first);
        run->engine.Step(kFrame);
        EXPECT_EQ(run->Count(c.line), 1);
        const bool delivered = c.first.status / 100 == 2;
        EXPECT_EQ(Settings::Store().GetString("PREF_LAST_ACCESS_DATE", "new"),
                  delivered ? "2024-03-10" : "new");
        if (delivered) continue;

        run->StepSeconds(1.0 - 2 * kFrame);
        EXPECT_EQ(http.Requests().size(), 1u) << "re-sent before a second had passed";
        run->StepSeconds(4 * kFrame);
        ASSERT_EQ(http.Requests().size(), 2u);
        EXPECT_EQ(http.Requests()[1].fields, http.Requests()[0].fields);
        http.Answer(1, Answer(200));
        run->engine.Step(kFrame);
        EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 200"), 1);
        EXPECT_EQ(Settings::Store().GetString("PREF_LAST_ACCESS_DATE"), "2024-03-10");
    }
}

// The ad manager may read the id before the hook runs: that starts the reporter at once, and
// the hook then starts it over with new objects; the id stays the same throughout.
TEST_F(AccessReportTest, CustomUserIdReadBeforeTheHookStartsTheReporterEarly) {
    StartServer();
    WriteConfig({{"url", server_->Url()}});
    auto run = Start({.platform = "desktop"});
    const std::string early = Pellora::CustomUserID();
    EXPECT_EQ(run->Count("[PELLORA] INIT"), 1);
    EXPECT_EQ(run->Pending(), 1u) << "the desktop identity is ready at once, so it posts";
    EXPECT_EQ(Pellora::CustomUserID(), early);
    EXPECT_EQ(run->Count("[PELLORA] INIT"), 1) << "a second read does not start it again";

    Launch();
    EXPECT_EQ(run->Count("[PELLORA] INIT"), 2);
    EXPECT_EQ(Pellora::CustomUserID(), early);
    ASSERT_TRUE(run->StepUntil([&] { return run->Pending() == 0; }));

    // Both chains posted; only the current one heard its answer.
    EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 200"), 1);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        EXPECT_EQ(report["cuid"], early);
        EXPECT_EQ(report["access_type"], "install");
    }
    EXPECT_EQ(SettingsOnDisk().value("PREF_IDCU", ""), early);
}

// The report over HTTPS to a server on 127.0.0.1, with the app told (http.caBundleFile) to trust
// a test authority. A certificate the client cannot trust fails every post before the form is
// sent: each is a failure with code 0, re-sent as any failure is (ten times on a phone), and
// each says in a warning which URL was refused and why. Only the authority's certificate for
// this host is accepted.
TEST_F(AccessReportTest, OverHttpsOnlyATrustedCertificateForThisHostIsADelivery) {
    engine::testing::TestCertificateAuthority authority("Brovik Test CA");
    const std::filesystem::path caFile = dir_.Write("trusted-ca.pem", authority.Pem());
    const auto forThisHost = [&](long from, long until) {
        return authority.Issue(
            {.ipAddresses = {"127.0.0.1"}, .validFromSeconds = from, .validUntilSeconds = until});
    };
    constexpr long kDay = 24 * 3600;
    struct Case {
        const char* what;
        engine::testing::TestCertificate presented;
        const char* reason;  // piece of the TLS refusal; nullptr: delivered
    };
    const Case cases[] = {
        {"self-signed", engine::testing::MakeSelfSigned({.ipAddresses = {"127.0.0.1"}}),
         "self-signed certificate"},
        {"for another host", authority.Issue({.dnsNames = {"access.example.test"}}),
         "matches target host name '127.0.0.1'"},
        {"expired", forThisHost(-2 * kDay, -kDay), "certificate has expired"},
        {"from the trusted authority", forThisHost(-3600, kDay), nullptr},
    };
    constexpr const char* kAdvertisingId = "ad-5ec7e7";
    engine::Log::SetStderrLevel(LogLevel::Error);  // 33 expected warnings
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::vector<access_server::FormFields> received;
        const engine::testing::TlsServing server(c.presented, [&](httplib::Server& routes) {
            routes.Post("/client/access", [&](const httplib::Request& req, httplib::Response& res) {
                const access_server::FormCheck check = access_server::CheckAccessForm(req.body);
                std::lock_guard lock(mutex);
                received.push_back(check.fields);
                res.status = check.Ok() ? 200 : 400;
            });
        });
        const std::string url = server.Url("/client/access");
        WriteConfig({{"url", url}}, {{"caBundleFile", caFile.string()}});
        NewInstall();
        auto run = Start({});
        Launch();
        run->AnswerAdvertisingId(kAdvertisingId, true);

        if (c.reason == nullptr) {
            ASSERT_TRUE(run->StepUntil([&] { return run->Outcomes() > 0; }));
            EXPECT_EQ(run->Count("[PELLORA] SUCCESSFUL: 200"), 1);
            EXPECT_EQ(Settings::Store().GetString("PREF_LAST_ACCESS_DATE"), "2024-03-10");
            EXPECT_EQ(run->log.Count(LogLevel::Warning), 0);
            std::lock_guard lock(mutex);
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0][5],
                      (std::pair<std::string, std::string>{"access_type", "install"}));
            continue;
        }
        // The first post and ten re-sends, a second apart; then nothing more.
        ASSERT_TRUE(run->StepUntil([&] { return run->Errors() == 10; }));
        run->StepSeconds(1.5);
        ASSERT_TRUE(run->StepUntil([&] { return run->Pending() == 0; }));
        run->StepSeconds(1.5);
        EXPECT_EQ(run->Count("[PELLORA] ERROR: 0"), 10);
        EXPECT_EQ(run->Errors(), 10);
        EXPECT_FALSE(Settings::Store().HasKey("PREF_LAST_ACCESS_DATE"));
        const std::vector<std::string> warnings = run->log.Texts(LogLevel::Warning);
        EXPECT_EQ(warnings.size(), 11u);
        for (const std::string& warning : warnings) {
            EXPECT_NE(warning.find("'" + url + "'"), std::string::npos) << warning;
            EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        }
        const std::string cuid = Settings::Store().GetString("PREF_IDCU");
        for (const std::string& id : {cuid, std::string(kDeviceId), std::string(kAdvertisingId)}) {
            for (const engine::LogLine& line : run->log.Lines()) {
                EXPECT_EQ(line.text.find(id), std::string::npos) << line.text;
            }
        }
        std::lock_guard lock(mutex);
        EXPECT_TRUE(received.empty()) << "the form went out over a connection not trusted";
    }
}

TEST_F(AccessReportTest, StartupHookRunsBeforeTheFirstSceneLoads) {
    auto run = Start({.platform = "desktop", .fakeHttp = true});
    bool reportedBeforeScene = false;
    run->engine.AddScene("boot", [&](engine::Scene&) {
        reportedBeforeScene =
            run->Count("[PELLORA] INIT") == 1 && run->fakeHttp->Requests().size() == 1;
        return true;
    });
    RegisterPelloraStartupHook();
    RegisterPelloraStartupHook();  // the app may call it twice; the hook is still one
    engine::ResetStartupHooks();
    engine::HeadlessRunner runner(run->engine);
    ASSERT_TRUE(runner.Boot());
    EXPECT_TRUE(reportedBeforeScene);
    EXPECT_EQ(run->Count("[PELLORA] INIT"), 1);
}

}  // namespace
}  // namespace Kestavo
