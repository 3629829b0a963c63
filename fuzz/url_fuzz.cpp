// The URL rules the access report and the URL opener rest on (engine/platform/url), checked
// against libcurl's own reading of the same text: what the rules pass as loopback or HTTPS must
// be that for curl too, since curl is what connects, and a redirect target goes through the
// same IsHttpsOrLoopbackUrl filter before it is followed.

#include <curl/curl.h>

#include <string>

#include "engine/platform/url.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

struct CurlReading {
    bool parsed = false;
    std::string scheme;
    std::string host;
};

std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return "";
    std::string copy = text;
    curl_free(text);
    for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
}

// How curl reads `text` when it is handed to CURLOPT_URL (unknown schemes allowed, as the
// opener hands them on).
CurlReading ReadWithCurl(const std::string& text) {
    CurlReading reading;
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        reading.parsed = true;
        reading.scheme = Part(url, CURLUPART_SCHEME);
        reading.host = Part(url, CURLUPART_HOST);
    }
    curl_url_cleanup(url);
    return reading;
}

bool IsCurlLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // curl writes an IPv4 address back in its dotted form.
    return host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(fuzz::AsText(data, size));
    const bool https = engine::IsHttpsUrl(url);
    const bool loopback = engine::IsLoopbackUrl(url);
    fuzz::Check(engine::IsHttpsOrLoopbackUrl(url) == (https || loopback),
                "the redirect rule is not https-or-loopback");
    fuzz::Check(!https || engine::UrlScheme(url) == "https", "an https URL has another scheme");
    fuzz::Check(!(https || loopback) || !engine::UrlHost(url).empty(), "a passed URL has no host");
    if (url.find('\0') == std::string::npos && (https || loopback)) {
        const CurlReading curl = ReadWithCurl(url);
        fuzz::Check(curl.parsed, "curl cannot read a URL the rules pass");
        fuzz::Check(!https || curl.scheme == "https", "curl reads another scheme than https");
        fuzz::Check(!loopback || IsCurlLoopbackHost(curl.host),
                    "curl reads another host than loopback");
        // The host itself may read differently where curl writes an address in its own form
        // ("https://27.0.0/" is 27.0.0.0 to curl); what matters is that loopback stays loopback.
    }
    // The opener's rules: a URL let through on some platform is one of the four schemes and
    // holds no control characters.
    if (engine::WhyUrlCannotBeOpened(url).empty()) {
        const std::string scheme = engine::UrlScheme(url);
        fuzz::Check(
            scheme == "http" || scheme == "https" || scheme == "market" || scheme == "itms-apps",
            "the opener passes another scheme");
        for (char c : url) {
            const auto byte = static_cast<unsigned char>(c);
            fuzz::Check(byte >= 0x20 && byte != 0x7f, "the opener passes a control character");
        }
    }
    if (engine::WhyNotAStoreLink(url).empty()) {
        fuzz::Check(engine::WhyUrlCannotBeOpened(url).empty(), "a store link cannot be opened");
    }
    return 0;
}
