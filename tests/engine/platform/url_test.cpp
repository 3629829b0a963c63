#include <gtest/gtest.h>

#include "engine/platform/device.hpp"
#include "engine/platform/url.hpp"

namespace engine {
namespace {

struct UrlCase {
    std::string url;
    std::string host;
    bool https;
    bool loopback;
};

TEST(UrlChecks, ReadHostsTheWayCurlWouldOrFailClosed) {
    const UrlCase cases[] = {
        {"https://example.com/a?b#c", "example.com", true, false},
        {"HTTPS://Example.COM:8443", "example.com", true, false},
        {"http://127.0.0.1:3000/client/access", "127.0.0.1", false, true},
        {"https://127.12.0.9/", "127.12.0.9", true, true},
        {"http://localhost/", "localhost", false, true},
        {"http://[::1]:8080/x", "[::1]", false, true},
        {"http://LOCALHOST", "localhost", false, true},
        // Look-alikes of loopback that point elsewhere, or that parsers read differently.
        {"http://127.0.0.1.example.com/", "127.0.0.1.example.com", false, false},
        {"http://127.0.0.1@example.com/", "", false, false},
        {"http://example.com\\@127.0.0.1/", "", false, false},
        {"http://127.1/", "127.1", false, false},
        {"http://0x7f.0.0.1/", "0x7f.0.0.1", false, false},
        {"http://0127.0.0.1/", "0127.0.0.1", false, false},
        {"http://127.0.0.256/", "127.0.0.256", false, false},
        {"http://128.0.0.1/", "128.0.0.1", false, false},
        {"http://[::1]x/", "", false, false},
        {"http://local host/", "", false, false},
        // Hosts and ports the HTTP client would refuse or decode are not read at all.
        {"https://a,ps.apple.com/app/id1", "", false, false},
        {"http://local%68ost/", "", false, false},
        {"http://localhost:3000x/", "", false, false},
        {"http://[::1]:80a/", "", false, false},
        {"http://[fe80::1%25eth0]/", "", false, false},
        {"https://[:cfdff]/", "", false, false},
        {"http://localhost:/", "localhost", false, true},
        {"http://localhost:65535/", "localhost", false, true},
        {"https://12:76433", "", false, false},
        {"ftp://127.0.0.1/", "127.0.0.1", false, false},
        {"https:example.com", "", false, false},
        {"//example.com", "", false, false},
        {"", "", false, false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(IsHttpsUrl(c.url), c.https);
        EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback);
        EXPECT_EQ(IsHttpsOrLoopbackUrl(c.url), c.https || c.loopback);
    }
}

// A scheme starts with a letter and runs up to a colon; a leading digit, a space or a missing
// colon gives an empty result.
TEST(UrlChecks, SchemesAreReadCaseInsensitivelyAndOnlyWhenWellFormed) {
    EXPECT_EQ(UrlScheme("HTTPS://x"), "https");
    EXPECT_EQ(UrlScheme("market://details?id=a"), "market");
    EXPECT_EQ(UrlScheme("svn+ssh://x"), "svn+ssh");
    EXPECT_EQ(UrlScheme("1http://x"), "");
    EXPECT_EQ(UrlScheme(":x"), "");
    EXPECT_EQ(UrlScheme("no scheme"), "");
    EXPECT_EQ(UrlScheme("a b:c"), "");
}

TEST(WhyUrlCannotBeOpened, AcceptsOnlyWebAndStoreLinksThatCannotPassForOptions) {
    for (const std::string url :
         {"https://example.com/?q=a b;c|d", "http://x", "HTTPS://X", "market://details?id=a.b",
          "itms-apps://apps.apple.com/app/id1"}) {
        EXPECT_EQ(WhyUrlCannotBeOpened(url), "") << url;
    }
    const std::pair<std::string, std::string> refused[] = {
        {"", "empty"},
        {"-https://x", "'-'"},
        {"--help", "'-'"},
        {"https://x/\na", "control"},
        {"https://x/\ta", "control"},
        {std::string("https://x/\0a", 11), "control"},
        {"https://x/\x7f", "control"},
        {"javascript:alert(1)", "'javascript'"},
        {"file:///etc/passwd", "'file'"},
        {"ftp://x", "'ftp'"},
        {"example.com", "no scheme"},
    };
    for (const auto& [url, reason] : refused) {
        const std::string why = WhyUrlCannotBeOpened(url);
        EXPECT_NE(why.find(reason), std::string::npos) << "'" << url << "': " << why;
    }
}

// A verdict of the URL checks: "" when `refusal` is empty, else a reason that holds it.
void ExpectVerdict(const std::string& why, const std::string& refusal) {
    if (refusal.empty()) {
        EXPECT_EQ(why, "");
    } else {
        EXPECT_NE(why.find(refusal), std::string::npos) << why;
    }
}

// Each phone opens its own store scheme and web links; a desktop opens web links only. A link of
// another platform's store scheme is refused with the reason.
TEST(WhyUrlCannotBeOpenedOn, EachPlatformOpensItsOwnStoreSchemeAndWebLinks) {
    struct Case {
        std::string url;
        std::string platform;
        std::string refusal;  // piece of the reason; empty: opened
    };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=a", "android", ""},
        {"https://play.google.com/store/apps/details?id=a", "ios", ""},
        {"https://play.google.com/store/apps/details?id=a", "unknown", ""},
        {"market://details?id=a", "android", ""},
        {"MARKET://details?id=a", "android", ""},
        {"itms-apps://apps.apple.com/app/id1", "ios", ""},
        {"market://details?id=a", "ios", "'market' is the store scheme of android"},
        {"market://details?id=a", "unknown", "this platform is unknown"},
        {"itms-apps://apps.apple.com/app/id1", "android", "'itms-apps' is the store scheme of ios"},
        {"itms-apps://apps.apple.com/app/id1", "unknown", "of ios"},
        {"javascript:alert(1)", "android", "'javascript'"},
        {"intent://x#Intent;end", "android", "'intent'"},
        {"-market://x", "android", "'-'"},
        {"market://x\n", "android", "control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " on " + c.platform);
        ExpectVerdict(WhyUrlCannotBeOpenedOn(c.url, c.platform), c.refusal);
    }
}

// What the HTTP client sends to, first request and redirect alike: https anywhere, plain http
// to loopback only. These cases are decided from the URL alone; nothing here opens a socket.
TEST(WhyHttpClientRefuses, HttpsAnywherePlainHttpOnlyToLoopbackNoOtherScheme) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://access.kestavo.com/client/access", ""},
        {"HTTPS://Reports.Example.COM:8443/a?b=c", ""},
        {"https://192.0.2.7/client/access", ""},
        {"https://[2001:db8::1]/a", ""},
        {"http://127.0.0.1:3000/client/access", ""},
        {"http://127.255.0.9/", ""},
        {"http://localhost:3000/", ""},
        {"HTTP://LOCALHOST/", ""},
        {"http://[::1]:3000/", ""},
        // Plain http anywhere else, including forms that only look like loopback.
        {"http://192.0.2.7/client/access", "only to loopback"},
        {"http://access.kestavo.com/client/access", "only to loopback"},
        {"http://localhost.example.test/", "only to loopback"},
        {"http://127.0.0.1.example.test/", "only to loopback"},
        {"http://[::ffff:127.0.0.1]/", "only to loopback"},
        {"http://[2001:db8::1]/", "only to loopback"},
        {"http://127.1/", "only to loopback"},
        {"http://0x7f000001/", "only to loopback"},
        {"http://10.0.0.1/", "only to loopback"},
        // Hosts that parsers read differently are never trusted, over http or https.
        {"http://127.0.0.1@example.test/", "cannot be read"},
        {"https://user:secret@example.test/", "cannot be read"},
        {"http://example.test\\@127.0.0.1/", "cannot be read"},
        {"https://exa mple.test/", "cannot be read"},
        {"https:///client/access", "cannot be read"},
        {"https:example.test", "cannot be read"},
        // Other schemes, and text that is no absolute URL.
        {"file:///etc/passwd", "not 'file'"},
        {"ftp://127.0.0.1/x", "not 'ftp'"},
        {"gopher://127.0.0.1/", "not 'gopher'"},
        {"data:text/plain,hi", "not 'data'"},
        {"javascript:alert(1)", "not 'javascript'"},
        {"ws://127.0.0.1/", "not 'ws'"},
        {"//example.test/a", "not an absolute URL"},
        {"/client/access", "not an absolute URL"},
        {"", "not an absolute URL"},
    };
    for (const auto& [url, refusal] : cases) {
        SCOPED_TRACE(url);
        const std::string why = WhyHttpClientRefuses(url);
        ExpectVerdict(why, refusal);
        EXPECT_EQ(IsHttpsOrLoopbackUrl(url), refusal.empty());
        if (!url.empty()) {
            EXPECT_EQ(why.find(url), std::string::npos) << "the reason quotes no URL";
        }
    }
}

