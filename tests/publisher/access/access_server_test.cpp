// The development access server, run in this process on 127.0.0.1 and a port the system
// picks: what it accepts, what it refuses, and what it writes and prints.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/publisher/access/running_access_server.hpp"
#include "tests/publisher/access/slow_client.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/access-server/access_report_form.hpp"
#include "tools/access-server/access_server.hpp"

namespace access_server {
namespace {

using engine::testing::ModeOf;
using engine::testing::ReadBytes;
using engine::testing::TempDir;
using testing::RunningServer;
using testing::SlowClient;

// A well-formed cuid of 32 lower-case hex digits. The refusal cases shorten, lengthen or alter it
// to break one rule at a time, and the console checks search for it or its first six digits.
constexpr const char* kCuid = "10da3ccb56fa7d584fbbf7ffc67b808e";

// Seven fields joined by six '&'. Tests append further fields at the end or alter one with
// Replace, so the spelling of each pair here must match the text they search for.
std::string ValidForm() {
    return std::string("cc=GB&platform=android&package_name=com.kestavo.brovik&cuid=") + kCuid +
           "&idfv=ffffffffffffffffffffffffffffffff&access_type=install&idfa=ad-42";
}

// Swaps the first occurrence of `from` only. `from` must occur in `form`: otherwise find gives
// npos and std::string::replace throws std::out_of_range, so a case whose text no longer matches
// ValidForm fails loudly instead of posting the form unchanged.
std::string Replace(std::string form, const std::string& from, const std::string& to) {
    form.replace(form.find(from), from.size(), to);
    return form;
}

// Parses each line on its own, so a half-written line throws and fails the calling test.
// nlohmann::json does not keep the order of the keys, which is why the test of the field order
// compares the raw text instead.
std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadBytes(file));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Posts the cases one after another to a single server, so a refusal that upset it would show in
// the cases that follow. The file is read at the end: it must hold one line for each 200 and none
// for a refusal.
TEST(AccessServer, RefusesEveryBadFieldAndAcceptsValidForms) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        // Keeps a case from passing for the wrong reason: many share the status 400, and this text
        // tells which field and which rule caused it.
        const char* reason;  // a piece of the refusal the server answers with
    };
    const std::string valid = ValidForm();
    // Where a length is limited, the cases mostly go just past it: 33 digits of cuid against 32,
    // 65 bytes of idfv against 64, 256 of package name against 255, 2049 of deep link against
    // 2048. A cuid of 31 digits passes the length limit and fails on its form, hence the other
    // message. The "17 fields" case adds ten '&' to the six of the valid form: 16 separators make
    // 17 pieces, though ten are empty. The third case must stay the third accepted one, since its
    // line is read back by index below.
    const Case cases[] = {
        {"full form", valid, 200, "ok"},
        {"required fields only",
         std::string("platform=unknown&cuid=") + kCuid + "&access_type=access", 200, "ok"},
        {"network, deep link in UTF-8, '+' as space",
         valid + "&network=facebook&deeplink_content=Gr%C3%BC%C3%9Fe+%E2%9C%93", 200, "ok"},
        {"empty idfa", Replace(valid, "idfa=ad-42", "idfa="), 200, "ok"},
        {"cuid missing", Replace(valid, std::string("&cuid=") + kCuid, ""), 400,
         "field 'cuid' is missing"},
        {"cuid in upper case", Replace(valid, kCuid, "10DA3CCB56FA7D584FBBF7FFC67B808E"), 400,
         "field 'cuid' must be 32 lower-case hex digits"},
        {"cuid 31 digits", Replace(valid, kCuid, std::string(kCuid).substr(1)), 400,
         "field 'cuid' must be"},
        {"cuid 33 digits", Replace(valid, kCuid, std::string(kCuid) + "0"), 400,
         "field 'cuid' is longer than 32 bytes"},
        {"cuid not hex", Replace(valid, kCuid, "10da3ccb56fa7d584fbbf7ffc67b808g"), 400,
         "field 'cuid' must be"},
        {"access_type other", Replace(valid, "access_type=install", "access_type=update"), 400,
         "field 'access_type' must be"},
        {"access_type missing", Replace(valid, "&access_type=install", ""), 400,
         "field 'access_type' is missing"},
        {"platform other", Replace(valid, "platform=android", "platform=windows"), 400,
         "field 'platform' must be"},
        {"platform missing", Replace(valid, "&platform=android", ""), 400,
         "field 'platform' is missing"},
        {"cc too long", Replace(valid, "cc=GB", "cc=GBGBGBGBG"), 400, "field 'cc' is longer"},
        {"cc with a symbol", Replace(valid, "cc=GB", "cc=G%3B"), 400, "field 'cc' must be"},
        {"package name with a newline", Replace(valid, "com.kestavo", "com%0Akestavo"), 400,
         "field 'package_name' must be"},
        {"package name too long", Replace(valid, "com.kestavo.brovik", std::string(256, 'a')), 400,
         "field 'package_name' is longer than 255 bytes"},
        {"idfv too long", Replace(valid, "ffffffffffffffffffffffffffffffff", std::string(65, 'f')),
         400, "field 'idfv' is longer than 64 bytes"},
        {"idfa with a control character", Replace(valid, "ad-42", "ad%1B42"), 400,
         "field 'idfa' must be"},
        {"network in upper case", valid + "&network=Facebook", 400, "field 'network' must be"},
        {"deep link not UTF-8", valid + "&network=facebook&deeplink_content=%FF", 400,
         "field 'deeplink_content' must be"},
        {"deep link overlong UTF-8", valid + "&network=facebook&deeplink_content=%C0%AF", 400,
         "field 'deeplink_content' must be"},
        {"deep link with a control character", valid + "&deeplink_content=a%0Ab", 400,
         "field 'deeplink_content' must be"},
        {"deep link too long", valid + "&deeplink_content=" + std::string(2049, 'x'), 400,
         "field 'deeplink_content' is longer than 2048 bytes"},
        {"unknown field", valid + "&secret=1", 400, "unknown field 'secret'"},
        {"field given twice", valid + "&cc=FR", 400, "field 'cc' is given twice"},
        {"bad percent escape", Replace(valid, "cc=GB", "cc=%G1"), 400, "'%' not followed"},
        {"cut percent escape", valid + "&idfa=%4", 400, "'%' not followed"},
        {"pair without '='", valid + "&idfa", 400, "has no '='"},
        {"empty body", "", 400, "the body is empty"},
        {"17 fields", valid + std::string(10, '&'), 400, "more than 16 fields"},
        {"body over 8 KiB", valid + "&deeplink_content=" + std::string(8200, 'x'), 413, ""},
    };
    TempDir dir;
    RunningServer server({.out = dir.Path() / "reports.jsonl"});
    int accepted = 0;
    for (const Case& c : cases) {
        const auto answer = server.PostForAnswer(c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.what << ": " << answer.body;
        if (c.status == 200) ++accepted;
    }
    // The body is the valid form, so only the content type can cause this refusal. The next post
    // shows that a parameter after the media type does no harm.
    EXPECT_EQ(server.Post(valid, "text/plain"), 400) << "not a form";
    EXPECT_EQ(server.Post(valid, "application/x-www-form-urlencoded; charset=UTF-8"), 200);
    ++accepted;

    const auto lines = JsonLines(dir.Path() / "reports.jsonl");
    // Four accepted cases and the charset post make five lines. This is an ASSERT because lines[2]
    // below would be out of range in a shorter file.
    ASSERT_EQ(static_cast<int>(lines.size()), accepted);
    // Sent as Gr%C3%BC%C3%9Fe+%E2%9C%93: the escapes become UTF-8 bytes and the '+' a space before
    // the text is stored.
    EXPECT_EQ(lines[2]["deeplink_content"], "Grüße ✓");
    EXPECT_EQ(lines[2]["network"], "facebook");
}

