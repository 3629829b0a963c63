/*
 * Reads the scheme and host out of URLs and decides from them which ones may be fetched, opened or
 * used as store links. UrlScheme and UrlHost do the parsing and return "" for whatever they cannot
 * read plainly; the predicates and the Why functions build on them. A Why function returns "" to
 * accept and otherwise a reason fit for a log message. The rules for fetching need a readable
 * host, while those for opening look at the scheme and a few forbidden characters. All of it works
 * on the text alone, with no name lookup.
 */
#include "engine/platform/url.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

// A scheme starts with a letter; digits, '+', '-' and '.' may only follow, so "itms-apps" passes
// and "1a" does not.
bool IsSchemeChar(char c, bool first) {
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return !first &&
           (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Characters that parsers disagree on; a URL holding any of them is never read for a host.
bool HasAmbiguousCharacters(std::string_view url) {
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return true;
    }
    return false;
}

// The characters a host name the HTTP client can reach is made of (an IPv6 literal between
// brackets is read as an address). Anything else (a ',', a '%'-escape, ...) may be refused or
// decoded by the client, so it is not read as a host at all.
bool IsHostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// An IPv6 address as inet_pton reads it (no zone: "%25eth0" is refused).
bool IsIpv6Address(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return false;
    in6_addr address{};
    // inet_pton needs a null-terminated string, which a view into the URL is not, hence the copy.
    return ::inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

// "", ":" or ":" and a port number up to 65535.
bool IsPortPart(std::string_view text) {
    if (text.empty()) return true;
    // Six characters are the colon and five digits, so the sum below stays at 99999 or less and
    // cannot overflow. A longer port is refused even if it only has leading zeros.
    if (text.front() != ':' || text.size() > 6) return false;
    long port = 0;
    for (char c : text.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        port = port * 10 + (c - '0');
    }
    return port <= 65535;
}

bool IsIpv4Loopback(std::string_view host) {
    // Four decimal parts, the first 127; shortened or octal forms are not accepted.
    int parts = 0;
    size_t start = 0;
    // With `<=`, a trailing dot gives one more, empty label, which is refused; without a trailing
    // dot, `start` ends one past the size and the loop stops.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 3) return false;
        int value = 0;
        for (char c : label) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            value = value * 10 + (c - '0');
        }
        // Some parsers read a leading zero as octal, so "010" could mean 8 or 10 and is refused; a
        // single "0" is fine.
        if (value > 255 || (label.size() > 1 && label[0] == '0')) return false;
        if (parts == 0 && value != 127) return false;
        ++parts;
        start = end + 1;
    }
    // Too few parts fail here: "127.1" passes each label check but counts only two.
    return parts == 4;
}

}  // namespace

std::string UrlScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    // Every character before the first colon must fit, so a slash or a space there means there is
    // no scheme. "localhost:80" does yield the scheme "localhost", which callers then refuse as
    // unknown.
    for (size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0)) return "";
    }
    return Lower(url.substr(0, colon));
}

std::string UrlHost(std::string_view url) {
    const std::string scheme = UrlScheme(url);
    if (scheme.empty() || HasAmbiguousCharacters(url)) return "";
    // Lower-casing keeps the length, so the size of `scheme` also measures the original text; the
    // 1 is for the colon.
    std::string_view rest = url.substr(scheme.size() + 1);
    if (!rest.starts_with("//")) return "";
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Before an '@' stands a user name, which can look like a host: in "localhost@other" the host
    // is "other". Such URLs get no host at all.
    if (authority.find('@') != std::string_view::npos) return "";
    std::string_view host = authority;
    if (host.starts_with('[')) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return "";
        // For "[::1]:80" the closing bracket is at 4, so "::1" is checked as the address and ":80"
        // as the port. The brackets stay in the result, as IsLoopbackUrl compares with "[::1]".
        if (!IsIpv6Address(host.substr(1, close - 1))) return "";
        if (!IsPortPart(host.substr(close + 1))) return "";
        host = host.substr(0, close + 1);
    } else {
        const size_t colon = host.find(':');
        if (colon != std::string_view::npos && !IsPortPart(host.substr(colon))) return "";
        // Without a colon the count is npos and the whole text is kept. An empty host passes the
        // character check too and comes back as "", the same answer as a refusal.
        host = host.substr(0, colon);
        if (!std::all_of(host.begin(), host.end(), IsHostNameChar)) return "";
    }
    return Lower(host);
}

