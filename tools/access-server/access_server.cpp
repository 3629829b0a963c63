#include "tools/access-server/access_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <httplib.h>

#include "engine/settings/utf8.hpp"
#include "tools/access-server/access_report_form.hpp"

namespace access_server {
namespace {

// The whole text must be a number that fits an int: "80x", "", " 80" and "+80" all give nullopt. A
// minus sign is accepted, so callers check the range themselves.
std::optional<int> ParseNumber(std::string_view text) {
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::int64_t SystemUtcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int LocalPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// Parameters, trailing spaces and letter case are ignored, so "Application/X-WWW-Form-Urlencoded ;
// charset=utf-8" matches. Without a ';', find returns npos and substr keeps the whole text.
bool IsFormContentType(const std::string& contentType) {
    std::string media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && media.back() == ' ') media.pop_back();
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    for (char& c : media) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return media == "application/x-www-form-urlencoded";
}

// A thread for each connection being served, up to `most` at once, kept for later connections:
// a client that is slow or silent holds only its own thread, until its time-out. httplib's own
// pool has a fixed number of threads, which a few such clients fill, so that a valid post waits
// behind them for their time-outs.
//
// At shutdown the connections being served get kStopGrace to finish; the sockets of those still
// open then are shut down by `cutOff`, so that a client trickling its request (which no read
// time-out ends, as every byte comes in time) cannot hold the server's end for ever.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    ConnectionThreads(size_t most, std::function<void()> cutOff)
        : most_(most), cutOff_(std::move(cutOff)) {}

    void enqueue(std::function<void()> connection) override {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(connection));
        if (waiting_.size() > idle_ && threads_.size() < most_) {
            threads_.emplace_back([this] { Serve(); });
        } else {
            wake_.notify_one();
        }
    }

    // Lets every thread finish the connection it serves, cutting off what is still open after
    // kStopGrace, then joins them.
    void shutdown() override {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        const bool finished =
            done_.wait_for(lock, kStopGrace, [this] { return busy_ == 0 && waiting_.empty(); });
        lock.unlock();
        if (!finished) cutOff_();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

  private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            --idle_;
            if (waiting_.empty()) return;
            std::function<void()> connection = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
            lock.unlock();
            connection();
            lock.lock();
            --busy_;
            if (busy_ == 0 && waiting_.empty()) done_.notify_all();
        }
    }

    const size_t most_;
    const std::function<void()> cutOff_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    size_t busy_ = 0;
    bool stopping_ = false;
};

// Shuts down every connection this process accepted on `port`: the sockets of the address
// family `family` whose local port it is and that do not listen themselves. httplib keeps the
// accepted sockets to itself, so they are found among the process's open descriptors.
void ShutDownConnectionsOnPort(int family, int port) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::optional<int> fd = ParseNumber(entry.path().filename().string());
        if (!fd) continue;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(*fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
        if (local.ss_family != family || LocalPort(local) != port) continue;
        int listening = 1;
        socklen_t size = sizeof listening;
        if (::getsockopt(*fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) {
            continue;
        }
        ::shutdown(*fd, SHUT_RDWR);
    }
}

// The CORS headers that let a page of an allowed origin read the answer.
void AllowReading(const ServerOptions& options, const httplib::Request& request,
                  httplib::Response& response) {
    const std::string origin = request.get_header_value("Origin");
    response.set_header("Vary", "Origin");
    if (origin.empty() || !AllowsOrigin(options, origin)) return;
    response.set_header("Access-Control-Allow-Origin", origin);
}

}  // namespace

bool AllowsOrigin(const ServerOptions& options, std::string_view origin) {
    for (const std::string& allowed : options.allowedOrigins) {
        if (origin == allowed) return true;
    }
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!origin.starts_with(scheme)) continue;
        std::string_view host = origin.substr(scheme.size());
        if (host.find('/') != std::string_view::npos) return false;
        for (std::string_view loopback : {"127.0.0.1", "localhost", "[::1]"}) {
            if (host == loopback ||
                (host.starts_with(loopback) && host.substr(loopback.size()).starts_with(':') &&
                 ParseNumber(host.substr(loopback.size() + 1)))) {
                return true;
            }
        }
    }
    return false;
}

std::string Usage() {
    return "Usage: access-server [--host ADDRESS] [--port N] [--out FILE] [--fail-status CODE]\n"
           "                     [--allow-origin ORIGIN]...\n"
           "\n"
           "Development server for the game's daily access report (POST /client/access).\n"
           "  --host ADDRESS      address to listen on (default 127.0.0.1)\n"
           "  --port N            port to listen on, 0 for any free one (default 3000)\n"
           "  --out FILE          append each valid report as a JSON line to FILE (mode 0600)\n"
           "  --fail-status CODE  answer every valid report with CODE (400-599), store nothing\n"
           "  --allow-origin ORIGIN  let web pages of ORIGIN (http://192.168.1.5:8080) post;\n"
           "                      pages served from this machine always may\n"
           "  --help              show this text\n";
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        if (arg != "--host" && arg != "--port" && arg != "--out" && arg != "--fail-status" &&
            arg != "--allow-origin") {
            line.error = "unknown argument '" + std::string(arg) + "'";
            return line;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            line.error = std::string(arg) + " needs a value";
            return line;
        }
        const std::string_view value = args[++i];
        if (arg == "--host") {
            line.options.host = value;
        } else if (arg == "--allow-origin") {
            line.options.allowedOrigins.emplace_back(value);
        } else if (arg == "--out") {
            line.options.out = std::filesystem::path(std::string(value));
        } else if (arg == "--port") {
            const auto port = ParseNumber(value);
            if (!port || *port < 0 || *port > 65535) {
                line.error = "--port '" + std::string(value) + "' is not a port from 0 to 65535";
                return line;
            }
            line.options.port = *port;
        } else {
            const auto status = ParseNumber(value);
            if (!status || *status < 400 || *status > 599) {
                line.error =
                    "--fail-status '" + std::string(value) + "' is not a status from 400 to 599";
                return line;
            }
            line.options.failStatus = *status;
        }
    }
    return line;
}

