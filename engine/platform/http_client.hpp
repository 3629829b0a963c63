#pragma once
// HTTP requests for game code: form posts (access reports, remote settings).
//
//   HttpClient::Get().PostForm(url, {{"id", id}, {"v", "2"}},
//                              [this](HttpResult r) { ... }, this);
//
// Every request answers exactly once, unless it is dropped, and always asynchronously: the
// completion runs on the main thread in the Services phase of a later frame (see
// engine/platform/completion_queue.hpp), never inside PostForm and never on a network thread,
// even when the request fails at once. A completion whose owner was destroyed is dropped, as is
// every request still open when the client (or the engine) goes away.
//
// The implementations: CurlHttpClient on desktop (curl_http_client.hpp), FakeHttpClient for
// tests (fake_http_client.hpp). HttpClient::Get() gives the one installed with
// Engine::SetService<HttpClient>, or installs the platform's own on first use.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class Config;

using HttpFields = std::vector<std::pair<std::string, std::string>>;

// A 3xx status is a redirect that was not followed, so the form reached no final server: a
// failure, however the 3xx was meant. `error` says why it was not followed (empty when the
// options asked not to follow any).
struct HttpResult {
    int status = 0;                // the HTTP status; 0 when no response arrived
    bool connectionError = false;  // no HTTP response at all: refused, timed out, bad URL, TLS
    std::string body;              // empty on a connection error
    std::string error;             // why it failed, or why a redirect was not followed
    std::string finalUrl;          // the URL that gave this answer (after redirects)
};

// Decides, on the main thread, whether a redirect to the absolute URL `target` is followed.
// See url.hpp for ready rules (IsHttpsUrl, IsHttpsOrLoopbackUrl).
using RedirectFilter = std::function<bool(const std::string& target)>;

struct HttpOptions {
    // For the whole request, redirects included; it ends with a connection error, so a server
    // that accepts the connection and never answers cannot hold the request for ever. Longer
    // than kLongestTimeoutSeconds counts as that long; not a positive number, as the default.
    double timeoutSeconds = 30;
    static constexpr double kLongestTimeoutSeconds = 24 * 3600;
    // Only a 307 or 308, which repeats the POST with its body, is followed; a 301, 302 or 303
    // (a GET without the form) comes back as it is.
    bool followRedirects = true;
    // Redirects followed at most; the next one is returned as it is (with `error` set).
    int maxRedirects = 5;
    // Empty: every target the client's own rule lets through is allowed (CurlHttpClient's:
    // https anywhere, plain http to loopback only). A refused redirect returns the 3xx
    // response as it is, with `error` naming the target.
    RedirectFilter allowRedirect;

    // The defaults the app configured (http.timeoutSeconds, http.followRedirects, ...).
    static HttpOptions FromConfig(const Config& config);
};

using HttpCompletion = std::function<void(HttpResult)>;

// What an implementation is asked to do; options are already checked.
struct HttpRequest {
    std::string url;
    HttpFields fields;
    HttpOptions options;
    HttpCompletion done;
    ObjectId owner;  // none when zero
};

class HttpClient : public Service {
  public:
    explicit HttpClient(Engine& engine) : engine_(engine) {}

    static HttpClient& Get(Engine& engine = Engine::Current());

    // POSTs `fields`, in this order, as application/x-www-form-urlencoded UTF-8 text.
    // `done` may be empty; `owner`, when given, must be alive now.
    void PostForm(std::string url, HttpFields fields, HttpCompletion done,
                  const Entity* owner = nullptr);
    void PostForm(std::string url, HttpFields fields, HttpOptions options, HttpCompletion done,
                  const Entity* owner = nullptr);

    // Requests sent whose completion has not run or been dropped yet.
    virtual size_t PendingCount() const = 0;

  protected:
    virtual void Send(HttpRequest request) = 0;
    Engine& engine() { return engine_; }

  private:
    Engine& engine_;
};

// The body of a form post: each name and value percent-encoded by the form rules (letters,
// digits and *-._ stay, a space becomes '+', every other byte %XX), joined as a=1&b=2.
std::string EncodeForm(const HttpFields& fields);

}  // namespace engine
