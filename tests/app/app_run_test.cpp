// The built app, run as a child process the way a user runs it, with a fresh data folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/app/app_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AppRunTest : public ::testing::Test {
  protected:
    std::vector<std::string> InFreshData(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--data-dir", (folder.Path() / "data").string()});
        return args;
    }
    AppRun Run(const std::vector<std::string>& args) const {
        return RunApp(InFreshData(args), folder.Path());
    }

    engine::testing::TempDir folder;
};

// An access server on 127.0.0.1 that refuses every report with 500, noting when each came.
class FailingAccessServer {
  public:
    FailingAccessServer() {
        server_.Post("/client/access", [this](const httplib::Request&, httplib::Response& res) {
            const std::lock_guard<std::mutex> lock(mutex_);
            posts_.push_back(std::chrono::steady_clock::now());
            res.status = 500;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FailingAccessServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/client/access";
    }
    std::vector<std::chrono::steady_clock::time_point> Posts() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> posts_;
};

// The headless frames run many times faster than real time; the pause before the access
// report's next post is still a second at the server.
TEST_F(AppRunTest, TheAccessReportsRetriesReachTheServerASecondApart) {
    FailingAccessServer server;
    const auto config = folder.Write("config.json", R"({"accessReport": {"url": ")" + server.Url() +
                                                        R"(", "retryThreshold": 3}})");
    AppProcess app(InFreshData({"--config", config.string(), "--stages", "100000"}), folder.Path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.Posts().size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    app.Stop();

    const auto posts = server.Posts();
    ASSERT_GE(posts.size(), 3u) << app.Output();
    for (size_t i = 1; i < posts.size(); ++i) {
        EXPECT_GE(std::chrono::duration<double>(posts[i] - posts[i - 1]).count(), 0.9)
            << "post " << i + 1;
    }
}

TEST_F(AppRunTest, ARunWhoseProgressCouldNotBeSavedSaysSoAndFails) {
    const std::filesystem::path settings = folder.Path() / "data" / "settings.json";
    std::filesystem::create_directories(settings);  // a folder where the file should go
    const AppRun run = Run({"--seconds", "1"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.output, HasSubstr("brovik: the last save of the settings to " +
                                      settings.string() + " failed"));
    EXPECT_THAT(run.output, Not(HasSubstr("settings are kept in")));
}

TEST_F(AppRunTest, ARunThatSavedSaysWhereTheSettingsAreKept) {
    const AppRun run = Run({"--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("brovik: settings are kept in " +
                                      (folder.Path() / "data" / "settings.json").string()));
}

// The splash takes 2.6 s; --seconds counts from the game scene's title screen on.
TEST_F(AppRunTest, SecondsShorterThanTheSplashCountFromTheGameScene) {
    for (const char* seconds : {"0.5", "1", "2"}) {
        const AppRun run = Run({"--seconds", seconds});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("title screen: stage 1"));
        EXPECT_THAT(run.output, HasSubstr("play: stopped after " + std::string(seconds) +
                                          " s of the game scene"));
        EXPECT_THAT(run.output, Not(HasSubstr("did not come up")));
    }
}

// Without --config the content folder's desktop config turns on the local test ad network:
// no error, and the pacing shows an interstitial within three stages.
TEST_F(AppRunTest, TheDefaultDesktopConfigShowsTheAdPacingWorking) {
    const AppRun run = Run({"--stages", "3", "--seed", "7"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("error:")));
    EXPECT_THAT(run.output, HasSubstr("interstitial ad shown"));
}

// A config of one's own replaces the desktop one; without a key, ads are off, said once at
// info level with the setting to give.
TEST_F(AppRunTest, AConfigWithoutAnAdKeySaysOnceWhatToSet) {
    const auto config = folder.Write("config.json", R"({"http": {}})");
    const AppRun run = Run({"--config", config.string(), "--seconds", "1", "--verbose"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string line =
        "info: AdsManager: the config has no valid ad SDK key (setting "
        "ads.sdkKey: 86 letters, digits, '-' or '_'); ads are off";
    const size_t first = run.output.find(line);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, first + 1), std::string::npos);
    EXPECT_THAT(run.output, Not(HasSubstr("error:")));
}

}  // namespace
}  // namespace app::test