// ---- AccessServer -------------------------------------------------------------------------

class AccessServer::Http {
  public:
    httplib::Server server;
    int listening = -1;      // the socket httplib listens on, once bound
    int family = AF_UNSPEC;  // its address family, once bound
};

// `console` is kept by reference and must outlive the server. An empty clock function falls back
// to the system clock; tests can pass a fixed one.
AccessServer::AccessServer(ServerOptions options, std::ostream& console,
                           std::function<std::int64_t()> utcNowSeconds)
    : options_(std::move(options)),
      console_(console),
      utcNow_(utcNowSeconds ? std::move(utcNowSeconds) : SystemUtcSeconds),
      http_(std::make_unique<Http>()) {}

// Run must have returned before the object is destroyed, because it uses http_ and the handler
// uses the other members through `this`.
AccessServer::~AccessServer() {
    Stop();
}

void AccessServer::Print(const std::string& line) {
    std::lock_guard lock(consoleMutex_);
    // std::endl flushes, so a line shows at once even when the output is a pipe.
    console_ << line << std::endl;
}

bool AccessServer::Start(std::string& error) {
    // The game counts a 200 as the day's report delivered, so each line is on the disk before
    // the answer goes out.
    if (!options_.out.empty() && file_.Open(options_.out, error, engine::LineDurability::Synced)) {
        return false;
    }

    httplib::Server& server = http_->server;
    server.new_task_queue = [this] {
        return new ConnectionThreads(kMostConnections,
                                     [this] { ShutDownConnectionsOnPort(http_->family, port_); });
    };
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_read_timeout(options_.readTimeoutSeconds, 0);
    server.set_write_timeout(options_.readTimeoutSeconds, 0);
    server.set_keep_alive_timeout(options_.idleTimeoutSeconds);
    // An answer goes out in two writes, its head and its body; without this the body waits for
    // the client's delayed acknowledgement of the head (some 40 ms) on a kept-alive connection.
    // Set on the listening socket, it holds for every connection accepted from it.
    server.set_tcp_nodelay(true);
    server.Post(std::string(kAccessPath), [this](const httplib::Request& request,
                                                 httplib::Response& response) {
        const std::string when = IsoUtc(utcNow_());
        AllowReading(options_, request, response);
        const auto answer = [&](int status, const std::string& text) {
            response.status = status;
            response.set_content(text + "\n", "text/plain");
        };
        if (!IsFormContentType(request.get_header_value("Content-Type"))) {
            Print(when + " refused (400): the content type is not a form");
            answer(400, "the body must be application/x-www-form-urlencoded");
            return;
        }
        FormCheck check = CheckAccessForm(request.body);
        if (!check.Ok()) {
            Print(when + " refused (400): " + check.error);
            answer(400, check.error);
            return;
        }
        if (options_.failStatus != 0) {
            Print(when + " " + ReportSummary(check.fields) + " answered " +
                  std::to_string(options_.failStatus) + " (--fail-status)");
            answer(options_.failStatus, "failing on purpose");
            return;
        }
        std::string why;
        if (file_.IsOpen() && file_.AppendLine(ReportJsonLine(check.fields, utcNow_()), why)) {
            Print(when + " " + ReportSummary(check.fields) + " could not be stored (500): " + why);
            answer(500, "the report could not be stored");
            return;
        }
        Print(when + " " + ReportSummary(check.fields));
        answer(200, "ok");
    });
    // The preflight of a browser's cross-origin post; a form post needs none, but a page may
    // ask, and one of another origin learns here that it may not read the answers.
    server.Options(std::string(kAccessPath),
                   [this](const httplib::Request& request, httplib::Response& response) {
                       AllowReading(options_, request, response);
                       response.status = 204;
                       if (!response.has_header("Access-Control-Allow-Origin")) return;
                       response.set_header("Access-Control-Allow-Methods", "POST");
                       response.set_header("Access-Control-Allow-Headers", "Content-Type");
                       response.set_header("Access-Control-Max-Age", "600");
                   });
    // httplib answers an oversized body with 413 before any handler runs; its logger still
    // sees the answer. The body is not printed: it may hold identifiers.
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (response.status != 413) return;
        std::string line = IsoUtc(utcNow_()) + " refused (413): the body of " +
                           engine::EscapeForLog(request.method, 16) + " " +
                           engine::EscapeForLog(request.path);
        const std::string length = request.get_header_value("Content-Length");
        if (!length.empty()) line += ", " + engine::EscapeForLog(length, 24) + " bytes,";
        Print(line + " is over the limit of " + std::to_string(kMaxBodyBytes) + " bytes");
    });

    server.set_socket_options([this](int socket) {
        httplib::default_socket_options(socket);
        http_->listening = socket;
    });
    port_ = options_.port == 0
                ? server.bind_to_any_port(options_.host)
                : (server.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ < 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        return false;
    }
    // httplib listens with a backlog of 5: a burst of connections beyond that has its SYNs
    // dropped and retried a second later. Listening again only widens the queue.
    ::listen(http_->listening, SOMAXCONN);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(http_->listening, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        http_->family = bound.ss_family;
    }
    return true;
}

void AccessServer::Run() {
    http_->server.listen_after_bind();
}

// The destructor calls this again after main has already done so, so it must stay harmless when
// nothing is being served.
void AccessServer::Stop() {
    http_->server.stop();
}

}  // namespace access_server
