// A privacy audit of the built app, played the way a player meets it: a fresh install whose
// bot clears three stages (the pacing shows an interstitial of the local test ad network at
// the third clear), then a start on the next UTC day that clears one more. The access reports
// go to the development access server on 127.0.0.1 through a front that records every HTTP
// request whole (method, target, headers, body).
//
// Everything the app leaves behind is searched for the device's identifiers: every line it
// prints (the engine log at all three levels, --verbose; a repeated line is shown once a
// second with a count, so every distinct text is seen), every analytics event it records,
// every file under its data folder after each run, and every request. The identifiers may
// appear only where their rules put them:
//  - the device id: its own file ("device-id") and the access form's "idfv";
//  - the custom user id: the settings ("PREF_IDCU"), the analytics SDK's user id (the "user"
//    of each recorded event) and the form's "cuid";
//  - the advertising id (none on a desktop; searched whenever the form carries one): "idfa";
//  - the ad SDK key: nowhere the app writes (it comes from the config file and stays in memory).
// A piece of an identifier counts too: its first and its last twelve characters are searched.
// Every file and folder under the data folder is the owner's alone.
//
// "The next day" is made by the stored date the report compares with: the last report's date
// under "PREF_LAST_ACCESS_DATE" (and day zero of the retention count) are moved back one day.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/app_process.hpp"
#include "tests/privacy/identifier_search.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/access-server/access_report_form.hpp"
#include "tools/access-server/access_server.hpp"

namespace privacy::test {
namespace {

using nlohmann::json;

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int answered = 0;
};

// The development access server, reached through a front on another port that records each
// request and hands it on unchanged; the server's answer goes back to the app.
class RecordedAccessServer {
  public:
    explicit RecordedAccessServer(const std::filesystem::path& reports)
        : server_({.host = "127.0.0.1", .port = 0, .out = reports}, console_) {
        std::string error;
        started_ = server_.Start(error);
        EXPECT_TRUE(started_) << error;
        if (started_) serverThread_ = std::thread([this] { server_.Run(); });
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            Record(req, res);
        };
        for (const char* any : {R"(.*)"}) {
            front_.Get(any, record);
            front_.Post(any, record);
            front_.Put(any, record);
            front_.Patch(any, record);
            front_.Delete(any, record);
            front_.Options(any, record);
        }
        frontPort_ = front_.bind_to_any_port("127.0.0.1");
        frontThread_ = std::thread([this] { front_.listen_after_bind(); });
    }
    ~RecordedAccessServer() {
        front_.stop();
        frontThread_.join();
        server_.Stop();
        if (serverThread_.joinable()) serverThread_.join();
    }

    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(frontPort_) +
               std::string(access_server::kAccessPath);
    }
    std::vector<RecordedRequest> Requests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    void Record(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest seen{req.method, req.target, {}, req.body};
        for (const auto& [name, value] : req.headers) seen.headers.emplace_back(name, value);
        httplib::Client client("127.0.0.1", server_.Port());
        const auto answer = client.Post(req.path, req.body, req.get_header_value("Content-Type"));
        res.status = answer ? answer->status : 502;
        if (answer) res.set_content(answer->body, answer->get_header_value("Content-Type"));
        seen.answered = res.status;
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(seen));
    }

    std::ostringstream console_;
    access_server::AccessServer server_;
    bool started_ = false;
    std::thread serverThread_;
    httplib::Server front_;
    int frontPort_ = 0;
    std::thread frontThread_;
    std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

struct Identifier {
    std::string name;
    std::string value;
};

bool Mentions(std::string_view text, const Identifier& id) {
    return MentionsIdentifier(text, id.value);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool IsLogLine(const std::string& line) {
    return line.starts_with("info: ") || line.starts_with("warning: ") ||
           line.starts_with("error: ");
}

// Every file under `dir`, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        files[std::filesystem::relative(entry.path(), dir).string()] =
            engine::testing::ReadBytes(entry.path());
    }
    return files;
}

