#include "engine/platform/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/platform/completion_queue.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/url.hpp"

namespace engine {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One transfer: a request line and body for the worker, with no game code in it.
struct Hop {
    uint64_t id = 0;
    std::string url;
    std::string body;
    // What is left of the whole request's time when the hop is made, not a fresh allowance for
    // each hop.
    long timeoutMs = 0;
};

// After a transport error only id, error and effectiveUrl are filled in besides the flag; status
// stays 0 and the body and redirectUrl stay empty.
struct HopResult {
    uint64_t id = 0;
    bool transportError = false;
    std::string error;
    long status = 0;
    std::string body;
    std::string effectiveUrl;
    std::string redirectUrl;  // where a 3xx points, resolved against the request URL
};

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only these promise that the POST is repeated with its body; after a 301, 302 or 303 a client
// may (and curl and browsers do) fetch the target with a GET, which would never deliver the form.
bool KeepsMethodAndBody(long status) {
    return status == 307 || status == 308;
}

// Loopback traffic never leaves the machine, so a proxy from the environment is of no use for
// it (and would send it elsewhere); the user's own no_proxy list is kept.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.0/8,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(value) + "," + list;
    }
    return list;
}

// curl's global state has to exist before any handle is made; the flag lets several clients be
// created without setting it up again.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- the worker thread ---------------------------------------------------------------------

class CurlHttpClient::Worker {
  public:
    Worker(CompletionQueue::Poster poster, std::weak_ptr<Requests> requests,
           std::string caBundleFile);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Thread-safe.
    void Submit(Hop hop);
    // Ends `id` with a connection error, through the completion queue like any other answer.
    void Fail(uint64_t id, std::string url, std::string error);

  private:
    // curl keeps raw pointers to this object, its error buffer and the hop's body while the
    // transfer runs, so it must not move or die before Release. That is why active_ holds
    // unique_ptrs: the vector may grow without moving a Transfer.
    struct Transfer {
        Hop hop;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
        bool tooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    void Run();
    void Start(Hop hop);
    bool Configure(Transfer& transfer);
    void CollectFinished();
    HopResult Conclude(Transfer& transfer, CURLcode code);
    void Release(Transfer& transfer);
    void Deliver(HopResult result);
    static size_t Receive(char* data, size_t size, size_t count, void* user);

    CompletionQueue::Poster poster_;
    std::weak_ptr<Requests> requests_;
    const std::string caBundleFile_;  // empty: the system's store
    // Read while the Worker is being constructed, before its thread exists, so the environment is
    // not read from the worker thread.
    const std::string noProxy_ = NoProxyList();
    CURLM* multi_ = nullptr;
    // Guards queued_ and stopping_, which the main thread writes and the worker reads.
    std::mutex mutex_;
    std::vector<Hop> queued_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> active_;  // worker thread only
    // Not started when curl_multi_init fails, and then the destructor must not join it.
    std::thread thread_;
};

// ---- the main-thread side ------------------------------------------------------------------

class CurlHttpClient::Requests {
  public:
    void AttachWorker(Worker* worker) { worker_ = worker; }
    // Counts requests, not hops: one that is on its third redirect still counts once.
    size_t OpenCount() const { return open_.size(); }

    void Send(HttpRequest request);
    void OnHopDone(HopResult hop);

  private:
    struct Open {
        HttpRequest request;
        std::string body;
        int redirects = 0;
        SteadyClock::time_point deadline;
    };

    void StartHop(uint64_t id, Open& open, const std::string& url);
    void Finish(uint64_t id, HttpResult result);
    static void LogFailure(const std::string& url, const HttpResult& result);
    void FollowRedirect(uint64_t id, const HopResult& hop, HttpResult asIs);

    Worker* worker_ = nullptr;
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, Open> open_;
};

void CurlHttpClient::Requests::Send(HttpRequest request) {
    const uint64_t id = nextId_++;
    Open open;
    open.body = EncodeForm(request.fields);
    open.deadline =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(request.options.timeoutSeconds));
    open.request = std::move(request);
    Open& stored = open_.emplace(id, std::move(open)).first->second;
    const std::string& url = stored.request.url;
    if (const std::string why = WhyHttpClientRefuses(url); !why.empty()) {
        if (worker_) worker_->Fail(id, url, "not sent: " + why);
        return;
    }
    StartHop(id, stored, url);
}

void CurlHttpClient::Requests::StartHop(uint64_t id, Open& open, const std::string& url) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(open.deadline - SteadyClock::now());
    Hop hop;
    hop.id = id;
    hop.url = url;
    hop.body = open.body;
    hop.timeoutMs = std::max<long>(1, static_cast<long>(left.count()));
    if (worker_) worker_->Submit(std::move(hop));
}

