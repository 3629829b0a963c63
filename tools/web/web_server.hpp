#pragma once
// The static server of the web build (./play --web): it serves the site folder that
// tools/web/make_site.py made, sending each file's gzip copy as it is when the browser takes
// gzip, with its content type, and with caching that suits the site: files whose names hold
// their hash are kept for a year, everything else (the page, the service worker, the
// manifest) is checked again on every load.
//
//   brovik-web-server --root build/web/app/web/site --port 8080

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace web_server {

struct Options {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    bool help = false;
};

// `args` without the program name; the error says which argument is wrong.
std::optional<Options> ParseArguments(std::span<const std::string_view> args, std::string& error);
std::string Usage();

// What the server sends for a GET of `path` with this Accept-Encoding.
struct Reply {
    int status = 404;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::string contentEncoding;  // "gzip" or empty
    std::string cacheControl = "no-cache";
};
Reply Serve(const std::filesystem::path& root, std::string_view path,
            std::string_view acceptEncoding);

// "application/wasm" and the like, by the file name's extension.
std::string ContentTypeOf(std::string_view fileName);
// True for names made by make_site.py with their content's hash ("brovik.0123456789ab.wasm").
bool IsVersionedName(std::string_view fileName);

// The server on its socket: Bind, then Run until Stop (from another thread).
class StaticServer {
  public:
    explicit StaticServer(Options options);
    ~StaticServer();
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

    // False, with `error` set, when the address cannot be bound.
    bool Bind(std::string& error);
    int Port() const { return port_; }  // the chosen one when the options asked for 0
    void Run();
    void Stop();

  private:
    class Http;
    Options options_;
    std::unique_ptr<Http> http_;
    int port_ = -1;
};

}  // namespace web_server