// The fields of a form body, in order, as the app sent them.
access_server::FormFields DecodeForm(const std::string& body) {
    access_server::FormFields fields;
    std::istringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');) {
        const size_t eq = pair.find('=');
        std::string name, value;
        EXPECT_TRUE(access_server::DecodeFormComponent(pair.substr(0, eq), name)) << pair;
        if (eq != std::string::npos) {
            EXPECT_TRUE(access_server::DecodeFormComponent(pair.substr(eq + 1), value)) << pair;
        }
        fields.emplace_back(name, value);
    }
    return fields;
}

std::string Field(const access_server::FormFields& fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return {};
}

// The form's fields in their one allowed order; "idfa" only with tracking allowed, "network"
// and "deeplink_content" only together.
const std::vector<std::string> kFormFields = {"cc",   "platform", "package_name",
                                              "cuid", "idfv",     "access_type",
                                              "idfa", "network",  "deeplink_content"};

void ExpectOnlyListedFormFields(const access_server::FormFields& fields) {
    size_t next = 0;
    for (const auto& [name, value] : fields) {
        const auto at =
            std::find(kFormFields.begin() + static_cast<long>(next), kFormFields.end(), name);
        ASSERT_NE(at, kFormFields.end()) << "form field '" << name << "' is not one of the list "
                                         << "(or out of its order)";
        next = static_cast<size_t>(at - kFormFields.begin()) + 1;
    }
    for (const char* required : {"cc", "platform", "package_name", "cuid", "idfv", "access_type"}) {
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(),
                                [&](const auto& f) { return f.first == required; }))
            << "form lacks '" << required << "'";
    }
    const bool network = !Field(fields, "network").empty();
    const bool deeplink = std::any_of(fields.begin(), fields.end(),
                                      [](const auto& f) { return f.first == "deeplink_content"; });
    EXPECT_EQ(network, deeplink) << "network and deeplink_content come together";
}

// The events the game records and the parameters each may carry, in order. The SDK's own
// app-open, level-start and level-end events carry at most the level name.
const std::map<std::string, std::vector<std::vector<std::string>>> kEventParameters = {
    {"Try", {{"Stage", "Retention"}}},
    {"Clear", {{"Stage", "Retention"}}},
    {"ad_impression",
     {{"ad_platform", "ad_source", "ad_format", "ad_placement", "currency", "value"},
      {"ad_platform", "ad_source", "ad_format", "currency", "value"}}},
};

// One UTC day of the retention stamp's 100-nanosecond ticks.
constexpr int64_t kTicksPerDay = 864'000'000'000;

class PrivacyAudit : public ::testing::Test {
  protected:
    void SetUp() override {
        const json desktop = json::parse(engine::testing::ReadBytes(
            std::filesystem::path(BROVIK_BUILT_CONTENT) / "desktop-config.json"));
        sdkKey = desktop.at("ads").at("sdkKey").get<std::string>();
        json config = desktop;
        config["accessReport"] = {{"url", server.Url()}, {"retryThreshold", 1}};
        configFile = folder.Write("config.json", config.dump());
    }

    app::test::AppRun Play(int stages) {
        const app::test::AppRun run =
            app::test::RunApp({"--data-dir", data.string(), "--config", configFile.string(),
                               "--stages", std::to_string(stages), "--seed", "7", "--verbose"},
                              folder.Path());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        output += run.output;
        for (const auto& [path, bytes] : FilesUnder(data)) filesSeen[path].push_back(bytes);
        ExpectOwnerOnly(data);
        return run;
    }