// Compares the first line byte for byte, which fixes the field order and the spacing as well as
// the values. The expected text holds a set time, so it depends on the server that RunningServer
// starts stamping that same time.
TEST(AccessServer, WritesOneJsonLinePerReportInFieldOrder) {
    TempDir dir;
    const auto file = dir.Path() / "reports.jsonl";
    RunningServer server({.out = file});
    ASSERT_EQ(server.Post(ValidForm()), 200);
    ASSERT_EQ(server.Post(ValidForm() + "&network=facebook&deeplink_content=%22q%22%5C"), 200);
    const std::string console = server.StopAndReadConsole();

    const std::string text = ReadBytes(file);
    const std::string first =
        std::string(R"({"received":"2024-03-10T12:00:00Z","cc":"GB","platform":"android",)"
                    R"("package_name":"com.kestavo.brovik","cuid":")") +
        kCuid +
        R"(","idfv":"ffffffffffffffffffffffffffffffff","access_type":"install","idfa":"ad-42"})";
    EXPECT_EQ(text.substr(0, text.find('\n')), first);
    EXPECT_EQ(JsonLines(file).at(1)["deeplink_content"], "\"q\"\\");
    EXPECT_EQ(ModeOf(file), 0600u);

    // Two lines, each naming the report but not a single identifier, not even a part of one.
    EXPECT_NE(console.find("install platform=android package=com.kestavo.brovik"),
              std::string::npos)
        << console;
    // Six digits are enough to catch a console line that prints a shortened cuid.
    EXPECT_EQ(console.find(std::string(kCuid).substr(0, 6)), std::string::npos);
    EXPECT_EQ(console.find("ffffffffffffffffffffffffffffffff"), std::string::npos);
    EXPECT_EQ(console.find("ad-42"), std::string::npos);
}