bool IsHttpsUrl(std::string_view url) {
    return UrlScheme(url) == "https" && !UrlHost(url).empty();
}

bool IsLoopbackUrl(std::string_view url) {
    const std::string scheme = UrlScheme(url);
    if (scheme != "http" && scheme != "https") return false;
    const std::string host = UrlHost(url);
    // The whole host must match, so "localhost.example" is not loopback, and neither is a longer
    // spelling of the IPv6 address.
    return host == "localhost" || host == "[::1]" || IsIpv4Loopback(host);
}

std::string WhyHttpClientRefuses(std::string_view url) {
    const std::string scheme = UrlScheme(url);
    if (scheme.empty()) return "it is not an absolute URL: only http and https are spoken";
    if (scheme != "http" && scheme != "https") {
        return "only http and https are spoken, not '" + EscapeForLog(scheme, 16) + "'";
    }
    // This comes before the loopback rule so that an unreadable host gets its own reason and not
    // the one about plain http.
    if (UrlHost(url).empty()) {
        return "its host cannot be read safely (there is none, or the URL holds a user name, a "
               "space, a backslash or a control character)";
    }
    if (scheme == "http" && !IsLoopbackUrl(url)) {
        return "plain http is spoken only to loopback addresses (127.0.0.0/8, [::1], "
               "localhost); any other host is reached over https";
    }
    return "";
}

bool IsHttpsOrLoopbackUrl(std::string_view url) {
    return WhyHttpClientRefuses(url).empty();
}

std::string UrlForLog(std::string_view url) {
    // Query and fragment are cut before the search for '@', so one inside them is not taken for
    // the end of a user name.
    const size_t end = url.find_first_of("?#");
    std::string_view kept = url.substr(0, end);
    std::string shown;
    const size_t authority = kept.find("://");
    if (authority != std::string_view::npos) {
        const size_t start = authority + 3;
        const size_t stop = std::min(kept.find('/', start), kept.size());
        const size_t at = kept.substr(start, stop - start).rfind('@');
        if (at != std::string_view::npos) {
            shown =
                std::string(kept.substr(0, start)) + "***" + std::string(kept.substr(start + at));
            // `kept` now points into `shown`, which therefore has to outlive it; that is why
            // `shown` is declared outside this block.
            kept = shown;
        }
    }
    return EscapeForLog(kept, 200);
}

std::string_view StoreSchemePlatform(std::string_view scheme) {
    if (scheme == "market") return "android";
    if (scheme == "itms-apps") return "ios";
    return "";
}

std::string WhyUrlCannotBeOpened(std::string_view url) {
    if (url.empty()) return "the URL is empty";
    // A command-line opener could take a leading '-' for an option. The scheme check would refuse
    // it as well, but with a less telling reason.
    if (url.front() == '-') return "the URL starts with '-'";
    const bool hasControl = std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Unlike in UrlHost, a space is let through here.
        return byte < 0x20 || byte == 0x7f;
    });
    if (hasControl) return "the URL holds control characters";
    const std::string scheme = UrlScheme(url);
    if (scheme != "http" && scheme != "https" && StoreSchemePlatform(scheme).empty()) {
        return scheme.empty()
                   ? "the URL has no scheme"
                   : "the scheme '" + scheme + "' is not http, https, market or itms-apps";
    }
    return "";
}

std::string WhyUrlCannotBeOpenedOn(std::string_view url, std::string_view platform) {
    if (std::string why = WhyUrlCannotBeOpened(url); !why.empty()) return why;
    const std::string scheme = UrlScheme(url);
    const std::string_view owner = StoreSchemePlatform(scheme);
    // http and https belong to no store, so `owner` is empty and they pass on every platform;
    // "market" passes only where the platform is "android".
    if (!owner.empty() && owner != platform) {
        return "'" + scheme + "' is the store scheme of " + std::string(owner) +
               ", and this platform is " + std::string(platform.empty() ? "unknown" : platform);
    }
    return "";
}

std::string WhyNotAStoreLink(std::string_view url) {
    if (std::string why = WhyUrlCannotBeOpened(url); !why.empty()) return why;
    const std::string scheme = UrlScheme(url);
    // Plain http passed the check above and is turned away here. The platform plays no part, so an
    // "itms-apps" link is accepted on any of them.
    if (scheme != "https" && StoreSchemePlatform(scheme).empty()) {
        return "a store link is https, market or itms-apps, not " + scheme;
    }
    return "";
}

}  // namespace engine
