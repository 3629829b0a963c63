/*
 * Sends form posts through the page's fetch() and brings each answer back to the request's
 * callback. Send files the request under an id and starts the fetch; when it settles, the page
 * parks the texts and calls OnFetchAnswer, which copies them out and passes them through Answer to
 * Deliver. Deliver applies the redirect and size rules, then posts the callback to the
 * CompletionQueue, so it does not run inside the call from JavaScript. Client serial and request
 * id together name a request on both sides.
 */
#include "engine/platform/web_http_client.hpp"

#include <emscripten/emscripten.h>

#include <utility>

#include "engine/platform/url.hpp"

namespace engine {

namespace {

// The clients alive now, by serial: an answer for a client that is gone is dropped.
std::map<int, WebHttpClient*>& LiveClients() {
    static std::map<int, WebHttpClient*> clients;
    return clients;
}

int NextSerial() {
    // Serials count up from 1 and are not reused, so a late answer for a destroyed client cannot
    // reach a newer one.
    static int serial = 0;
    return ++serial;
}

// Flags the page's answer carries.
constexpr int kConnectionError = 1;
// BrovikFetchForm writes these flags as bare numbers (1 on failure, 2 when redirected), so both
// places must change together.
constexpr int kRedirected = 2;

// The answer is kept on the page until the C++ side has made room for its texts. (EM_JS reads
// its parameter names from the text, so the function pointer goes by a type name.)
using FetchAnswer = void (*)(int, int, int, int, int, int, int);
// clang-format off
EM_JS(
    void, BrovikFetchForm,
    (int client, int id, const char* url, const char* body, double timeoutSeconds, int follow,
     FetchAnswer answer),
    {
        var pending = Module["brovikFetches"] = Module["brovikFetches"] || {};
        var key = client + ":" + id;
        var abort = new AbortController();
        var timer = setTimeout(
            function() { abort.abort(); }, timeoutSeconds * 1000);
        var done = function(status, flags, text, finalUrl, error) {
            // The timer is stopped only here, after the body has been read, so the time-out covers
            // the download as well as the wait for headers.
            clearTimeout(timer);
            // Parked before the callback, because OnFetchAnswer takes the texts back while that
            // call is still running.
            pending[key] = [ text, finalUrl, error ];
            wasmTable.get(answer)(client, id, status, flags, lengthBytesUTF8(text),
                                  lengthBytesUTF8(finalUrl), lengthBytesUTF8(error));
        };
        var target = UTF8ToString(url);
        fetch(target, {
            method : "POST",
            mode : "cors",
            credentials : "omit",
            cache : "no-store",
            redirect : follow ? "follow" : "error",
            headers : {"Content-Type" : "application/x-www-form-urlencoded"},
            body : UTF8ToString(body),
            signal : abort.signal
        })
            .then(function(response) {
                return response.text().then(function(text) {
                    done(response.status, response.redirected ? 2 : 0, text, response.url || target,
                         "");
                });
            })
            .catch(function(failure) {
                var why =
                    abort.signal.aborted
                        ? "timed out after " + timeoutSeconds + " s"
                        : "fetch failed (" + failure.message +
                              "; refused, offline, or not allowed by the CORS rules of the server)";
                done(0, 1, "", target, why);
            });
    });
// clang-format on

// clang-format off
EM_JS(void, BrovikTakeFetch,
      (int client, int id, char* text, int textSize, char* finalUrl, int urlSize, char* error,
       int errorSize),
      {
          var pending = Module["brovikFetches"];
          var key = client + ":" + id;
          var answer = pending[key];
          delete pending[key];
          stringToUTF8(answer[0], text, textSize);
          stringToUTF8(answer[1], finalUrl, urlSize);
          stringToUTF8(answer[2], error, errorSize);
      });
// clang-format on

std::string Taken(std::string& buffer) {
    buffer.pop_back();  // the terminating zero stringToUTF8 wrote
    return std::move(buffer);
}

void OnFetchAnswer(int client, int id, int status, int flags, int textBytes, int urlBytes,
                   int errorBytes) {
    // The lengths leave out the terminating zero, so a 5-byte text needs 6 bytes here; Taken cuts
    // it back to 5.
    std::string text(static_cast<size_t>(textBytes) + 1, '\0');
    std::string url(static_cast<size_t>(urlBytes) + 1, '\0');
    std::string error(static_cast<size_t>(errorBytes) + 1, '\0');
    BrovikTakeFetch(client, id, text.data(), textBytes + 1, url.data(), urlBytes + 1, error.data(),
                    errorBytes + 1);
    HttpResult result;
    result.status = status;
    result.connectionError = (flags & kConnectionError) != 0;
    result.body = Taken(text);
    result.finalUrl = Taken(url);
    result.error = Taken(error);
    // An error text without connectionError is the sign by which Deliver recognises a redirected
    // answer; it is not yet a failure.
    if (flags & kRedirected) result.error = "redirected to " + result.finalUrl;
    WebHttpClient::Answer(client, id, std::move(result));
}

}  // namespace

WebHttpClient::WebHttpClient(Engine& engine)
    : HttpClient(engine), serial_(NextSerial()), queue_(engine.GetService<CompletionQueue>()) {
    LiveClients()[serial_] = this;
}

WebHttpClient::~WebHttpClient() {
    LiveClients().erase(serial_);
}

void WebHttpClient::Send(HttpRequest request) {
    const int id = nextId_++;
    const std::string body = EncodeForm(request.fields);
    const std::string url = request.url;
    const double timeout = request.options.timeoutSeconds;
    // The browser keeps its own redirect limit, so maxRedirects counts only as zero or not: 1 and
    // 10 act alike.
    const bool follow = request.options.followRedirects && request.options.maxRedirects > 0;
    // The body, URL and time-out are read out above because the request is moved away here.
    open_.emplace(id, std::move(request));
    BrovikFetchForm(serial_, id, url.c_str(), body.c_str(), timeout, follow ? 1 : 0, OnFetchAnswer);
}

void WebHttpClient::Answer(int client, int id, HttpResult result) {
    auto live = LiveClients().find(client);
    if (live != LiveClients().end()) live->second->Deliver(id, std::move(result));
}

void WebHttpClient::Deliver(int id, HttpResult result) {
    auto open = open_.find(id);
    // An id is erased on its first answer, so a repeated or unknown one ends here.
    if (open == open_.end()) return;
    HttpRequest request = std::move(open->second);
    open_.erase(open);
    const bool redirected = !result.error.empty() && !result.connectionError;
    if (redirected) {
        const RedirectFilter& allow = request.options.allowRedirect;
        // Without a filter every redirect that was followed is accepted.
        if (!allow || allow(result.finalUrl)) {
            result.error.clear();  // followed as allowed
        } else {
            result.error = "a redirect to " + result.finalUrl + " is not allowed";
            result.status = 0;
            result.connectionError = true;
            result.body.clear();
        }
    }
    // Checked once the whole body has arrived; exactly 16777216 bytes still pass.
    if (result.body.size() > kMaxBodyBytes) {
        result = HttpResult{
            .connectionError = true,
            .error = "the response body is larger than " + std::to_string(kMaxBodyBytes) + " bytes",
            .finalUrl = result.finalUrl};
    }
    // The request has left open_, so this count keeps it in PendingCount until its callback is
    // due. The lambda shares the counter rather than using the client, which may be gone by then.
    ++*queued_;
    queue_.Post([count = queued_, done = std::move(request.done), owner = request.owner,
                 answer = std::move(result)]() mutable {
        --*count;
        // The owner is looked up when the callback runs, since it may have been destroyed while
        // the answer waited; a request without an owner is always answered.
        if (done && (!owner || ObjectTable::Resolve(owner) != nullptr)) done(std::move(answer));
    });
}

}  // namespace engine