// An existing file is added to, not replaced, and its mode goes from 0644 to 0600, the same as
// that of a file the server creates itself.
TEST(AccessServer, AppendsToAnExistingFileAndNarrowsItsMode) {
    TempDir dir;
    const auto file = dir.Path() / "reports.jsonl";
    // The newline makes the earlier entry a whole line, so the new report starts a line of its
    // own.
    engine::testing::WriteBytes(file, "{\"earlier\":1}\n");
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    {
        RunningServer server({.out = file});
        ASSERT_EQ(server.Post(ValidForm()), 200);
    }
    EXPECT_EQ(ModeOf(file), 0600u);
    const auto lines = JsonLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["earlier"], 1);
    EXPECT_EQ(lines[1]["cuid"], kCuid);
}

// The forced status replaces the answer to a valid report only. A bad form still gets its 400, so
// the checks on the fields come before the forced failure.
TEST(AccessServer, FailStatusAnswersValidReportsAndStoresNothing) {
    TempDir dir;
    const auto file = dir.Path() / "reports.jsonl";
    RunningServer server({.out = file, .failStatus = 503});
    EXPECT_EQ(server.Post(ValidForm()), 503);
    EXPECT_EQ(server.Post("platform=x"), 400);
    EXPECT_NE(server.StopAndReadConsole().find("answered 503"), std::string::npos);
    EXPECT_EQ(ReadBytes(file), "");
}

// A game page in a browser reads the answer only with CORS headers for its origin: pages from
// this machine and the origins given get them, on the preflight and on the post; others not.
TEST(AccessServer, AnswersThePreflightAndThePostForAllowedPageOrigins) {
    RunningServer server({.allowedOrigins = {"http://192.168.1.5:8080"}});
    // A client of its own, because the test needs an OPTIONS request, an Origin header and the
    // headers of the answer.
    httplib::Client client("127.0.0.1", server.Port());
    struct Case {
        const char* origin;
        bool allowed;
    };
    const Case cases[] = {{"http://127.0.0.1:8080", true},    {"http://localhost:5000", true},
                          {"http://[::1]:8080", true},        {"http://192.168.1.5:8080", true},
                          {"http://192.168.1.6:8080", false}, {"http://127.0.0.1.evil:80", false},
                          {"http://127.0.0.1:80x", false},    {"https://example.com", false}};
    for (const Case& c : cases) {
        const httplib::Headers asking = {{"Origin", c.origin},
                                         {"Access-Control-Request-Method", "POST"},
                                         {"Access-Control-Request-Headers", "content-type"}};
        const auto preflight = client.Options(std::string(kAccessPath), asking);
        ASSERT_TRUE(preflight) << c.origin;
        // The preflight is answered 204 for a refused origin too. The difference lies in the
        // Access-Control headers, and without them the browser does not go on to the post.
        EXPECT_EQ(preflight->status, 204) << c.origin;
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"),
                  c.allowed ? c.origin : "")
            << c.origin;
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Methods"),
                  c.allowed ? "POST" : "")
            << c.origin;
        const auto post = client.Post(std::string(kAccessPath), {{"Origin", c.origin}}, ValidForm(),
                                      "application/x-www-form-urlencoded");
        ASSERT_TRUE(post) << c.origin;
        // The report is accepted whatever the origin; the missing header only keeps the page from
        // reading the answer.
        EXPECT_EQ(post->status, 200) << c.origin;
        EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "")
            << c.origin;
    }
    // A post from no page at all (the desktop game) carries no Origin and needs no headers.
    const auto plain =
        client.Post(std::string(kAccessPath), ValidForm(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_header_value("Access-Control-Allow-Origin"), "");
}

