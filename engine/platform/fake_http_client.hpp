#pragma once
// An HttpClient for tests: it sends nothing, records every request and lets the test answer.
// Answers reach the completion the way real ones do: in the Services phase of the next
// Engine::Step, and not at all if the owner was destroyed meanwhile.
//
//   auto& http = engine.SetService<HttpClient>(std::make_unique<FakeHttpClient>(engine));
//   ... game code posts ...
//   fake.Answer(0, {.status = 200, .body = "ok"});
//   engine.Step(1 / 60.f);  // the completion runs here

#include <cstddef>
#include <vector>

#include "engine/platform/completion_queue.hpp"
#include "engine/platform/http_client.hpp"

namespace engine {

class FakeHttpClient final : public HttpClient {
  public:
    struct Recorded {
        std::string url;
        HttpFields fields;
        HttpOptions options;  // as checked by PostForm
        std::string body;     // the form body a real client would send
        bool answered = false;
    };

    explicit FakeHttpClient(Engine& engine);

    const std::vector<Recorded>& Requests() const { return requests_; }
    // Answers request `index` (in sending order). An empty finalUrl becomes the request URL.
    // False, with a warning, for an unknown index or a request already answered.
    bool Answer(size_t index, HttpResult result);
    // Answers the oldest request not answered yet; false when there is none.
    bool AnswerNext(HttpResult result);

    size_t PendingCount() const override;

  protected:
    void Send(HttpRequest request) override;

  private:
    struct Open {
        HttpCompletion done;
        ObjectId owner;
    };
    std::vector<Recorded> requests_;
    std::vector<Open> open_;  // parallel to requests_
    CompletionQueue& queue_;
    std::shared_ptr<size_t> inFlight_ = std::make_shared<size_t>(0);
};

}  // namespace engine
