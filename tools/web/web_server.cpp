/*
 * Serves a folder of static files over HTTP with httplib. ParseArguments turns the command line
 * into Options, which StaticServer keeps. For each GET, the handler set up in Bind calls Serve,
 * which finds the file, picks the plain or the gzip copy and fills a Reply; the handler only
 * carries that over into httplib's response. Files are read anew for each request, so a rebuilt
 * site shows without a restart. Bind has to succeed before Run, which then blocks until Stop is
 * called.
 */
#include "tools/web/web_server.hpp"

#include <httplib.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace web_server {

namespace {

// An empty file counts as read and gives an empty string; false means that the file could not be
// opened.
bool ReadFile(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

bool AcceptsGzip(std::string_view acceptEncoding) {
    // Names of encodings are case-insensitive in HTTP, so the search runs on a lowered copy. An
    // absent header arrives as an empty string and finds nothing.
    std::string lower(acceptEncoding);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("gzip");
    if (at == std::string::npos) return false;
    // "gzip;q=0" refuses it.
    const std::string_view rest = std::string_view(lower).substr(at + 4);
    // "gzip;q=0.5" also starts with ";q=0", so the second test keeps a low preference from being
    // taken for a refusal.
    return !(rest.starts_with(";q=0") && !rest.starts_with(";q=0."));
}

// The file a request path names inside the root: no "..", no hidden names; "/" is the page.
std::optional<std::filesystem::path> FileFor(const std::filesystem::path& root,
                                             std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    // The position found counts the leading slash that substr drops, hence the - 1: in "/a.js?v=1"
    // the mark is at 5, and 4 characters from index 1 give "a.js".
    std::string relative(path.substr(1, path.find_first_of("?#") == std::string_view::npos
                                            ? std::string_view::npos
                                            : path.find_first_of("?#") - 1));
    // A folder stands for its page, so "/play/" becomes play/index.html; without the final slash,
    // "/play" names the folder itself, and Serve answers that it is not found.
    if (relative.empty() || relative.ends_with('/')) relative += "index.html";
    std::filesystem::path file = root;
    for (const auto& step : std::filesystem::path(relative)) {
        const std::string name = step.string();
        if (name.empty() || name == "." || name == ".." || name.starts_with('.')) {
            return std::nullopt;
        }
        file /= step;
    }
    return file;
}

}  // namespace

std::string ContentTypeOf(std::string_view name) {
    struct Type {
        std::string_view extension, type;
    };
    static constexpr Type kTypes[] = {{".html", "text/html; charset=utf-8"},
                                      {".js", "text/javascript; charset=utf-8"},
                                      {".wasm", "application/wasm"},
                                      {".json", "application/json"},
                                      {".webmanifest", "application/manifest+json"},
                                      {".png", "image/png"},
                                      {".svg", "image/svg+xml"},
                                      {".txt", "text/plain; charset=utf-8"},
                                      {".md", "text/plain; charset=utf-8"},
                                      {".bin", "application/octet-stream"}};
    // Each extension begins with its only dot, so none is the ending of another and the table's
    // order does not matter: "a.json" does not end with ".js". The comparison is case-sensitive.
    for (const Type& t : kTypes) {
        if (name.ends_with(t.extension)) return std::string(t.type);
    }
    return "application/octet-stream";
}

bool IsVersionedName(std::string_view name) {
    // stem.<12 hex digits>.extension
    const size_t last = name.rfind('.');
    // In "app.0123456789ab.js" the last dot is at 16, the digits start at 4 and the dot before
    // them is at 3. A last dot before 13 leaves no room for those 13 characters, and the
    // subtractions below would wrap.
    if (last == std::string_view::npos || last < 13) return false;
    const std::string_view hash = name.substr(last - 12, 12);
    if (name[last - 13] != '.') return false;
    for (char c : hash) {
        // Capitals are refused although isxdigit takes them, so only lower-case digits count as a
        // version.
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Answers one request from the file system alone, without httplib. A path that is refused and a
// file that does not exist get the same reply, with the status and headers that a fresh Reply
// starts with.
Reply Serve(const std::filesystem::path& root, std::string_view path,
            std::string_view acceptEncoding) {
    Reply reply;
    const std::optional<std::filesystem::path> file = FileFor(root, path);
    std::error_code ignored;
    if (!file || !std::filesystem::is_regular_file(*file, ignored)) {
        reply.body = "not found\n";
        return reply;
    }
    // The name is taken from the plain file, so the gzip copy of app.js still goes out as
    // JavaScript and under the same caching rule.
    const std::string name = file->filename().string();
    std::filesystem::path gz = *file;
    gz += ".gz";
    // The copy app.js.gz is used only when app.js exists too, and a client that does not take gzip
    // gets the plain file.
    const bool packed =
        AcceptsGzip(acceptEncoding) && std::filesystem::is_regular_file(gz, ignored);
    if (!ReadFile(packed ? gz : *file, reply.body)) {
        reply.status = 500;
        reply.body = "cannot read " + name + "\n";
        return reply;
    }
    reply.status = 200;
    reply.contentType = ContentTypeOf(name);
    if (packed) reply.contentEncoding = "gzip";
    // 31536000 seconds are 365 days, and "immutable" tells browsers not to ask again meanwhile.
    // Changed content therefore needs a new name, or they keep showing the old.
    if (IsVersionedName(name)) reply.cacheControl = "public, max-age=31536000, immutable";
    return reply;
}

std::string Usage() {
    return "Usage: brovik-web-server --root SITE [--host ADDRESS] [--port N]\n"
           "\n"
           "Serves the web build's site folder (tools/web/make_site.py) to browsers.\n"
           "  --root SITE     the site folder\n"
           "  --host ADDRESS  address to listen on (default 127.0.0.1; 0.0.0.0 for a phone on\n"
           "                  the network)\n"
           "  --port N        port to listen on, 0 for any free one (default 8080)\n"
           "  --help          show this text\n";
}

// `args` must not include the program's name, which would be refused as an unknown argument. An
// option given twice keeps its last value.
std::optional<Options> ParseArguments(std::span<const std::string_view> args, std::string& error) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Returns before the check for --root, so help works alone; whatever follows it is not
            // looked at.
            options.help = true;
            return options;
        }
        if (arg != "--root" && arg != "--host" && arg != "--port") {
            error = "unknown argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = args[++i];
        if (arg == "--root") {
            options.root = std::string(value);
        } else if (arg == "--host") {
            options.host = value;
        } else {
            int port = -1;
            const auto [end, failure] =
                std::from_chars(value.data(), value.data() + value.size(), port);
            // from_chars stops at the first character it cannot use, so "80a" yields 80 and only
            // the end test refuses it. A number too large for int comes back as a failure.
            if (failure != std::errc() || end != value.data() + value.size() || port < 0 ||
                port > 65535) {
                error = "--port '" + std::string(value) + "' is not a port from 0 to 65535";
                return std::nullopt;
            }
            options.port = port;
        }
    }
    if (options.root.empty()) {
        error = "--root is needed: the site folder to serve";
        return std::nullopt;
    }
    std::error_code ignored;
    // Serve answers "/" with index.html, so a folder without one is refused at the start instead
    // of at the first visit.
    if (!std::filesystem::is_regular_file(options.root / "index.html", ignored)) {
        error = "--root '" + options.root.string() + "' holds no index.html: build the site first";
        return std::nullopt;
    }
    return options;
}

// Keeps httplib's type inside this source file; users of StaticServer need not include its header.
class StaticServer::Http {
  public:
    httplib::Server server;
};

StaticServer::StaticServer(Options options)
    : options_(std::move(options)), http_(std::make_unique<Http>()) {}

// Defined here because destroying the pointer to Http needs the complete class.
StaticServer::~StaticServer() = default;

bool StaticServer::Bind(std::string& error) {
    // The handler captures `this`, so the StaticServer must stay where it is while requests can
    // arrive. httplib calls it from worker threads; it only reads options_, and Serve works on its
    // own locals.
    http_->server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const Reply reply =
            Serve(options_.root, request.path, request.get_header_value("Accept-Encoding"));
        response.status = reply.status;
        response.set_header("Cache-Control", reply.cacheControl);
        // Tells caches that the reply depends on this request header, so that a stored gzip copy
        // is not handed to a client that did not ask for one.
        response.set_header("Vary", "Accept-Encoding");
        response.set_header("X-Content-Type-Options", "nosniff");
        if (reply.contentEncoding.empty()) {
            response.set_content(reply.body, reply.contentType.c_str());
            return;
        }
        // httplib compresses text types itself (gzip, or brotli when the browser takes it),
        // which would wrap the gzip copy a second time: it does so only for a type that starts
        // with "text/" and a few others, so the type goes out after a space, which HTTP allows
        // and every client trims.
        response.set_header("Content-Encoding", reply.contentEncoding);
        response.set_content(reply.body, (" " + reply.contentType).c_str());
    });
    // Port 0 lets the system choose, and port_ keeps the number it chose; a fixed port is kept as
    // given. Either way -1 marks a failure.
    port_ = options_.port == 0
                ? http_->server.bind_to_any_port(options_.host)
                : (http_->server.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ < 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        return false;
    }
    return true;
}

// Accepts connections on the socket that Bind opened and returns after Stop, which therefore has
// to be called from another thread.
void StaticServer::Run() {
    http_->server.listen_after_bind();
}

void StaticServer::Stop() {
    http_->server.stop();
}

}  // namespace web_server
