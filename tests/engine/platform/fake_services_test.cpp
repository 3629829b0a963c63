// The completion queue and the test doubles game code is tested with.

#include <gtest/gtest.h>

#include <thread>

#include "engine/log/log.hpp"
#include "engine/platform/completion_queue.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "tests/engine/platform/platform_test_support.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// ---- completion queue -----------------------------------------------------------------------

TEST(CompletionQueue, RunsPostsFromAnyThreadInTheNextServicesPhaseInOrder) {
    Engine engine;
    auto& probe = engine.GetService<testing::FrameProbe>();
    auto& queue = engine.GetService<CompletionQueue>();
    std::vector<int> ran;
    std::vector<bool> inServices;
    // Captures n by value because the parameter is gone once record returns; the vectors and the
    // probe outlive the frame and are held by reference.
    auto record = [&](int n) {
        return [&, n] {
            ran.push_back(n);
            inServices.push_back(probe.InServicesPhase());
        };
    };
    queue.Post(record(1));
    // The join makes the order certain: 2 and 3 are queued before 4 is posted, while the posts
    // still come from another thread.
    std::thread([&, poster = queue.MakePoster()] {
        poster.Post(record(2));
        poster.Post(record(3));
    }).join();
    queue.Post(record(4));
    // Posting just queues, whichever thread does it; nothing runs before the step.
    EXPECT_TRUE(ran.empty());
    engine.Step(kFrame);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(inServices, std::vector<bool>(4, true));
    EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(CompletionQueue, WhatACompletionPostsRunsInTheNextFrame) {
    Engine engine;
    auto& queue = engine.GetService<CompletionQueue>();
    int depth = 0;
    std::function<void()> again = [&] {
        ++depth;
        queue.Post(again);  // would never end within one frame if run at once
    };
    queue.Post(again);
    // Each frame runs one completion, which queues the next, so three frames give a depth of 3 and
    // a fourth completion is left waiting.
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(depth, 3);
}

TEST(CompletionQueue, DropsCompletionsOfDestroyedOwners) {
    Engine engine;
    auto& queue = engine.GetService<CompletionQueue>();
    SceneObject* gone = engine.CreateObject("Gone");
    SceneObject* kept = engine.CreateObject("Kept");
    std::vector<std::string> ran;
    queue.Post([&] { ran.push_back("gone"); }, gone);
    queue.Post([&] { ran.push_back("kept"); }, kept);
    // The owner goes after its completion was queued, so the queue has to notice this when it runs
    // the entries.
    engine.Destroy(gone);
    engine.Step(kFrame);
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

TEST(CompletionQueue, APosterOutlivingTheQueueIsHarmless) {
    // Counts living completions: each lambda that captures the token holds one reference, so a
    // count of 1 means that none is left.
    auto token = std::make_shared<int>(0);
    std::optional<CompletionQueue::Poster> poster;
    {
        Engine engine;
        poster = engine.GetService<CompletionQueue>().MakePoster();
        EXPECT_TRUE(poster->Post([token] {}));
    }
    EXPECT_EQ(token.use_count(), 1);  // the unrun completion was destroyed with the queue
    // With the queue gone, Post reports false and destroys the completion instead of keeping it.
    EXPECT_FALSE(poster->Post([token] {}));
    EXPECT_EQ(token.use_count(), 1);
}

// ---- fake HTTP client ---------------------------------------------------------------------

TEST(FakeHttpClient, RecordsRequestsAndDeliversAnswersInTheNextFrame) {
    Engine engine;
    // SetService hands back the base type; the downcast holds because the object is created in
    // this very call.
    auto& fake = static_cast<FakeHttpClient&>(
        engine.SetService<HttpClient>(std::make_unique<FakeHttpClient>(engine)));
    std::vector<HttpResult> results;
    HttpClient::Get().PostForm("https://example.com/a", {{"x", "1 2"}, {"y", "é"}},
                               [&](HttpResult r) { results.push_back(std::move(r)); });
    HttpOptions quick;
    quick.timeoutSeconds = 2;
    HttpClient::Get().PostForm("https://example.com/b", {}, quick,
                               [&](HttpResult r) { results.push_back(std::move(r)); });

    ASSERT_EQ(fake.Requests().size(), 2u);
    // The space becomes "+", and "é" is escaped as its two UTF-8 bytes.
    EXPECT_EQ(fake.Requests()[0].body, "x=1+2&y=%C3%A9");
    EXPECT_EQ(fake.Requests()[0].options.timeoutSeconds, 30);  // the configured default
    EXPECT_EQ(fake.Requests()[1].options.timeoutSeconds, 2);
    EXPECT_EQ(fake.PendingCount(), 2u);

    HttpResult answer;
    answer.status = 503;
    answer.body = "later";
    // The index counts from zero in the order of the requests, so the second is answered first
    // here. A repeated answer and an index beyond the two requests both return false.
    EXPECT_TRUE(fake.Answer(1, answer));
    EXPECT_FALSE(fake.Answer(1, answer));
    EXPECT_FALSE(fake.Answer(7, answer));
    // Answering hands the result over for the next frame; the callback doesn't run inside Answer.
    EXPECT_TRUE(results.empty());
    engine.Step(kFrame);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, 503);
    // The test left finalUrl unset in the answer, so the fake fills it in from the request.
    EXPECT_EQ(results[0].finalUrl, "https://example.com/b");
    EXPECT_EQ(fake.PendingCount(), 1u);

    answer.status = 200;
    // Takes the one request still open, the first; the next call finds none and returns false.
    EXPECT_TRUE(fake.AnswerNext(answer));
    EXPECT_FALSE(fake.AnswerNext(answer));
    engine.Step(kFrame);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].finalUrl, "https://example.com/a");
    EXPECT_EQ(fake.PendingCount(), 0u);
}

