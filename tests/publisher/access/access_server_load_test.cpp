// The development access server under load, as its own process (the built access-server
// program) on 127.0.0.1: 20 clients at once post 10,000 reports, half of them valid and the rest
// refused in every way a client can get wrong, while another client trickles a request one byte
// a second. Every post is answered, exactly the valid ones are written, the server's memory
// stays flat, and the trickling client holds up nobody.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/publisher/access/slow_client.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/access-server/access_server.hpp"

extern char** environ;

namespace access_server {
namespace {

using engine::testing::ReadBytes;
using engine::testing::TempDir;
using testing::SlowClient;

constexpr int kClients = 20;
constexpr int kWarmUpPosts = 1000;
constexpr int kPosts = 10000;
// Growth of the server's resident memory over the 10,000 posts that still counts as flat: a
// leak of 100 bytes a post would pass it, one of a kilobyte would not.
constexpr long kMostGrowthKiB = 4 * 1024;

std::string Field(const std::string& status, const std::string& name) {
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name + ":")) return line.substr(name.size() + 1);
    }
    return "";
}

// The access-server program, started with an output file and stopped with SIGTERM.
class ServerProcess {
  public:
    explicit ServerProcess(const TempDir& dir)
        : console_(dir.Path() / "console.txt"), reports_(dir.Path() / "reports.jsonl") {
        const std::string out = reports_.string();
        const char* argv[] = {
            BROVIK_ACCESS_SERVER_PROGRAM, "--port", "0", "--out", out.c_str(), nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, console_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int failed =
            posix_spawn(&pid_, argv[0], &files, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&files);
        if (failed) pid_ = -1;
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port from the server's first line, once it is listening; -1 if it is not within 10 s.
    int WaitForPort() const {
        const std::string prefix = "access-server: listening on http://127.0.0.1:";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            const std::string console =
                std::filesystem::exists(console_) ? ReadBytes(console_) : "";
            if (console.starts_with(prefix) && console.find('\n') != std::string::npos) {
                return std::stoi(console.substr(prefix.size()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // A field of /proc/<pid>/status, such as "VmRSS" (in kB) or "Threads".
    long Status(const std::string& name) const {
        const std::string status = ReadBytes("/proc/" + std::to_string(pid_) + "/status");
        const std::string value = Field(status, name);
        return value.empty() ? -1 : std::stol(value);
    }
    // Sends SIGTERM; the exit status, or -1 if the server has not ended within `bound`.
    int Terminate(std::chrono::seconds bound) {
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    const std::filesystem::path& Reports() const { return reports_; }

  private:
    std::filesystem::path console_;
    std::filesystem::path reports_;
    pid_t pid_ = -1;
};

// What a client may send, and what the server must answer.
enum class Kind { Valid, BadCuid, UnknownField, NotAForm, OverSize, NotHttp };
// Out of every ten posts of a client, half valid and one of each kind of refusal.
constexpr Kind kMix[10] = {Kind::Valid,    Kind::Valid,   Kind::Valid,        Kind::Valid,
                           Kind::Valid,    Kind::BadCuid, Kind::UnknownField, Kind::NotAForm,
                           Kind::OverSize, Kind::NotHttp};

int ExpectedStatus(Kind kind) {
    switch (kind) {
        case Kind::Valid:
            return 200;
        case Kind::OverSize:
            return 413;
        default:
            return 400;
    }
}

// The fields of valid post `n` of a run, each a value no other post has.
std::vector<std::pair<std::string, std::string>> ValidFields(const std::string& run, int n) {
    char cuid[33];
    std::snprintf(cuid, sizeof cuid, "%032x", n);
    return {{"cc", n % 2 ? "GB" : "JP"},
            {"platform", n % 3 ? "android" : "ios"},
            {"package_name", "com.kestavo.brovik"},
            {"cuid", cuid},
            {"idfv", "idfv-" + std::to_string(n)},
            {"access_type", n % 4 ? "access" : "install"},
            {"idfa", run + "-" + std::to_string(n)}};
}

std::string Body(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        body += (body.empty() ? "" : "&") + name + "=" + value;
    }
    return body;
}

struct Tally {
    std::mutex mutex;
    std::map<int, int> answered;  // status -> count; -1 for no answer
    int wrong = 0;                // answered with another status than expected
    std::set<std::string> validIdfas;
};

// One client: posts number `first`, `first + stride`, ... below `count`, over one kept-alive
// connection, and the posts that are no HTTP over connections of their own.
void Client(int port, const std::string& run, int first, int stride, int count, Tally& tally) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);    // as curl, the game's client, does
    client.set_read_timeout(20, 0);  // bounds the test should the server stop answering
    std::map<int, int> answered;
    int wrong = 0;
    std::set<std::string> idfas;
    for (int n = first; n < count; n += stride) {
        const Kind kind = kMix[(n / stride) % 10];
        const auto fields = ValidFields(run, n);
        std::string body = Body(fields);
        std::string type = "application/x-www-form-urlencoded";
        int status = -1;
        if (kind == Kind::NotHttp) {
            SlowClient raw(port, "NOT HTTP AT ALL\r\n\r\n");
            status = raw.AnswerStatus(std::chrono::seconds(20));
        } else {
            if (kind == Kind::BadCuid) body.replace(body.find("cuid=") + 5, 1, "G");
            if (kind == Kind::UnknownField) body += "&secret=1";
            if (kind == Kind::NotAForm) type = "text/plain";
            if (kind == Kind::OverSize) body += "&deeplink_content=" + std::string(8300, 'x');
            const auto result = client.Post(std::string(kAccessPath), body, type.c_str());
            if (result) status = result->status;
        }
        ++answered[status];
        if (status != ExpectedStatus(kind)) ++wrong;
        if (kind == Kind::Valid) idfas.insert(fields.back().second);
    }
    std::lock_guard lock(tally.mutex);
    for (const auto& [status, times] : answered) tally.answered[status] += times;
    tally.wrong += wrong;
    tally.validIdfas.merge(idfas);
}

// `count` posts from kClients clients at once; the seconds they took, for the record.
double Load(int port, const std::string& run, int count, Tally& tally) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] { Client(port, run, c, kClients, count, tally); });
    }
    for (std::thread& client : clients) client.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends a valid request one byte a second until told to stop.
class Trickler {
  public:
    explicit Trickler(int port) : client_(port, "") {
        const std::string body = Body(ValidFields("trickle", 1));
        request_ =
            "POST /client/access HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        thread_ = std::thread([this] { Run(); });
    }
    ~Trickler() { Stop(); }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Connected() const { return client_.Connected(); }
    bool StillWaiting() const { return client_.StillWaiting(); }
    bool ClosedByServer() const { return client_.ClosedByServerWithin(std::chrono::seconds(5)); }
    size_t Sent() const { return sent_; }
    size_t RequestSize() const { return request_.size(); }

