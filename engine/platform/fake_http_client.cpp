/*
 * Records form posts instead of sending them and lets a test answer each one once. Send splits a
 * request between requests_, which the test can read, and open_, which keeps the completion and
 * owner under the same index. Answer moves the completion into the completion queue, and the
 * in-flight count drops when the queue runs it.
 */
#include "engine/platform/fake_http_client.hpp"

#include "engine/log/log.hpp"

namespace engine {

FakeHttpClient::FakeHttpClient(Engine& engine)
    : HttpClient(engine), queue_(engine.GetService<CompletionQueue>()) {}

void FakeHttpClient::Send(HttpRequest request) {
    Recorded recorded;
    recorded.url = request.url;
    // Must come before the next line, which moves the fields away.
    recorded.body = EncodeForm(request.fields);
    recorded.fields = std::move(request.fields);
    recorded.options = std::move(request.options);
    requests_.push_back(std::move(recorded));
    open_.push_back({std::move(request.done), request.owner});
    ++*inFlight_;
}

bool FakeHttpClient::Answer(size_t index, HttpResult result) {
    if (index >= requests_.size() || requests_[index].answered) {
        Log::Warning("FakeHttpClient: request " + std::to_string(index) +
                     (index >= requests_.size() ? " was never sent" : " is already answered"));
        return false;
    }
    requests_[index].answered = true;
    if (result.finalUrl.empty()) result.finalUrl = requests_[index].url;
    Open open = std::move(open_[index]);
    // The count goes down when the completion runs or is dropped, as with a real client; the
    // counter is shared so that a completion outliving this fake stays harmless.
    auto settle = [count = inFlight_](HttpCompletion& done, HttpResult& answer, bool run) {
        // Lowered before the completion runs, so a completion that asks for PendingCount no longer
        // finds itself counted.
        --*count;
        if (run && done) done(std::move(answer));
    };
    queue_.Post([settle, owner = open.owner, done = std::move(open.done),
                 answer = std::move(result)]() mutable {
        // The owner is looked up when the queue runs this, not when Answer is called, so an entity
        // destroyed in between gets no completion.
        settle(done, answer, !owner || ObjectTable::Resolve(owner) != nullptr);
    });
    return true;
}

bool FakeHttpClient::AnswerNext(HttpResult result) {
    for (size_t i = 0; i < requests_.size(); ++i) {
        if (!requests_[i].answered) return Answer(i, std::move(result));
    }
    return false;
}

size_t FakeHttpClient::PendingCount() const {
    return *inFlight_;
}

}  // namespace engine
