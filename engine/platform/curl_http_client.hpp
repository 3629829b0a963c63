#pragma once
// The desktop HttpClient, built on libcurl (whose headers stay inside curl_http_client.cpp).
//
// One worker thread per client runs every transfer on a curl multi handle; the main thread
// only queues work for it. Each finished transfer goes back through the CompletionQueue, and
// in the Services phase the main thread either calls the completion or, for a redirect that
// the options allow, starts the next transfer. Redirects are followed here rather than inside
// curl so that the caller's redirect filter, which is game code, runs on the main thread.
// Only a 307 or 308 is followed, repeating the POST with the same body. A 301, 302 or 303 is
// never followed: it asks for a GET without the form, which would answer 200 although the form
// never arrived, so the 3xx itself is returned, with `error` saying why.
//
// What is spoken, to whom: https to any host, plain http only to loopback addresses
// (WhyHttpClientRefuses in url.hpp), for the first request and for every redirect alike. A
// first URL that breaks the rule fails as a connection error without any connection; a redirect
// that breaks it is not followed, and its 3xx comes back with `error` saying why.
// TLS certificates and host names are always verified, against the system's store of
// certificate authorities or, when Options name one, a bundle file of them; verification is
// never turned off. Loopback addresses never go through a proxy set in the environment.
//
// Every request that fails here (no connection, a TLS refusal, a time-out, a refused URL, a
// redirect not followed) is also logged as a warning naming the URL (without user name,
// password or query: UrlForLog) and the reason. HTTP error statuses are answers, not logged.
//
// Destroying the client stops the worker at once (open transfers are abandoned) and drops
// their completions.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "engine/platform/http_client.hpp"

namespace engine {

class CurlHttpClient final : public HttpClient {
  public:
    struct Options {
        // The certificate authorities trusted for https, as a PEM file; they replace the
        // system's store. Empty: the system's store.
        std::filesystem::path caBundleFile{};

        // From the app's configuration (http.caBundleFile).
        static Options FromConfig(const Config& config);
    };

    // With the options of the engine's Config.
    explicit CurlHttpClient(Engine& engine);
    CurlHttpClient(Engine& engine, Options options);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    size_t PendingCount() const override;

    // Response bodies beyond this size end the request with a connection error.
    static constexpr size_t kMaxBodyBytes = 16u << 20;

  protected:
    void Send(HttpRequest request) override;

  private:
    class Requests;
    class Worker;
    std::shared_ptr<Requests> requests_;  // main-thread side
    std::unique_ptr<Worker> worker_;
};

}  // namespace engine
