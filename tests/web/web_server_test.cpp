// The web build's static server on a real site folder: which file a path gives, when its gzip
// copy is sent, the content types the browser needs (WebAssembly must be application/wasm to
// compile), how long each file may be cached, and the paths it refuses.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "tools/web/web_server.hpp"

namespace web_server {
namespace {

using engine::testing::TempDir;

// Builds a fresh site folder before each test. The bodies all differ, so a reply's body tells
// which file it came from. Only the page and the wasm have a .gz copy, and those hold marker text,
// not real gzip data.
class Site : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("index.html", "<!doctype html>page");
        dir.Write("index.html.gz", "gzipped page");
        dir.Write("brovik.0123456789ab.wasm", "wasm");
        dir.Write("brovik.0123456789ab.wasm.gz", "gzipped wasm");
        dir.Write("icon-192.fedcba987654.png", "png");
        dir.Write("sw.js", "worker");
        dir.Write("licences/LICENSE-DejaVu.txt", "licence");
        // The file exists, so the 404 expected for it shows a refusal and not a missing file. The
        // same goes for the licences folder, which is asked for as if it were a file.
        dir.Write(".hidden", "secret");
    }
    TempDir dir;
};

TEST_F(Site, ServesEachFileWithItsTypeItsGzipCopyAndItsCaching) {
    struct Case {
        const char* path;
        const char* acceptEncoding;
        int status;
        const char* body;
        const char* type;
        const char* encoding;
        bool immutable;
    };
    // The pairs of requests for one path differ in what the client accepts: "gzip;q=0" declines
    // gzip and gets the plain page, "br, GZIP" matches whatever the case, and "br" alone gets the
    // plain wasm. The icon has no .gz copy, so it goes out plain even to a client that takes gzip.
    // Only names carrying a hash are marked immutable; sw.js and the page must be revalidated.
    const Case cases[] = {
        {"/", "gzip, deflate", 200, "gzipped page", "text/html; charset=utf-8", "gzip", false},
        {"/?seed=3&bot=1", "gzip", 200, "gzipped page", "text/html; charset=utf-8", "gzip", false},
        {"/index.html", "", 200, "<!doctype html>page", "text/html; charset=utf-8", "", false},
        {"/index.html", "gzip;q=0", 200, "<!doctype html>page", "text/html; charset=utf-8", "",
         false},
        {"/brovik.0123456789ab.wasm", "br, GZIP", 200, "gzipped wasm", "application/wasm", "gzip",
         true},
        {"/brovik.0123456789ab.wasm", "br", 200, "wasm", "application/wasm", "", true},
        {"/icon-192.fedcba987654.png", "gzip", 200, "png", "image/png", "", true},
        {"/sw.js", "gzip", 200, "worker", "text/javascript; charset=utf-8", "", false},
        {"/licences/LICENSE-DejaVu.txt", "", 200, "licence", "text/plain; charset=utf-8", "",
         false},
        {"/missing.js", "gzip", 404, "not found\n", "text/plain; charset=utf-8", "", false},
        {"/../index.html", "", 404, "not found\n", "text/plain; charset=utf-8", "", false},
        {"/licences/../../x", "", 404, "not found\n", "text/plain; charset=utf-8", "", false},
        {"/.hidden", "", 404, "not found\n", "text/plain; charset=utf-8", "", false},
        {"/licences", "", 404, "not found\n", "text/plain; charset=utf-8", "", false},
    };
    for (const Case& c : cases) {
        const Reply reply = Serve(dir.Path(), c.path, c.acceptEncoding);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.body, c.body) << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(reply.contentType, c.type) << c.path;
        EXPECT_EQ(reply.contentEncoding, c.encoding) << c.path << " " << c.acceptEncoding;
        // The lifetime is a year in seconds, 365 * 86400. It suits hashed names only, since
        // changed content there comes under a new name.
        EXPECT_EQ(reply.cacheControl,
                  c.immutable ? "public, max-age=31536000, immutable" : "no-cache")
            << c.path;
    }
}