    // The settings and the device id are the player's alone, and so is everything beside them.
    static void ExpectOwnerOnly(const std::filesystem::path& dir) {
        using std::filesystem::perms;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            const perms mode = entry.status().permissions() & perms::all;
            const perms wanted =
                entry.is_directory() ? perms::owner_all : perms::owner_read | perms::owner_write;
            EXPECT_EQ(mode, wanted) << entry.path() << " is open to others (mode " << std::oct
                                    << static_cast<int>(mode) << ")";
        }
    }

    json Settings() const {
        return json::parse(engine::testing::ReadBytes(data / "settings.json"));
    }

    // Turns the stored dates back one day, as if the next start came a day later.
    void MoveStoredDatesBackOneDay() {
        json settings = Settings();
        json& values = settings.at("values");
        const std::string last = values.at("PREF_LAST_ACCESS_DATE").get<std::string>();
        std::tm day{};
        ASSERT_NE(strptime(last.c_str(), "%Y-%m-%d", &day), nullptr) << last;
        const time_t yesterday = timegm(&day) - 86400;
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", gmtime_r(&yesterday, &day));
        values["PREF_LAST_ACCESS_DATE"] = text;
        const int64_t stamp = std::stoll(values.at("retentionStamp").get<std::string>());
        values["retentionStamp"] = std::to_string(stamp - kTicksPerDay);
        engine::testing::WriteBytes(data / "settings.json", settings.dump());
    }

    engine::testing::TempDir folder;
    std::filesystem::path data = folder.Path() / "data";
    RecordedAccessServer server{folder.Path() / "reports.jsonl"};
    std::filesystem::path configFile;
    std::string sdkKey;
    std::string output;  // everything both runs printed
    // Every file seen under the data folder, with its bytes after each run that left it.
    std::map<std::string, std::vector<std::string>> filesSeen;
};