// Log lines show where a request went, never the credentials or tokens a URL may carry.
TEST(UrlForLog, HidesUserInfoQueryAndFragmentAndEscapesTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://access.kestavo.com/client/access", "https://access.kestavo.com/client/access"},
        {"http://127.0.0.1:3000/client/access", "http://127.0.0.1:3000/client/access"},
        {"https://user:hunter2@example.test/a", "https://***@example.test/a"},
        {"https://a@b:c@example.test", "https://***@example.test"},
        {"https://example.test/a?token=s3cret#frag", "https://example.test/a"},
        {"https://example.test/a/b@c", "https://example.test/a/b@c"},
        {"https://example.test/a\nb", "https://example.test/a\\x0ab"},
        {"not a url?key=1", "not a url"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(UrlForLog(url), shown);
    }
    EXPECT_LE(UrlForLog("https://example.test/" + std::string(1000, 'a')).size(), 210u);
}

// A game's store link is https or a phone's store scheme, whichever phone reads the list.
TEST(WhyNotAStoreLink, TakesHttpsAndThePhonesStoreSchemesOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://apps.apple.com/app/id1", ""},
        {"market://details?id=a", ""},
        {"itms-apps://apps.apple.com/app/id1", ""},
        {"http://play.google.com/x", "not http"},
        {"ftp://x", "'ftp'"},
        {"file:///etc/passwd", "'file'"},
        {"", "empty"},
        {"-https://x", "'-'"},
    };
    for (const auto& [url, refusal] : cases) {
        SCOPED_TRACE(url);
        ExpectVerdict(WhyNotAStoreLink(url), refusal);
    }
}

}  // namespace
}  // namespace engine
