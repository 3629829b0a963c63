/*
 * Parses the command line, and runs the HTTP server that checks, stores and prints reports. Start
 * opens the output file, registers the handler and binds the port; Run then blocks serving
 * requests until Stop is called from another thread. The handler runs on httplib's worker threads,
 * so the two things it shares between requests, the console and the output file, each have their
 * own mutex. A post goes through the content type, the form check, the optional forced failure and
 * the file, and the first of these to end it decides the answer.
 */
#include "tools/access-server/access_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>

#include <httplib.h>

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

}  // namespace

std::string Usage() {
    return "Usage: access-server [--host ADDRESS] [--port N] [--out FILE] [--fail-status CODE]\n"
           "\n"
           "Development server for the game's daily access report (POST /client/access).\n"
           "  --host ADDRESS      address to listen on (default 127.0.0.1)\n"
           "  --port N            port to listen on, 0 for any free one (default 3000)\n"
           "  --out FILE          append each valid report as a JSON line to FILE (mode 0600)\n"
           "  --fail-status CODE  answer every valid report with CODE (400-599), store nothing\n"
           "  --help              show this text\n";
}

// Stops at the first error, leaving the options read so far in place, so callers look at `error`
// before anything else. A repeated option keeps its last value, and --help does not end the
// parsing.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        if (arg != "--host" && arg != "--port" && arg != "--out" && arg != "--fail-status") {
            line.error = "unknown argument '" + std::string(arg) + "'";
            return line;
        }
        // An empty value counts as missing; an empty `out`, for instance, would otherwise mean
        // that nothing is stored.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            line.error = std::string(arg) + " needs a value";
            return line;
        }
        const std::string_view value = args[++i];
        if (arg == "--host") {
            line.options.host = value;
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

// ---- ReportFile ---------------------------------------------------------------------------

ReportFile::~ReportFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Call this before any thread appends, because fd_ is set without the lock. It is set only once
// every check has passed, so IsOpen is never true for a file that was refused.
bool ReportFile::Open(const std::filesystem::path& path, std::string& error) {
    // O_APPEND makes each write go to the current end of the file, and O_NOFOLLOW refuses a path
    // whose last part is a symbolic link. The mode applies only when the file is created, which is
    // why an existing file is narrowed below: 0644 & 0077 is 0044, not zero, so fchmod runs.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error = "cannot open '" + path.string() + "' for appending: " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // fstat looks at the descriptor, not the path, so the file checked is the one that was opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "'" + path.string() + "' is not a regular file";
        ::close(fd);
        return false;
    }
    // The lines carry device identifiers: nobody but the owner reads them.
    if ((info.st_mode & 0077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        error = "cannot restrict '" + path.string() + "' to mode 0600: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool ReportFile::Append(std::string_view line) {
    // Held for the whole loop, since a line may take several writes and another thread's line must
    // not land between them.
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    while (!line.empty()) {
        const ssize_t written = ::write(fd_, line.data(), line.size());
        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // write may take only part of the data; the rest goes out in the next round.
        line.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// ---- AccessServer -------------------------------------------------------------------------

class AccessServer::Http {
  public:
    httplib::Server server;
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
    // The file comes first, so a bad path is reported before any port is taken. With no path the
    // file stays closed and the handler skips storing.
    if (!options_.out.empty() && !file_.Open(options_.out, error)) return false;

    httplib::Server& server = http_->server;
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // An idle client connection would otherwise hold Stop (and Ctrl-C) for seconds.
    server.set_keep_alive_timeout(1);
    server.Post(std::string(kAccessPath),
                [this](const httplib::Request& request, httplib::Response& response) {
                    const std::string when = IsoUtc(utcNow_());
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
                    // Tested after the form check, so a malformed report still gets its 400 and
                    // only valid ones get the forced status.
                    if (options_.failStatus != 0) {
                        Print(when + " " + ReportSummary(check.fields) + " answered " +
                              std::to_string(options_.failStatus) + " (--fail-status)");
                        answer(options_.failStatus, "failing on purpose");
                        return;
                    }
                    // The line is written before the answer, so when an output file is set, a 200
                    // means that every write for the line succeeded.
                    if (file_.IsOpen() && !file_.Append(ReportJsonLine(check.fields, utcNow_()))) {
                        Print(when + " " + ReportSummary(check.fields) +
                              " could not be stored (500): writing the output file failed");
                        answer(500, "the report could not be stored");
                        return;
                    }
                    Print(when + " " + ReportSummary(check.fields));
                    answer(200, "ok");
                });
    // httplib answers an oversized body with 413 before the handler runs.

    port_ = options_.port == 0
                ? server.bind_to_any_port(options_.host)
                : (server.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    // One test covers both ways of binding: a failed bind_to_port was turned into -1 above, and
    // bind_to_any_port returns a negative number on failure.
    if (port_ < 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        return false;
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
