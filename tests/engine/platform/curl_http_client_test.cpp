// The desktop HTTP client against a real HTTP server on 127.0.0.1 (cpp-httplib, on a port the
// system picks), running in a thread of this test. No other address is ever contacted.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/platform/completion_queue.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/curl_http_client.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/platform/url.hpp"
#include "tests/engine/platform/platform_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using testing::FrameProbe;
using testing::StepUntil;
using testing::WaitUntil;

// What the server saw of one request.
struct Seen {
    // Filled by Record on a server thread and read by the tests through SeenRequests.
    // `fieldsInOrder` comes from the body alone, while httplib also puts query parameters into
    // `params`, so a request to `/go?to=...` shows `to` in `params` but not in `fieldsInOrder`.
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
    HttpFields fieldsInOrder;  // split and decoded by httplib's own URL decoder
    std::multimap<std::string, std::string> params;  // httplib's form parsing
};

// Splits a form body at '&' and '=' and decodes each piece with the server's decoder.
HttpFields DecodeInOrder(const std::string& body) {
    // The order matters here: a multimap such as httplib's sorts by name, so it cannot show in
    // what order the fields were sent.
    HttpFields fields;
    size_t start = 0;
    // An empty body gives no fields. The last pair has no '&' after it, so `end` becomes the
    // body's size, `start` goes one past it and the loop ends; a trailing '&' adds no empty field
    // either.
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        // Splitting comes before decoding, so an escaped '&' or '=' stays inside its field. The
        // first '=' separates name from value; without one the whole pair is the name and the
        // value is empty. The `true` makes '+' a space: "k=v+w" becomes {"k", "v w"}.
        fields.emplace_back(httplib::detail::decode_url(pair.substr(0, equals), true),
                            equals == std::string::npos
                                ? std::string()
                                : httplib::detail::decode_url(pair.substr(equals + 1), true));
        start = end + 1;
    }
    return fields;
}

// What a completion delivered, and where it ran. `calls` is counted apart from `result` because a
// second call would merely overwrite the result and go unnoticed.
struct Outcome {
    std::optional<HttpResult> result;
    std::thread::id thread;
    bool inServicesPhase = false;
    int calls = 0;
};