// Builds AccessServer directly, because here Start has to fail and its error text is what is
// checked. The three paths are a directory, a symlink and a file in a directory that does not
// exist.
TEST(AccessServer, RefusesAnOutputPathItCannotAppendTo) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    // The target does not exist, so a server that opened the file through the link would create
    // it, and the last check of this test would find it.
    std::filesystem::create_symlink(dir.Path() / "target", dir.Path() / "link");
    for (const char* name : {"folder", "link", "missing/reports.jsonl"}) {
        std::ostringstream console;
        AccessServer server({.port = 0, .out = dir.Path() / name}, console);
        std::string error;
        EXPECT_FALSE(server.Start(error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "target")) << "a symlink is not followed";
}

TEST(AccessServer, AReportThatCannotBeWrittenWholeIsAnswered500AndLeavesNoHalfLine) {
    TempDir dir;
    const auto file = dir.Path() / "reports.jsonl";
    RunningServer server({.out = file});
    ASSERT_EQ(server.Post(ValidForm()), 200);
    // Taken after one good report, so the comparison below also shows that the line already stored
    // is untouched.
    const std::string before = ReadBytes(file);
    {
        // A full disk: the report's line fits only in part.
        engine::testing::FileSizeLimit full(before.size() + 40);
        EXPECT_EQ(server.Post(ValidForm()), 500);
        // A second failure in a row: the cut after the first must leave the file fit for another
        // try, and the remains of two reports must not pile up.
        EXPECT_EQ(server.Post(ValidForm()), 500);
    }
    EXPECT_EQ(ReadBytes(file), before);
    // Posted once the block has ended and the limit with it. The same server recovers without a
    // restart.
    EXPECT_EQ(server.Post(ValidForm()), 200);
    const std::string console = server.StopAndReadConsole();

    ASSERT_EQ(JsonLines(file).size(), 2u) << "the report after the full disk is a line of its own";
    EXPECT_NE(console.find("could not be stored (500): cannot append to '" + file.string() + "'"),
              std::string::npos)
        << console;
}

TEST(AccessServer, AnOverSizeBodyIsAnswered413AndLoggedWithoutItsContent) {
    RunningServer server({});
    // The marker stands at the front, so even a log line that quoted only the start of the value
    // would be caught.
    const std::string secret = "deeplink-secret-" + std::string(9000, 'x');
    EXPECT_EQ(server.Post(ValidForm() + "&deeplink_content=" + secret), 413);
    const std::string console = server.StopAndReadConsole();
    // 18 is the length of "&deeplink_content=". With the 9016 bytes of the value that adds 9034
    // bytes to the valid form, which is over 8192 on its own.
    const std::string size = std::to_string(ValidForm().size() + 18 + secret.size());
    EXPECT_NE(console.find("refused (413): the body of POST /client/access, " + size +
                           " bytes, is over the limit of 8192 bytes"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("deeplink-secret"), std::string::npos);
    EXPECT_EQ(console.find(kCuid), std::string::npos);
}

// The headers are complete and Content-Length gives the full size, but only half the body follows.
// The server therefore has to go on waiting for the rest, which is the stall the tests below need.
std::string HalfARequest() {
    const std::string body = ValidForm();
    return "POST /client/access HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2);
}

// Far more slow clients than a fixed pool of threads would hold (its size follows the number
// of processors): the valid post is answered while every slow client is still being waited for.
TEST(AccessServer, SlowClientsNeverDelayAValidPost) {
    // Twice the number of processors, held between 48 and 128: 16 processors give 32, raised to
    // 48; 40 give 80; 96 give 192, lowered to 128. hardware_concurrency may return 0 when the
    // number is unknown, and the lower bound covers that too.
    const int slowClients =
        std::clamp(2 * static_cast<int>(std::thread::hardware_concurrency()), 48, 128);
    // Longer than this test runs: a slow client still open after the answer shows the answer
    // did not wait for its time-out.
    RunningServer server({.idleTimeoutSeconds = 60, .readTimeoutSeconds = 60});
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < slowClients; ++i) {
        // Half of them silent, half of them stopped in the middle of the body.
        slow.push_back(std::make_unique<SlowClient>(server.Port(), i % 2 ? "" : HalfARequest()));
    }
    // Each slow client must be connected before the valid post goes out, or the post would not be
    // competing with them.
    for (const auto& client : slow) ASSERT_TRUE(client->Connected());

    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(20, 0);  // bounds the test should the post be held up
    const auto answer =
        client.Post(std::string(kAccessPath), ValidForm(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer) << "no answer: " << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    // Checked after the answer has arrived: a client that had been closed by now could mean that
    // the post got through only because a place came free.
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_TRUE(slow[i]->StillWaiting()) << "slow client " << i;
    }
    slow.clear();  // their threads end at once, so the server stops without waiting
}