TEST_F(PrivacyAudit, IdentifiersAppearOnlyWhereTheirRulesPutThem) {
    const app::test::AppRun install = Play(3);
    EXPECT_NE(install.output.find("interstitial ad shown"), std::string::npos)
        << "the play-through should show an ad:\n"
        << install.output;
    ASSERT_NO_FATAL_FAILURE(MoveStoredDatesBackOneDay());
    const app::test::AppRun nextDay = Play(1);
    EXPECT_NE(nextDay.output.find("stage clear"), std::string::npos) << nextDay.output;

    const json values = Settings().at("values");
    const Identifier deviceId{"device id",
                              Lines(engine::testing::ReadBytes(data / "device-id")).at(0)};
    const Identifier customUserId{"custom user id", values.at("PREF_IDCU").get<std::string>()};
    const Identifier key{"ad SDK key", sdkKey};
    ASSERT_EQ(customUserId.value.size(), 32u);
    ASSERT_GE(deviceId.value.size(), 16u);

    // The requests: two reports, the install and the next day's, each a form of the listed
    // fields only, accepted by the development server.
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<Identifier> ids = {deviceId, customUserId, key};
    const char* accessTypes[] = {"install", "access"};
    for (size_t i = 0; i < requests.size(); ++i) {
        const RecordedRequest& r = requests[i];
        SCOPED_TRACE("request " + std::to_string(i + 1));
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, std::string(access_server::kAccessPath));
        EXPECT_EQ(r.answered, 200);
        const access_server::FormFields fields = DecodeForm(r.body);
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyListedFormFields(fields));
        EXPECT_TRUE(access_server::CheckAccessForm(r.body).Ok())
            << access_server::CheckAccessForm(r.body).error;
        EXPECT_EQ(Field(fields, "access_type"), accessTypes[i]);
        EXPECT_EQ(Field(fields, "cuid"), customUserId.value);
        EXPECT_EQ(Field(fields, "idfv"), deviceId.value);
        const std::string idfa = Field(fields, "idfa");
        if (!idfa.empty() && i == 0) ids.push_back({"advertising id", idfa});
        for (const auto& [name, value] : r.headers) {
            for (const Identifier& id : ids) {
                EXPECT_FALSE(Mentions(name + ": " + value, id))
                    << "header " << name << " carries the " << id.name;
            }
        }
        for (const Identifier& id : ids) {
            EXPECT_FALSE(Mentions(r.target, id)) << "the URL carries the " << id.name;
        }
        // The identifiers sit in their own fields and nowhere else in the form.
        for (const auto& [name, value] : fields) {
            for (const Identifier& id : ids) {
                const bool itsField = (id.name == "device id" && name == "idfv") ||
                                      (id.name == "custom user id" && name == "cuid") ||
                                      (id.name == "advertising id" && name == "idfa");
                if (!itsField) {
                    EXPECT_FALSE(Mentions(value, id))
                        << "form field " << name << " carries the " << id.name;
                }
            }
        }
    }

    // The log and the timeline: no identifier at all.
    const std::vector<std::string> printed = Lines(output);
    size_t logLines = 0;
    for (const std::string& line : printed) {
        if (IsLogLine(line)) ++logLines;
        for (const Identifier& id : ids) {
            EXPECT_FALSE(Mentions(line, id))
                << "a printed line carries the " << id.name << ": " << line;
        }
    }
    EXPECT_NE(output.find("info: [PELLORA] SUCCESSFUL: 200"), std::string::npos)
        << "the info lines were captured";

    // Analytics: the listed events with their listed parameters; the custom user id only as
    // the SDK's user id.
    const std::vector<std::string> events =
        Lines(engine::testing::ReadBytes(data / "analytics.jsonl"));
    std::map<std::string, int> eventCounts;
    for (const std::string& line : events) {
        const json event = json::parse(line);
        const std::string name = event.at("event").get<std::string>();
        ++eventCounts[name];
        std::vector<std::string> parameters;
        for (const json& p : event.at("params")) {
            parameters.push_back(p.at("name").get<std::string>());
            const std::string value = p.dump();
            for (const Identifier& id : ids) {
                EXPECT_FALSE(Mentions(value, id))
                    << "event " << name << " parameter " << parameters.back() << " carries the "
                    << id.name;
            }
        }
        const auto listed = kEventParameters.find(name);
        if (listed != kEventParameters.end()) {
            EXPECT_NE(std::find(listed->second.begin(), listed->second.end(), parameters),
                      listed->second.end())
                << "event " << name << " has other parameters than its list: " << line;
        } else {
            EXPECT_LE(parameters.size(), 1u) << "an SDK event with parameters: " << line;
        }
        EXPECT_EQ(event.at("user"), customUserId.value) << line;
        json rest = event;
        rest.erase("user");
        for (const Identifier& id : ids) {
            EXPECT_FALSE(Mentions(rest.dump(), id))
                << "event carries the " << id.name << ": " << line;
        }
    }
    // Four stages tried and cleared, and the one-time clear of stage 0 at the first start.
    EXPECT_EQ(eventCounts["Try"], 4);
    EXPECT_EQ(eventCounts["Clear"], 5);
    EXPECT_GE(eventCounts["ad_impression"], 1) << "the ad's revenue was recorded";
    const auto lastClear = std::find_if(events.rbegin(), events.rend(), [](const auto& line) {
        return line.find(R"("event":"Clear")") != std::string::npos;
    });
    ASSERT_NE(lastClear, events.rend());
    EXPECT_NE(lastClear->find("Day 1"), std::string::npos)
        << "the second start counts as the next day: " << *lastClear;

    // The files: each identifier only in the files its rules name, and there only as often as
    // those rules give it.
    size_t fileVersions = 0;
    for (const auto& [path, versions] : filesSeen) {
        for (const std::string& bytes : versions) {
            ++fileVersions;
            for (const Identifier& id : ids) {
                if (!Mentions(bytes, id)) continue;
                if (id.name == "device id") {
                    EXPECT_EQ(path, "device-id") << path << " carries the device id";
                } else if (id.name == "custom user id" && path == "settings.json") {
                    json settings = json::parse(bytes);
                    settings.at("values").erase("PREF_IDCU");
                    EXPECT_FALSE(Mentions(settings.dump(), id))
                        << "the settings hold the custom user id beyond PREF_IDCU";
                } else if (id.name == "custom user id" && path == "analytics.jsonl") {
                    // checked event by event above
                } else {
                    ADD_FAILURE() << path << " carries the " << id.name;
                }
            }
        }
    }

    std::cout << "privacy audit: " << printed.size() << " printed lines (" << logLines
              << " engine log lines), " << events.size() << " analytics events, "
              << filesSeen.size() << " files (" << fileVersions << " versions over 2 runs), "
              << requests.size() << " HTTP requests; " << ids.size()
              << " identifiers searched (with their first and last 12 characters):";
    for (const Identifier& id : ids) std::cout << " " << id.name;
    if (ids.size() == 3) std::cout << " (no advertising id on this platform: idfa empty)";
    std::cout << "\n";
}

}  // namespace
}  // namespace privacy::test