// The engine and the client live on the test's thread, and the route handlers run on threads of
// httplib. What both sides touch, `seen_` and `release_`, is guarded by `mutex_`.
class CurlHttpClientTest : public ::testing::Test {
  protected:
    CurlHttpClientTest() {
        // In seconds. A kept-alive connection that stays idle occupies a server worker until this
        // runs out, which would hold up the join in the destructor.
        server_.set_keep_alive_timeout(1);
        // The reply mixes non-ASCII text with the number of body bytes received, so a test can
        // check that the answer's bytes come back unchanged and that they belong to its own
        // request.
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("Grüße ✓ " + std::to_string(req.body.size()), "text/plain");
        });
        server_.Post("/fail", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // The number in the path becomes the status: `/redirect/303` answers 303 and points to
        // `/target`. The pattern admits digits only, so `std::stoi` has a number to read.
        server_.Post(R"(/redirect/(\d+))",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         Record(req);
                         res.set_redirect(Url("/target"), std::stoi(req.matches[1]));
                         // "moved" against the "arrived" of `/target` lets a test tell the
                         // redirect's own answer from the one behind it.
                         res.set_content("moved", "text/plain");
                     });
        server_.Post("/to-ftp", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_redirect("ftp://127.0.0.1/file", 307);
        });
        // Redirects (307, so they would be followed) to the URL given as `to` in the query.
        server_.Post("/go", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_redirect(req.get_param_value("to"), 307);
            res.set_content("moved", "text/plain");
        });
        // Points back to itself, so the chain ends only when the client stops following.
        server_.Post("/loop", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_redirect(Url("/loop"), 307);
        });
        // Registered for GET as well as POST: a redirect wrongly followed as a GET is then
        // recorded with its method instead of vanishing in a 404.
        auto target = [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("arrived", "text/plain");
        };
        server_.Get("/target", target);
        server_.Post("/target", target);
        server_.Post("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            // Has to come before the lock below, because Record takes `mutex_` itself and a
            // `std::mutex` cannot be locked twice by one thread.
            Record(req);
            std::unique_lock lock(mutex_);
            // Waiting gives `mutex_` back, so Record and SeenRequests go on working while an
            // answer is held. The five seconds bound the wait if no test sets `release_`.
            released_.wait_for(lock, std::chrono::seconds(5), [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // Binding before the thread starts means `port_` is final when the constructor returns, so
        // Url can be used at once without synchronisation.
        port_ = server_.bind_to_any_port("127.0.0.1");
        serverThread_ = std::thread([this] { server_.listen_after_bind(); });

        engine_ = std::make_unique<Engine>();
        // Fetched before any frame runs, since the completions made by Into ask it which phase the
        // engine is in.
        engine_->GetService<FrameProbe>();
        // The engine owns the client; `client_` merely points to it and must not be used once
        // another client has been set or the engine is gone.
        client_ = &engine_->SetService<HttpClient>(std::make_unique<CurlHttpClient>(*engine_));
        mainThread_ = std::this_thread::get_id();
    }

    ~CurlHttpClientTest() override {
        engine_.reset();  // closes the client's connections before the server stops
        {
            // A `/slow` handler may still be waiting. Setting the flag under the mutex keeps the
            // change from slipping in between the handler's check and its sleep, where the
            // notification would be lost; without the release the join could take the handler's
            // full five seconds.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        // The handlers use `mutex_`, `released_` and `seen_`, so the server thread must be
        // finished before the members are destroyed. Destroying a `std::thread` that was not
        // joined would also end the process.
        serverThread_.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // The completion keeps a reference, so the outcome must outlive the request or at least every
    // frame in which the completion could still run. That is why the tests wait with Finish before
    // an outcome goes out of scope.
    HttpCompletion Into(Outcome& outcome) {
        return [this, &outcome](HttpResult result) {
            outcome.result = std::move(result);
            outcome.thread = std::this_thread::get_id();
            outcome.inServicesPhase = engine_->GetService<FrameProbe>().InServicesPhase();
            ++outcome.calls;
        };
    }

    // Frames have to be stepped here, as waiting alone would not run the completion. Tests wrap
    // the call in ASSERT_TRUE because they dereference `outcome.result` right after it.
    bool Finish(const Outcome& outcome) {
        return StepUntil(*engine_, [&] { return outcome.result.has_value(); });
    }

    // Returns a copy made under the lock: a handler may append to `seen_` while the test is still
    // looking at the list.
    std::vector<Seen> SeenRequests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    void Record(const httplib::Request& req) {
        // Built before the lock is taken, so that copying and decoding a body does not hold up
        // other handlers or the test.
        Seen seen{req.method,
                  req.path,
                  req.get_header_value("Content-Type"),
                  req.body,
                  DecodeInOrder(req.body),
                  {req.params.begin(), req.params.end()}};
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread serverThread_;
    std::mutex mutex_;
    std::condition_variable released_;
    // Goes from false to true once and is not set back, so after the release any further `/slow`
    // request is answered without waiting.
    bool release_ = false;
    std::vector<Seen> seen_;

    std::unique_ptr<Engine> engine_;
    HttpClient* client_ = nullptr;
    std::thread::id mainThread_;
};

TEST_F(CurlHttpClientTest, PostsFieldsInOrderAsAFormTheServerDecodesExactly) {
    // "tricky" and "a&b" put the form's own separators, '+' and '%' into values and names, where a
    // missing escape would split or change a field. "dup" shows that a repeated name keeps both
    // values in order, and "empty" that a field without a value is still sent.
    const HttpFields fields = {
        {"name", "Zoë 日本 😀"},
        {"tricky", "a&b=c+d e%f"},
        {"a&b", "x=y"},
        {"dup", "1"},
        {"dup", "2"},
        {"empty", ""},
        {"safe", "AZaz09*-._~"},
    };
    Outcome outcome;
    client_->PostForm(Url("/echo"), fields, Into(outcome));
    ASSERT_TRUE(Finish(outcome));

    ASSERT_EQ(SeenRequests().size(), 1u);
    const Seen seen = SeenRequests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    // Two decoders must agree with the input: the in-order list proves the sequence, the next
    // check that httplib's form parsing finds the same pairs. A multimap keeps equal names in
    // insertion order, so "dup" compares as 1, then 2.
    EXPECT_EQ(seen.fieldsInOrder, fields);
    EXPECT_EQ(seen.params, (std::multimap<std::string, std::string>(fields.begin(), fields.end())));

    const HttpResult& result = *outcome.result;
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.connectionError);
    // `seen.body.size()` is the size of the encoded form, not of the decoded fields, and is the
    // number the handler wrote into its reply.
    EXPECT_EQ(result.body, "Grüße ✓ " + std::to_string(seen.body.size()));
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.finalUrl, Url("/echo"));
}

TEST_F(CurlHttpClientTest, CompletesOnlyInTheServicesPhaseOfAStepOnTheMainThread) {
    Outcome outcome;
    client_->PostForm(Url("/echo"), {{"k", "v"}}, Into(outcome));
    // The answer reaches the main thread's queue without any frame running...
    auto& queue = engine_->GetService<CompletionQueue>();
    // WaitUntil is used instead of Finish because Finish steps the engine and would run the
    // completion that the next line expects not to have run.
    ASSERT_TRUE(WaitUntil([&] { return queue.PendingCount() > 0; }));
    EXPECT_EQ(outcome.calls, 0);
    // ...and the completion runs in the next frame, once.
    engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.thread, mainThread_);
    EXPECT_TRUE(outcome.inServicesPhase);
    // Extra frames give a completion left in the queue by mistake the chance to run a second time.
    engine_->RunFrames(3, 1.0f / 60.0f);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(client_->PendingCount(), 0u);
}

TEST_F(CurlHttpClientTest, AServerErrorIsAnAnswerNotAConnectionError) {
    Outcome outcome;
    client_->PostForm(Url("/fail"), {{"k", "v"}}, Into(outcome));
    ASSERT_TRUE(Finish(outcome));
    // A status means that the server was reached and replied, so `connectionError` stays false.
    // Callers have to look at both to recognise success.
    EXPECT_EQ(outcome.result->status, 500);
    EXPECT_FALSE(outcome.result->connectionError);
    EXPECT_EQ(outcome.result->body, "broken");
}

TEST_F(CurlHttpClientTest, ARefusedConnectionGivesStatusZeroAndAConnectionError) {
    // A socket bound but not listening: connecting to it is refused at once.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_in address{};
    // The port is left at 0 by the initialiser, which lets the system pick a free one;
    // `getsockname` below reads back which one it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    Outcome outcome;
    client_->PostForm(url, {{"k", "v"}}, Into(outcome));
    // The socket stays open until the request is over, so no other program can take the port and
    // answer. The result is stored instead of asserted here because a failing ASSERT returns from
    // the test and would skip the `close`.
    const bool finished = Finish(outcome);
    ::close(socketFd);
    ASSERT_TRUE(finished);
    EXPECT_EQ(outcome.result->status, 0);
    EXPECT_TRUE(outcome.result->connectionError);
    EXPECT_FALSE(outcome.result->error.empty());
    EXPECT_EQ(outcome.result->body, "");
    EXPECT_EQ(outcome.thread, mainThread_);
}

TEST_F(CurlHttpClientTest, URLsItWillNotSpeakToFailAsynchronouslyAsConnectionErrors) {
    for (const std::string url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not a url", ""}) {
        SCOPED_TRACE(url);
        Outcome outcome;
        client_->PostForm(url, {{"k", "v"}}, Into(outcome));
        // Even a URL that can be judged without any network traffic is answered in a later frame,
        // so a caller may finish its own bookkeeping after PostForm before the completion runs.
        EXPECT_EQ(outcome.calls, 0);
        ASSERT_TRUE(Finish(outcome));
        EXPECT_EQ(outcome.result->status, 0);
        EXPECT_TRUE(outcome.result->connectionError);
        EXPECT_FALSE(outcome.result->error.empty());
    }
    EXPECT_TRUE(SeenRequests().empty());
}

// What the server received after a redirect, and what the client reported. Only the statuses
// that repeat the POST with its body are followed; the others would have delivered a bare GET.
struct RedirectCase {
    int status;
    bool followed;
};

TEST_F(CurlHttpClientTest, FollowsOnlyRedirectsThatRepeatThePostWithItsBody) {
    for (const RedirectCase& c :
         {RedirectCase{301, false}, RedirectCase{302, false}, RedirectCase{303, false},
          RedirectCase{307, true}, RedirectCase{308, true}}) {
        SCOPED_TRACE(c.status);
        {
            // Each status starts with an empty list, so that `seen[0]` and `seen[1]` below are the
            // first and second hop of this case. The lock is needed because server threads write
            // the same list.
            std::lock_guard lock(mutex_);
            seen_.clear();
        }
        std::vector<std::string> asked;
        std::thread::id filterThread;
        HttpOptions options;
        // Notes what it is asked and on which thread, then lets loopback targets pass. It refers
        // to locals of this loop pass, which is sound because Finish waits for the answer before
        // they go out of scope.
        options.allowRedirect = [&](const std::string& target) {
            asked.push_back(target);
            filterThread = std::this_thread::get_id();
            return IsLoopbackUrl(target);
        };
        const std::string from = Url("/redirect/" + std::to_string(c.status));
        Outcome outcome;
        client_->PostForm(from, {{"k", "v w"}}, options, Into(outcome));
        ASSERT_TRUE(Finish(outcome));

        const HttpResult& result = *outcome.result;
        const std::vector<Seen> seen = SeenRequests();
        // For 307 the server sees the POST to `/redirect/307` and a second one to `/target`; for
        // 303 it sees the first alone. This must be an ASSERT, since the checks below index into
        // `seen`.
        ASSERT_EQ(seen.size(), c.followed ? 2u : 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].body, "k=v+w");
        EXPECT_FALSE(result.connectionError);
        if (c.followed) {
            EXPECT_EQ(seen[1].path, "/target");
            EXPECT_EQ(seen[1].method, "POST");
            EXPECT_EQ(seen[1].contentType, "application/x-www-form-urlencoded");
            EXPECT_EQ(seen[1].body, "k=v+w");
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(result.body, "arrived");
            EXPECT_EQ(result.finalUrl, Url("/target"));
            EXPECT_EQ(result.error, "");
            // Asked once, with the absolute URL of the target.
            EXPECT_EQ(asked, std::vector<std::string>{Url("/target")});
            // The filter runs on the thread that steps the engine, so it may use game state
            // without locking.
            EXPECT_EQ(filterThread, mainThread_);
        } else {
            // The redirect itself comes back: a failure with its status, never the target's 200.
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.body, "moved");
            EXPECT_EQ(result.finalUrl, from);
            EXPECT_NE(result.error.find("turn the POST into a GET"), std::string::npos)
                << result.error;
            EXPECT_NE(result.error.find(Url("/target")), std::string::npos) << result.error;
            EXPECT_TRUE(asked.empty()) << "the filter is not asked about a redirect never followed";
        }
    }
}