  private:
    void Run() {
        while (!stop_ && sent_ < request_.size()) {
            if (!client_.Send(std::string_view(request_).substr(sent_, 1))) return;
            ++sent_;
            for (int i = 0; i < 100 && !stop_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    SlowClient client_;
    std::string request_;
    std::atomic<size_t> sent_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(AccessServerUnderLoad, AnswersEveryPostWritesExactlyTheValidOnesAndStaysFlat) {
    TempDir dir;
    ServerProcess server(dir);
    const int port = server.WaitForPort();
    ASSERT_GT(port, 0) << "the server did not start";

    // The first posts make the threads and the allocator's pools that the server keeps.
    Tally warmUp;
    const double warmUpSeconds = Load(port, "warm", kWarmUpPosts, warmUp);
    const long rssBefore = server.Status("VmRSS");
    const long threadsBefore = server.Status("Threads");

    Trickler trickler(port);
    ASSERT_TRUE(trickler.Connected());
    Tally tally;
    const double seconds = Load(port, "load", kPosts, tally);
    const size_t trickled = trickler.Sent();
    const bool trickleStillWaiting = trickler.StillWaiting();
    const long rssAfter = server.Status("VmRSS");
    const long threadsAfter = server.Status("Threads");

    std::printf(
        "%d posts from %d clients in %.2f s (%d warm-up posts in %.2f s, no trickler); "
        "the trickling client sent %zu of %zu bytes meanwhile; server VmRSS %ld kB -> "
        "%ld kB, threads %ld -> %ld\n",
        kPosts, kClients, seconds, kWarmUpPosts, warmUpSeconds, trickled, trickler.RequestSize(),
        rssBefore, rssAfter, threadsBefore, threadsAfter);

    const std::map<int, int> expected = {
        {200, kPosts / 2}, {400, kPosts * 4 / 10}, {413, kPosts / 10}};
    EXPECT_EQ(tally.answered, expected);
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_EQ(warmUp.wrong, 0);
    EXPECT_EQ(static_cast<int>(tally.validIdfas.size()), kPosts / 2);

    EXPECT_TRUE(trickleStillWaiting) << "the trickling client was answered or dropped";
    EXPECT_LT(trickled, trickler.RequestSize());

    ASSERT_GT(rssBefore, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer holds freed memory back in quarantine, so under it the server's memory
    // grows with the posts however well it frees.)
    EXPECT_LE(rssAfter - rssBefore, kMostGrowthKiB)
        << "VmRSS grew from " << rssBefore << " kB to " << rssAfter << " kB";
#endif

    // Ended while the trickling client still trickles: it is cut off, not waited for.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(server.Terminate(std::chrono::seconds(10)), 0);
    std::printf("SIGTERM to exit: %.2f s with the trickling client still sending\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count());
    EXPECT_TRUE(trickler.ClosedByServer());
    trickler.Stop();

    // Exactly the valid posts, each once, whole and as posted.
    std::set<std::string> written;
    std::map<std::string, int> runs;
    std::istringstream lines(ReadBytes(server.Reports()));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::ordered_json report = nlohmann::ordered_json::parse(line);
        const std::string idfa = report.at("idfa");
        const std::string run = idfa.substr(0, idfa.find('-'));
        ++runs[run];
        const int n = std::stoi(idfa.substr(idfa.find('-') + 1));
        nlohmann::ordered_json posted;
        posted["received"] = report.at("received");
        for (const auto& [name, value] : ValidFields(run, n)) posted[name] = value;
        EXPECT_EQ(report, posted);
        if (run == "load") {
            EXPECT_TRUE(written.insert(idfa).second) << idfa << " written twice";
        }
    }
    EXPECT_EQ(runs, (std::map<std::string, int>{{"load", kPosts / 2}, {"warm", kWarmUpPosts / 2}}));
    EXPECT_EQ(written, tally.validIdfas);
}

}  // namespace
}  // namespace access_server