void CurlHttpClient::Requests::OnHopDone(HopResult hop) {
    auto it = open_.find(hop.id);
    if (it == open_.end()) return;
    const ObjectId owner = it->second.request.owner;
    if (owner && !ObjectTable::Resolve(owner)) {
        open_.erase(it);
        return;
    }
    HttpResult result;
    result.finalUrl = hop.effectiveUrl;
    if (hop.transportError) {
        result.connectionError = true;
        result.error = std::move(hop.error);
        Finish(hop.id, std::move(result));
        return;
    }
    result.status = static_cast<int>(hop.status);
    result.body = std::move(hop.body);
    const HttpOptions& options = it->second.request.options;
    if (!IsRedirect(hop.status) || hop.redirectUrl.empty() || !options.followRedirects) {
        Finish(hop.id, std::move(result));
        return;
    }
    FollowRedirect(hop.id, hop, std::move(result));
}

void CurlHttpClient::Requests::FollowRedirect(uint64_t id, const HopResult& hop, HttpResult asIs) {
    const std::string target = "'" + UrlForLog(hop.redirectUrl) + "'";
    Open& open = open_.at(id);
    if (!KeepsMethodAndBody(hop.status)) {
        asIs.error = "not following the " + std::to_string(hop.status) + " redirect to " + target +
                     ": it would turn the POST into a GET without the form";
        Finish(id, std::move(asIs));
        return;
    }
    if (open.redirects >= open.request.options.maxRedirects) {
        asIs.error = "not following the redirect to " + target + ": already followed " +
                     std::to_string(open.redirects) + " redirects, the most allowed";
        Finish(id, std::move(asIs));
        return;
    }
    if (const std::string why = WhyHttpClientRefuses(hop.redirectUrl); !why.empty()) {
        asIs.error = "not following the redirect to " + target + ": " + why;
        Finish(id, std::move(asIs));
        return;
    }
    // The filter is game code and may start or end requests, so `open` is looked up again.
    const RedirectFilter filter = open.request.options.allowRedirect;
    if (filter && !filter(hop.redirectUrl)) {
        asIs.error = "redirect to " + target + " refused";
        Finish(id, std::move(asIs));
        return;
    }
    auto it = open_.find(id);
    if (it == open_.end() || !worker_) return;
    Open& again = it->second;
    if (SteadyClock::now() >= again.deadline) {
        HttpResult timedOut;
        timedOut.connectionError = true;
        timedOut.finalUrl = hop.effectiveUrl;
        timedOut.error = "timed out before the redirect to " + target;
        Finish(id, std::move(timedOut));
        return;
    }
    ++again.redirects;
    StartHop(id, again, hop.redirectUrl);
}

void CurlHttpClient::Requests::Finish(uint64_t id, HttpResult result) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    LogFailure(result.finalUrl.empty() ? it->second.request.url : result.finalUrl, result);
    HttpCompletion done = std::move(it->second.request.done);
    open_.erase(it);
    // Nothing of this object is touched after the call: the completion may destroy the client.
    if (done) done(std::move(result));
}

void CurlHttpClient::Requests::LogFailure(const std::string& url, const HttpResult& result) {
    if (result.connectionError) {
        Log::Warning("HTTP POST to '" + UrlForLog(url) + "' failed: " + result.error);
    } else if (!result.error.empty()) {
        Log::Warning("HTTP POST to '" + UrlForLog(url) + "' ended with its " +
                     std::to_string(result.status) + " answer: " + result.error);
    }
}

// ---- worker implementation -----------------------------------------------------------------

CurlHttpClient::Worker::Worker(CompletionQueue::Poster poster, std::weak_ptr<Requests> requests,
                               std::string caBundleFile)
    : poster_(std::move(poster)),
      requests_(std::move(requests)),
      caBundleFile_(std::move(caBundleFile)) {
    InitialiseCurlOnce();
    multi_ = curl_multi_init();
    if (multi_) thread_ = std::thread([this] { Run(); });
}

// The flag is set before the wakeup, so the loop sees it as soon as its poll returns. The join
// must come before the cleanup, because Run still releases its active transfers on multi_.
CurlHttpClient::Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (!multi_) return;
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void CurlHttpClient::Worker::Fail(uint64_t id, std::string url, std::string error) {
    HopResult failed;
    failed.id = id;
    failed.transportError = true;
    failed.effectiveUrl = std::move(url);
    failed.error = std::move(error);
    Deliver(std::move(failed));
}

void CurlHttpClient::Worker::Submit(Hop hop) {
    if (!multi_) {
        Fail(hop.id, std::move(hop.url), "libcurl could not be initialised");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(hop));
    }
    curl_multi_wakeup(multi_);
}

void CurlHttpClient::Worker::Run() {
    for (;;) {
        std::vector<Hop> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Takes the whole batch under the lock; the curl calls run outside it, so Submit does
            // not wait for them.
            incoming.swap(queued_);
        }
        for (Hop& hop : incoming) Start(std::move(hop));
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectFinished();
        // Sleeps for at most a second; socket activity, curl's own timers or a wakeup end it
        // sooner.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Abandoned transfers deliver nothing, but their easy handles must leave the multi handle
    // before the destructor cleans it up.
    for (auto& transfer : active_) Release(*transfer);
    active_.clear();
}