TEST_F(CurlHttpClientTest, ARefusedRedirectReturnsThe3xxAsItIs) {
    HttpOptions options;
    // The target is a plain http URL on the test server, so this filter turns it down although the
    // status 307 would allow the POST to be repeated.
    options.allowRedirect = [](const std::string& target) { return IsHttpsUrl(target); };
    Outcome outcome;
    client_->PostForm(Url("/redirect/307"), {{"k", "v"}}, options, Into(outcome));
    ASSERT_TRUE(Finish(outcome));

    EXPECT_EQ(outcome.result->status, 307);
    EXPECT_FALSE(outcome.result->connectionError);
    EXPECT_EQ(outcome.result->body, "moved");
    EXPECT_EQ(outcome.result->finalUrl, Url("/redirect/307"));
    EXPECT_NE(outcome.result->error.find("refused"), std::string::npos) << outcome.result->error;
    EXPECT_NE(outcome.result->error.find(Url("/target")), std::string::npos);
    // One request in all: `/target` was not contacted before the filter's answer was applied.
    ASSERT_EQ(SeenRequests().size(), 1u);

    // Without a filter only http and https targets are followed.
    Outcome toFtp;
    client_->PostForm(Url("/to-ftp"), {{"k", "v"}}, Into(toFtp));
    ASSERT_TRUE(Finish(toFtp));
    EXPECT_EQ(toFtp.result->status, 307);
    EXPECT_FALSE(toFtp.result->connectionError);
    EXPECT_NE(toFtp.result->error.find("ftp://127.0.0.1/file"), std::string::npos)
        << toFtp.result->error;
    EXPECT_NE(toFtp.result->error.find("only http and https"), std::string::npos)
        << toFtp.result->error;
}