// Through a real server on loopback: a gzip copy goes out once, with one Content-Encoding, to
// a browser that takes brotli and gzip, text types included (which httplib would otherwise
// compress again); a client without gzip gets the file itself, compressed by httplib or not.
TEST_F(Site, TheGzipCopyGoesOutOnceWithOneEncoding) {
    // Port 0 lets the system pick a free one, so parallel runs do not collide. Binding comes
    // before the thread starts, so Port() is known when the client is made.
    StaticServer server({.root = dir.Path(), .host = "127.0.0.1", .port = 0});
    std::string error;
    ASSERT_TRUE(server.Bind(error)) << error;
    // Run serves until Stop is called, so it needs a thread of its own while the test acts as the
    // client.
    std::thread serving([&] { server.Run(); });
    httplib::Client client("127.0.0.1", server.Port());
    // The client has to hand over the body as sent: decoding the marker text as gzip would fail.
    client.set_decompress(false);
    for (const char* path : {"/", "/brovik.0123456789ab.wasm"}) {
        const auto reply = client.Get(path, {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 200);
        // The count is checked apart from the value, because reading the value alone would not
        // show a second header.
        EXPECT_EQ(reply->get_header_value_count("Content-Encoding"), 1u) << path;
        EXPECT_EQ(reply->get_header_value("Content-Encoding"), "gzip") << path;
        EXPECT_EQ(reply->body, std::string(path) == "/" ? "gzipped page" : "gzipped wasm");
    }
    // "identity" asks for no coding. The plain file must carry the same type and caching as its
    // gzip copy, as both follow from the requested name.
    const auto plain = client.Get("/brovik.0123456789ab.wasm", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, "wasm");
    EXPECT_EQ(plain->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(plain->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    // Stop has to come before the join, which would otherwise wait for a server that is still
    // running.
    server.Stop();
    serving.join();
}

// The hash is exactly twelve lower-case hex digits between two dots. The refused names each miss
// one part of that: no hash, upper-case digits, eleven digits, a '-' in place of the first dot.
TEST(WebServerNames, OnlyNamesWithTheirHashAreVersioned) {
    EXPECT_TRUE(IsVersionedName("brovik.0123456789ab.js"));
    EXPECT_TRUE(IsVersionedName("content.0f6ec1f88646.bin"));
    EXPECT_FALSE(IsVersionedName("brovik.js"));
    EXPECT_FALSE(IsVersionedName("brovik.0123456789AB.js"));
    EXPECT_FALSE(IsVersionedName("brovik.0123456789a.js"));
    EXPECT_FALSE(IsVersionedName("brovik-0123456789ab.js"));
    EXPECT_FALSE(IsVersionedName("manifest.webmanifest"));
}

TEST_F(Site, ArgumentsNeedASiteFolderAndAPort) {
    std::string error;
    // The argument lists hold views into these two strings, so both have to outlive the parsing.
    const std::string root = dir.Path().string();
    // This folder exists but has no index.html, so its refusal below is not about a missing path.
    const std::string notASite = (dir.Path() / "licences").string();
    using Args = std::vector<std::string_view>;
    const auto options =
        ParseArguments(Args{"--root", root, "--host", "0.0.0.0", "--port", "0"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->host, "0.0.0.0");
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(ParseArguments(Args{"--root", root}, error)->port, 8080);
    // In order: no root at all, a flag without its value, a port one past the largest, a number
    // with a letter after it, a folder that is no site, and an unknown flag.
    const Args bad[] = {{},
                        {"--root"},
                        {"--root", root, "--port", "65536"},
                        {"--root", root, "--port", "8x"},
                        {"--root", notASite},
                        {"--root", root, "--verbose"}};
    for (const Args& args : bad) {
        // Cleared each time, so that a message left by the case before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(ParseArguments(args, error)) << args.size();
        EXPECT_NE(error, "");
    }
}

}  // namespace
}  // namespace web_server