void CurlHttpClient::Worker::Start(Hop hop) {
    auto transfer = std::make_unique<Transfer>();
    transfer->hop = std::move(hop);
    transfer->easy = curl_easy_init();
    if (!transfer->easy || !Configure(*transfer) ||
        curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
        std::string error = "cannot set up the transfer";
        if (transfer->errorText[0]) error += std::string(": ") + transfer->errorText;
        Release(*transfer);
        Fail(transfer->hop.id, std::move(transfer->hop.url), std::move(error));
        return;
    }
    active_.push_back(std::move(transfer));
}

bool CurlHttpClient::Worker::Configure(Transfer& t) {
    CURL* e = t.easy;
    bool ok = curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_URL, t.hop.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!caBundleFile_.empty()) {
        // The bundle alone is trusted: the system's folder of certificates is not looked in.
        ok = ok && curl_easy_setopt(e, CURLOPT_CAINFO, caBundleFile_.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.hop.timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, "Brovik") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::Receive) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_PRIVATE, &t) == CURLE_OK;
    // The form type has no charset parameter; its text is UTF-8 by definition, and some
    // servers compare the type as a whole.
    t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
    // Without this curl waits for a "100 Continue" before sending bodies over 1 KiB.
    t.headers = curl_slist_append(t.headers, "Expect:");
    ok = ok && t.headers;
    ok = ok && curl_easy_setopt(e, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(t.hop.body.size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.hop.body.data()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers) == CURLE_OK;
    return ok;
}

size_t CurlHttpClient::Worker::Receive(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A body of exactly 16777216 bytes passes; one byte more stops the transfer. Conclude uses
    // tooLarge to tell this from other write errors.
    if (t.body.size() + bytes > kMaxBodyBytes) {
        t.tooLarge = true;
        return 0;  // makes curl stop the transfer
    }
    t.body.append(data, bytes);
    return bytes;
}

void CurlHttpClient::Worker::CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Both values are copied out now, because the message is no longer valid once Release
        // removes the handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [&](const auto& t) { return t->easy == easy; });
        if (it == active_.end()) continue;
        // The result is built before Release, since the strings it reads belong to the easy
        // handle. The Transfer is erased after Release, when curl no longer points to it.
        HopResult result = Conclude(**it, code);
        Release(**it);
        active_.erase(it);
        Deliver(std::move(result));
    }
}

// Only a transfer that failed counts as a transport error. A 404 or 500 comes here with CURLE_OK
// and goes back as a status with its body.
HopResult CurlHttpClient::Worker::Conclude(Transfer& t, CURLcode code) {
    HopResult result;
    result.id = t.hop.id;
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    result.effectiveUrl = effective ? effective : t.hop.url;
    if (code != CURLE_OK) {
        result.transportError = true;
        if (t.tooLarge) {
            result.error =
                "the response is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else {
            // curl may leave the buffer empty, and then the general text for the code is used.
            result.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        }
        return result;
    }
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
    char* redirect = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &redirect);
    if (redirect) result.redirectUrl = redirect;
    result.body = std::move(t.body);
    return result;
}

// Also handles a Transfer whose easy handle was never created, and a GET, whose header list is
// null. The headers are freed after the easy handle that refers to them.
void CurlHttpClient::Worker::Release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
}

void CurlHttpClient::Worker::Deliver(HopResult result) {
    poster_.Post([requests = requests_, result = std::move(result)]() mutable {
        // The lock is taken when the posted function runs, not when it is posted, so a client
        // destroyed in between is noticed.
        if (auto alive = requests.lock()) alive->OnHopDone(std::move(result));
    });
}

// ---- the client ----------------------------------------------------------------------------

CurlHttpClient::Options CurlHttpClient::Options::FromConfig(const Config& config) {
    Options options;
    options.caBundleFile = config.GetString(ConfigKey::kHttpCaBundleFile);
    return options;
}

CurlHttpClient::CurlHttpClient(Engine& engine)
    : CurlHttpClient(engine, Options::FromConfig(engine.GetService<Config>())) {}

CurlHttpClient::CurlHttpClient(Engine& engine, Options options)
    : HttpClient(engine), requests_(std::make_shared<Requests>()) {
    worker_ = std::make_unique<Worker>(engine.GetService<CompletionQueue>().MakePoster(), requests_,
                                       options.caBundleFile.string());
    requests_->AttachWorker(worker_.get());
}

CurlHttpClient::~CurlHttpClient() {
    // Detached first: if a completion or filter is destroying the client, Requests lives on until
    // that call returns and must not submit to a deleted worker. Resetting worker_ then joins its
    // thread.
    requests_->AttachWorker(nullptr);
    worker_.reset();
    requests_.reset();
}

size_t CurlHttpClient::PendingCount() const {
    return requests_->OpenCount();
}

void CurlHttpClient::Send(HttpRequest request) {
    requests_->Send(std::move(request));
}

}  // namespace engine