// Plain http only to loopback, https anywhere, no other scheme: for the first URL and for every
// redirect. Everything here that the rule lets through is served on this machine; every
// refused URL that names a host names one that would reach this machine too, had the rule let
// it through ([::ffff:127.0.0.1] is 127.0.0.1 to the system, but not loopback to the rule),
// so a broken rule shows as a request the server saw. Hosts off this machine are refused by
// the URL alone (WhyHttpClientRefuses); url_test.cpp has those cases.
TEST_F(CurlHttpClientTest, SpeaksPlainHttpOnlyToLoopbackForTheFirstUrlAndEveryRedirect) {
    // The same routes on the IPv6 loopback address, for [::1] and for "localhost" (which may
    // resolve to either address).
    httplib::Server v6;
    // Records into the same `seen_` as the IPv4 server, so the checks below need not know which of
    // the two was reached.
    v6.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        res.set_content("v6", "text/plain");
    });
    v6.set_keep_alive_timeout(1);
    const int v6Port = v6.bind_to_any_port("::1");
    ASSERT_GT(v6Port, 0);
    std::thread v6Thread([&] { v6.listen_after_bind(); });
    const std::string port = std::to_string(port_);
    const std::string mapped = "http://[::ffff:127.0.0.1]:" + port;
    // Encoding the target makes it arrive as the single value `to`, whatever characters it
    // contains; httplib decodes it again before `/go` puts it into the redirect.
    const auto via = [&](const std::string& target) {
        return Url("/go?" + EncodeForm({{"to", target}}));
    };

    // Delivered means a 200 from the end of the chain. RefusedFirst means status 0 and no request
    // at all. RefusedRedirect means the first server's 307 comes back after exactly one request,
    // to `/go`.
    enum class Verdict { Delivered, RefusedFirst, RefusedRedirect };
    struct Case {
        std::string url;
        Verdict verdict;
        std::string reason;  // piece of the error when refused
    };
    // A relative URL gets both verdicts: "/echo" as the first URL has nothing to be resolved
    // against and is refused, while "/target" in a redirect is resolved against the URL that sent
    // it and is delivered.
    const Case cases[] = {
        {Url("/echo"), Verdict::Delivered, ""},
        {"HTTP://127.0.0.1:" + port + "/echo", Verdict::Delivered, ""},
        {"http://[::1]:" + std::to_string(v6Port) + "/echo", Verdict::Delivered, ""},
        {"http://localhost:" + port + "/echo", Verdict::Delivered, ""},
        {mapped + "/echo", Verdict::RefusedFirst, "only to loopback"},
        {"http://user@127.0.0.1:" + port + "/echo", Verdict::RefusedFirst, "cannot be read"},
        {"ftp://127.0.0.1:" + port + "/echo", Verdict::RefusedFirst, "not 'ftp'"},
        {"file:///etc/passwd", Verdict::RefusedFirst, "not 'file'"},
        {"/echo", Verdict::RefusedFirst, "not an absolute URL"},
        {via(Url("/target")), Verdict::Delivered, ""},
        {via("/target"), Verdict::Delivered, ""},
        {via("http://localhost:" + port + "/target"), Verdict::Delivered, ""},
        {via(mapped + "/target"), Verdict::RefusedRedirect, "only to loopback"},
        {via("http://user:pw@127.0.0.1:" + port + "/target"), Verdict::RefusedRedirect,
         "cannot be read"},
        {via("file:///etc/passwd"), Verdict::RefusedRedirect, "not 'file'"},
        {via("ftp://127.0.0.1:" + port + "/target"), Verdict::RefusedRedirect, "not 'ftp'"},
        {via("gopher://127.0.0.1:" + port + "/target"), Verdict::RefusedRedirect, "not 'gopher'"},
        {via("data:text/plain,hi"), Verdict::RefusedRedirect, "not 'data'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        {
            std::lock_guard lock(mutex_);
            seen_.clear();
        }
        // Made anew for each case, so the warnings counted below belong to this URL alone.
        LogCapture log;
        Outcome outcome;
        client_->PostForm(c.url, {{"k", "v"}}, Into(outcome));
        EXPECT_EQ(outcome.calls, 0) << "answered inside PostForm";
        ASSERT_TRUE(Finish(outcome));
        const HttpResult& result = *outcome.result;
        const std::vector<Seen> seen = SeenRequests();
        const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
        // Delivered leaves with `continue`, because the checks after the switch expect a warning.
        // Both refusals `break` and share those checks.
        switch (c.verdict) {
            case Verdict::Delivered:
                EXPECT_EQ(result.status, 200) << result.error;
                // Not an exact count, as a direct URL gives one request and one through `/go`
                // gives two.
                EXPECT_FALSE(seen.empty());
                EXPECT_TRUE(warnings.empty());
                continue;
            case Verdict::RefusedFirst:
                EXPECT_EQ(result.status, 0);
                EXPECT_TRUE(result.connectionError);
                // `seen[0]` is evaluated only when the expectation fails, and then the list has at
                // least one entry.
                EXPECT_TRUE(seen.empty()) << "the server was reached at " << seen[0].path;
                break;
            case Verdict::RefusedRedirect:
                EXPECT_EQ(result.status, 307);
                EXPECT_FALSE(result.connectionError);
                ASSERT_EQ(seen.size(), 1u) << "the redirect was followed";
                EXPECT_EQ(seen[0].path, "/go");
                break;
        }
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        ASSERT_EQ(warnings.size(), 1u);
        // The warning names the URL the caller posted to, in its form for logs, even when it was a
        // later redirect that was refused.
        EXPECT_NE(warnings[0].find("'" + UrlForLog(c.url) + "'"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        // The password in the "user:pw@" target must not end up in the log.
        EXPECT_EQ(warnings[0].find("pw@"), std::string::npos) << warnings[0];
    }
    v6.stop();
    v6Thread.join();
}

TEST_F(CurlHttpClientTest, StopsAfterTheMostRedirectsAllowedOrWhenToldNotToFollow) {
    HttpOptions options;
    // The first POST and two followed redirects make three requests; the 307 answering the third
    // is returned as the result.
    options.maxRedirects = 2;
    Outcome limited;
    client_->PostForm(Url("/loop"), {{"k", "v"}}, options, Into(limited));
    ASSERT_TRUE(Finish(limited));
    EXPECT_EQ(limited.result->status, 307);
    EXPECT_NE(limited.result->error.find("2 redirects"), std::string::npos)
        << limited.result->error;
    EXPECT_EQ(SeenRequests().size(), 3u);

    options.followRedirects = false;
    Outcome unfollowed;
    client_->PostForm(Url("/redirect/302"), {{"k", "v"}}, options, Into(unfollowed));
    ASSERT_TRUE(Finish(unfollowed));
    EXPECT_EQ(unfollowed.result->status, 302);
    // Not following was the caller's own choice, so the 302 comes back without an error text,
    // unlike a redirect stopped by the limit.
    EXPECT_EQ(unfollowed.result->error, "");
    // The list is not cleared in between: three requests from the loop and one from here.
    EXPECT_EQ(SeenRequests().size(), 4u);
}

TEST_F(CurlHttpClientTest, TimesOutWithAConnectionErrorUsingTheOptionOrTheConfiguredDefault) {
    testing::TempDir dir;
    // The client was built by the fixture before this file is loaded, so the test also shows that
    // the default is not fixed at construction.
    testing::WriteBytes(dir.Path() / "app.json", R"({"http": {"timeoutSeconds": 0.3}})");
    ASSERT_TRUE(engine_->GetService<Config>().Load(dir.Path() / "app.json"));

    HttpOptions explicitTimeout;
    explicitTimeout.timeoutSeconds = 0.2;
    Outcome byOption;
    Outcome byConfig;
    // The two requests are open at the same time, each with its own limit. Both limits, 0.2 and
    // 0.3 seconds, are far below the five seconds `/slow` may hold its answer.
    client_->PostForm(Url("/slow"), {{"k", "v"}}, explicitTimeout, Into(byOption));
    client_->PostForm(Url("/slow"), {{"k", "v"}}, Into(byConfig));
    ASSERT_TRUE(Finish(byOption));
    ASSERT_TRUE(Finish(byConfig));
    for (const Outcome* outcome : {&byOption, &byConfig}) {
        EXPECT_EQ(outcome->result->status, 0);
        EXPECT_TRUE(outcome->result->connectionError);
        EXPECT_NE(outcome->result->error.find("timed out"), std::string::npos)
            << outcome->result->error;
    }
}

TEST_F(CurlHttpClientTest, DropsTheCompletionOfADestroyedOwnerButNotOfOthers) {
    SceneObject* owner = engine_->CreateObject("Owner");
    SceneObject* survivor = engine_->CreateObject("Survivor");
    Outcome ofDestroyed;
    Outcome ofSurvivor;
    Outcome unowned;
    client_->PostForm(Url("/echo"), {{"k", "1"}}, Into(ofDestroyed), owner);
    client_->PostForm(Url("/echo"), {{"k", "2"}}, Into(ofSurvivor), survivor);
    client_->PostForm(Url("/echo"), {{"k", "3"}}, Into(unowned));
    // The answers are back and waiting for the main thread when the owner goes.
    auto& queue = engine_->GetService<CompletionQueue>();
    // All three answers must be queued before the owner is destroyed. Otherwise the test might
    // pass because a request was still under way, not because a waiting completion was dropped.
    ASSERT_TRUE(WaitUntil([&] { return queue.PendingCount() == 3; }));
    engine_->Destroy(owner);

    // The dropped completion must still leave the count of pending requests, or it would stay
    // above zero for good.
    ASSERT_TRUE(StepUntil(*engine_, [&] { return client_->PendingCount() == 0; }));
    engine_->RunFrames(3, 1.0f / 60.0f);
    EXPECT_EQ(ofDestroyed.calls, 0);
    EXPECT_EQ(ofSurvivor.calls, 1);
    EXPECT_EQ(unowned.calls, 1);
    // Dropping concerns the completion alone; the server received the destroyed owner's form as
    // well.
    EXPECT_EQ(SeenRequests().size(), 3u);
}

TEST_F(CurlHttpClientTest, ReplacingTheClientDropsItsOpenRequests) {
    Outcome outcome;
    client_->PostForm(Url("/slow"), {{"k", "v"}}, Into(outcome));
    // Once the server has recorded the request, it is certainly open when the client is replaced;
    // without this wait the swap could come before it was even sent.
    ASSERT_TRUE(WaitUntil([&] { return SeenRequests().size() == 1; }));
    engine_->SetService<HttpClient>(std::make_unique<FakeHttpClient>(*engine_));
    {
        std::lock_guard lock(mutex_);
        // Lets the held answer go out after the swap, so a completion that had survived would now
        // have something to deliver.
        release_ = true;
    }
    released_.notify_all();
    // Gives such a completion thirty frames in which to show itself. `outcome` is still in scope,
    // so a late call would be counted.
    engine_->RunFrames(30, 1.0f / 60.0f);
    EXPECT_EQ(outcome.calls, 0);
}

TEST(HttpClientGet, InstallsTheDesktopClientWhenNoneWasSet) {
    Engine engine;
    HttpClient& client = HttpClient::Get(engine);
    EXPECT_NE(dynamic_cast<CurlHttpClient*>(&client), nullptr);
    // A second call must return the client installed by the first; making another would lose the
    // requests open in it.
    EXPECT_EQ(&HttpClient::Get(engine), &client);
}

}  // namespace
}  // namespace engine
