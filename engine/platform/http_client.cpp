/*
 * Prepares form posts for whichever HttpClient is installed and encodes their bodies. Both
 * PostForm overloads end in one place, where the options are checked, the arguments are packed
 * into an HttpRequest and the virtual Send takes over. The shorter overload first fills the
 * options from Config, which is also where an unusable timeout gets its replacement.
 */
#include "engine/platform/http_client.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/platform_defaults.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

bool StaysAsIs(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

void AppendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (StaysAsIs(byte)) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            // Encoding works on bytes, not characters: an e with an acute accent is C3 A9 in UTF-8
            // and becomes "%C3%A9".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
}

std::string Seconds(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

HttpOptions Checked(HttpOptions options, const Config& config, const std::string& url) {
    // isfinite is needed besides the comparison, because NaN <= 0 is false and infinity is
    // positive; both take the default.
    if (!std::isfinite(options.timeoutSeconds) || options.timeoutSeconds <= 0) {
        const HttpOptions defaults = HttpOptions::FromConfig(config);
        Log::Warning("PostForm to " + EscapeForLog(url) + ": timeout " +
                     Seconds(options.timeoutSeconds) + " is not a positive number; using " +
                     Seconds(defaults.timeoutSeconds));
        options.timeoutSeconds = defaults.timeoutSeconds;
    }
    // The cap comes after the replacement, so a configured default is limited to a day as well.
    options.timeoutSeconds = std::min(options.timeoutSeconds, HttpOptions::kLongestTimeoutSeconds);
    if (options.maxRedirects < 0) options.maxRedirects = 0;
    return options;
}

}  // namespace

HttpOptions HttpOptions::FromConfig(const Config& config) {
    HttpOptions options;
    options.timeoutSeconds = config.GetDouble(ConfigKey::kHttpTimeoutSeconds);
    options.followRedirects = config.GetBool(ConfigKey::kHttpFollowRedirects);
    options.maxRedirects = config.GetInt(ConfigKey::kHttpMaxRedirects);
    return options;
}

HttpClient& HttpClient::Get(Engine& engine) {
    if (HttpClient* installed = engine.FindService<HttpClient>()) return *installed;
    return engine.SetService<HttpClient>(MakePlatformHttpClient(engine));
}

void HttpClient::PostForm(std::string url, HttpFields fields, HttpCompletion done,
                          const Entity* owner) {
    HttpOptions options = HttpOptions::FromConfig(engine_.GetService<Config>());
    PostForm(std::move(url), std::move(fields), std::move(options), std::move(done), owner);
}

void HttpClient::PostForm(std::string url, HttpFields fields, HttpOptions options,
                          HttpCompletion done, const Entity* owner) {
    HttpRequest request;
    // Checked reads `url` for its warning, so this must come before the URL is moved into the
    // request.
    request.options = Checked(std::move(options), engine_.GetService<Config>(), url);
    request.url = std::move(url);
    request.fields = std::move(fields);
    request.done = std::move(done);
    // The request keeps the owner's id, not the pointer, so it holds nothing that dangles if the
    // entity is destroyed while the request is open.
    if (owner) request.owner = owner->Id();
    Send(std::move(request));
}

std::string EncodeForm(const HttpFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // A first field always leaves at least "=" in the body, even with an empty name and value,
        // so this test is false only for the first one. {"a", "1 2"}, {"b", ""} gives "a=1+2&b=".
        if (!body.empty()) body += '&';
        AppendEncoded(body, name);
        body += '=';
        AppendEncoded(body, value);
    }
    return body;
}

}  // namespace engine
