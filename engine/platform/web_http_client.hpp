#pragma once
// The browser's HttpClient: each form post is a fetch() from the page (CORS mode, without
// credentials), so the server must allow the page's origin (tools/access-server does for the
// origins it is told). The answer comes back through the CompletionQueue, in the Services
// phase of a later frame, like every other client's.
//
// The browser follows redirects itself and does not say which status sent it on: a 301, 302
// or 303 turns the POST into a GET there. So redirects are followed only when the options
// allow them, and the redirect filter is asked about the URL the answer finally came from (a
// refused one is a failure, with `error` naming it); without followRedirects a redirect ends
// the request as a connection error. Time-outs abort the fetch and fail with code 0.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/platform/completion_queue.hpp"
#include "engine/platform/http_client.hpp"

namespace engine {

class WebHttpClient final : public HttpClient {
  public:
    explicit WebHttpClient(Engine& engine);
    ~WebHttpClient() override;
    WebHttpClient(const WebHttpClient&) = delete;
    WebHttpClient& operator=(const WebHttpClient&) = delete;

    size_t PendingCount() const override { return open_.size() + *queued_; }

    // Response bodies beyond this size end the request with a connection error.
    static constexpr size_t kMaxBodyBytes = 16u << 20;

    // What the page's fetch gave for request `id` of client `client`; called from JavaScript.
    static void Answer(int client, int id, HttpResult result);

  protected:
    void Send(HttpRequest request) override;

  private:
    void Deliver(int id, HttpResult result);

    int serial_;
    int nextId_ = 1;
    std::map<int, HttpRequest> open_;
    CompletionQueue& queue_;
    std::shared_ptr<size_t> queued_ = std::make_shared<size_t>(0);
};

}  // namespace engine