TEST(FakeHttpClient, DropsTheAnswerOfADestroyedOwnerAndFixesBadTimeouts) {
    Engine engine;
    FakeHttpClient fake(engine);
    SceneObject* owner = engine.CreateObject("Owner");
    int calls = 0;
    HttpOptions broken;
    // A negative timeout is replaced by the default of 30 seconds, with one warning.
    broken.timeoutSeconds = -1;
    LogCapture log;
    fake.PostForm(
        "https://example.com", {}, broken, [&](HttpResult) { ++calls; }, owner);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(fake.Requests()[0].options.timeoutSeconds, 30);
    // The answer is given while the owner still lives and the owner is destroyed before the next
    // frame, so the drop has to happen at delivery.
    fake.AnswerNext({});
    engine.Destroy(owner);
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(fake.PendingCount(), 0u);
}

// ---- fake device ----------------------------------------------------------------------------

TEST(FakeDevice, AnswersAdvertisingQueriesAsynchronouslyAndChecksUrls) {
    Engine engine;
    auto& fake =
        static_cast<FakeDevice&>(engine.SetService<Device>(std::make_unique<FakeDevice>(engine)));
    std::vector<std::string> answers;
    Device::Get().QueryAdvertisingId([&](std::string id, bool tracking, std::string error) {
        // Joins the three values into one text; an empty error leaves the trailing space seen in
        // "ad-1 on ".
        answers.push_back(id + (tracking ? " on " : " off ") + error);
    });
    EXPECT_EQ(fake.AdvertisingIdQueryCount(), 1);
    fake.AnswerAdvertisingId("ad-1", true, "");
    // Unlike the desktop device, the fake holds the reply back until a frame is stepped.
    EXPECT_TRUE(answers.empty());
    engine.Step(kFrame);
    EXPECT_EQ(answers, std::vector<std::string>{"ad-1 on "});

    LogCapture log;
    EXPECT_TRUE(Device::Get().OpenUrl("https://example.com"));
    EXPECT_FALSE(Device::Get().OpenUrl("-x"));
    fake.canOpenUrls = false;
    EXPECT_FALSE(Device::Get().OpenUrl("market://details?id=a"));
    // Opened URLs are those that succeeded, while requested ones include the refused "-x" and the
    // link that failed because canOpenUrls was off. Those two failures account for the two
    // warnings below.
    EXPECT_EQ(fake.OpenedUrls(), std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(fake.RequestedUrls(),
              (std::vector<std::string>{"https://example.com", "-x", "market://details?id=a"}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

}  // namespace
}  // namespace engine