// One client stalls before its first byte and the other in the middle of a body, so the server
// must give up in both states. The time-outs are 1 s; the 20 s are only a wide bound for a slow
// machine. The last post shows that the server still serves after closing them.
TEST(AccessServer, ClientsThatStallAreClosedAtTheirTimeOut) {
    RunningServer server({.idleTimeoutSeconds = 1, .readTimeoutSeconds = 1});
    const SlowClient silent(server.Port(), "");
    const SlowClient half(server.Port(), HalfARequest());
    ASSERT_TRUE(silent.Connected());
    ASSERT_TRUE(half.Connected());
    EXPECT_TRUE(silent.ClosedByServerWithin(std::chrono::seconds(20)));
    EXPECT_TRUE(half.ClosedByServerWithin(std::chrono::seconds(20)));
    EXPECT_EQ(server.Post(ValidForm()), 200);
}

// ParseCommandLine reports a bad command line through the `error` text of its result, which stays
// empty on success, so each check looks there first.
TEST(AccessServerCommandLine, ReadsOptionsAndRefusesBadOnes) {
    using Args = std::vector<std::string_view>;
    const CommandLine defaults = ParseCommandLine(Args{});
    EXPECT_EQ(defaults.error, "");
    EXPECT_EQ(defaults.options.host, "127.0.0.1");
    EXPECT_EQ(defaults.options.port, 3000);
    EXPECT_TRUE(defaults.options.out.empty());
    EXPECT_EQ(defaults.options.failStatus, 0);

    // --allow-origin may be repeated, and the origins are kept in the order given. Port 0 is a
    // valid value, with which the system picks a free port.
    const CommandLine all =
        ParseCommandLine(Args{"--host", "::1", "--port", "0", "--out", "r.jsonl", "--fail-status",
                              "500", "--allow-origin", "http://a:1", "--allow-origin", "http://b"});
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.options.host, "::1");
    EXPECT_EQ(all.options.port, 0);
    EXPECT_EQ(all.options.out, "r.jsonl");
    EXPECT_EQ(all.options.failStatus, 500);
    EXPECT_EQ(all.options.allowedOrigins, (std::vector<std::string>{"http://a:1", "http://b"}));
    EXPECT_TRUE(ParseCommandLine(Args{"--help"}).help);

    // Covers an option that is not known, options without their value, and values out of range or
    // malformed: 65536 is one above the highest port, and "80x" must not be read as 80. For
    // --fail-status, 500 is taken above while 200 and 600 are refused here.
    const Args bad[] = {{"--verbose"},
                        {"--port"},
                        {"--port", "65536"},
                        {"--port", "-1"},
                        {"--port", "80x"},
                        {"--fail-status", "200"},
                        {"--fail-status", "600"},
                        {"--out", ""},
                        {"--allow-origin"}};
    for (const Args& args : bad) {
        // The number of arguments in the message tells a bare --port (1) from a --port with a bad
        // value (2). args[0] requires that no list in `bad` is empty.
        EXPECT_NE(ParseCommandLine(args).error, "") << args[0] << " " << args.size();
    }
}

}  // namespace
}  // namespace access_server
