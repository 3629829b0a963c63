#pragma once
// The development server for access reports: it takes the game's form at POST /client/access
// on 127.0.0.1:3000 (by default), checks it (access_report_form.hpp), appends each valid
// report as one JSON line to the output file, and prints a short line per post.
//
//   access-server --out reports.jsonl
//
// The output file holds device identifiers: it is created with mode 0600 (an existing one is
// narrowed to that) and only ever appended to, a whole line at a time: a report that cannot be
// written whole (a full disk) is answered 500 and leaves no half line (append_file.hpp). The
// console shows no identifier beyond the first characters of the custom user id.
//
// A game page in a browser posts across origins: the server answers the CORS preflight
// (OPTIONS) and marks its answers readable for the pages it allows: those served from this
// machine (http://127.0.0.1, localhost or [::1] on any port) and those named with
// --allow-origin. Other origins get no CORS headers, so their browsers keep the answer from them.
//
// Each connection is served on a thread of its own (up to kMostConnections at once), so a client
// that connects and sends nothing, or half a request, holds only its own thread until its
// time-out and never delays the others. A client that trickles its request (a byte now and
// then, each within the read time-out) holds its thread for as long as it trickles; Stop waits
// for no such client beyond kStopGrace, and cuts off every connection still open then.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings/append_file.hpp"

namespace access_server {

inline constexpr std::string_view kAccessPath = "/client/access";
// Connections served at the same time; more wait for a free thread.
inline constexpr int kMostConnections = 256;
// How long Stop lets the connections being served finish before it cuts them off.
inline constexpr std::chrono::seconds kStopGrace{1};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 3000;              // 0: any free port
    std::filesystem::path out{};  // empty: reports are only printed
    int failStatus = 0;           // 400 to 599: answer every valid report with it, store nothing
    std::vector<std::string> allowedOrigins{};  // beyond the loopback ones, such as a phone's page
    // A connection that does not start a request within this many seconds (the first one, or
    // the next on a kept-alive connection) is closed. Short, so Stop is not held up by idle
    // clients.
    int idleTimeoutSeconds = 1;
    // A request whose next bytes take longer than this to arrive is dropped.
    int readTimeoutSeconds = 5;
};

struct CommandLine {
    ServerOptions options;
    bool help = false;
    std::string error;  // what is wrong with the arguments; empty when they are fine
};

// Whether a page of `origin` ("http://127.0.0.1:8080") may read the server's answers.
bool AllowsOrigin(const ServerOptions& options, std::string_view origin);

// `args` without the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);
std::string Usage();

class AccessServer {
  public:
    // Console lines go to `console`; the clock gives the receive time in UTC seconds.
    AccessServer(ServerOptions options, std::ostream& console,
                 std::function<std::int64_t()> utcNowSeconds = {});
    ~AccessServer();
    AccessServer(const AccessServer&) = delete;
    AccessServer& operator=(const AccessServer&) = delete;

    // Opens the output file and binds the socket; false, with `error` set, when either fails.
    bool Start(std::string& error);
    // The bound port (the chosen one when the options asked for 0).
    int Port() const { return port_; }
    // Serves until Stop; call after Start.
    void Run();
    // From any thread; Run returns once the connections being served have finished, or at
    // most kStopGrace later, when those still open are cut off.
    void Stop();

  private:
    class Http;
    void Print(const std::string& line);

    ServerOptions options_;
    std::ostream& console_;
    std::function<std::int64_t()> utcNow_;
    std::mutex consoleMutex_;
    engine::AppendFile file_;
    std::unique_ptr<Http> http_;
    int port_ = -1;
};

}  // namespace access_server
