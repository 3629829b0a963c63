// The desktop HTTP client against HTTPS servers on 127.0.0.1 presenting certificates this test
// makes: only a certificate for this host, valid now and signed by an authority the client was
// told to trust, is accepted. Every other one ends the request before the form is sent, and the
// warning says where and why.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/curl_http_client.hpp"
#include "tests/engine/platform/platform_test_support.hpp"
#include "tests/engine/platform/tls_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using testing::MakeSelfSigned;
using testing::StepUntil;
using testing::TestCertificate;
using testing::TestCertificateAuthority;
using testing::TlsServing;

constexpr const char* kSecretValue = "ad-id-that-must-stay-secret";
constexpr long kDay = 24 * 3600;

enum class Trust { TestAuthority, SystemStore, MissingBundle };

class CurlTlsTest : public ::testing::Test {
  protected:
    CurlTlsTest() {
        caFile_ = dir_.Write("trusted-ca.pem", authority_.Pem());
        Log::SetStderrLevel(LogLevel::Error);
    }
    ~CurlTlsTest() override { Log::SetStderrLevel(LogLevel::Info); }

    // A certificate for the address the client dials, signed by the trusted authority.
    TestCertificate ForThisHost(long from = -3600, long until = kDay) {
        return authority_.Issue({.dnsNames = {"localhost"},
                                 .ipAddresses = {"127.0.0.1"},
                                 .validFromSeconds = from,
                                 .validUntilSeconds = until});
    }

    // Told what to trust the way the app is: through the config file.
    std::unique_ptr<Engine> EngineTrusting(Trust trust) {
        auto engine = std::make_unique<Engine>();
        if (trust != Trust::SystemStore) {
            const std::filesystem::path bundle =
                trust == Trust::TestAuthority ? caFile_ : dir_.Path() / "no-such-bundle.pem";
            const std::string text = R"({"http": {"caBundleFile": ")" + bundle.string() + "\"}}";
            EXPECT_TRUE(engine->GetService<Config>().Load(dir_.Write("app.json", text)));
        }
        engine->SetService<HttpClient>(std::make_unique<CurlHttpClient>(*engine));
        return engine;
    }

    // Posts a form holding a secret to `url` and waits for the answer.
    std::optional<HttpResult> Post(Engine& engine, const std::string& url) {
        std::optional<HttpResult> answer;
        HttpClient::Get(engine).PostForm(url, {{"idfa", kSecretValue}},
                                         [&](HttpResult result) { answer = std::move(result); });
        EXPECT_TRUE(StepUntil(engine, [&] { return answer.has_value(); }));
        return answer;
    }

    // Routes of every server here: the form arrives at /client/access.
    std::function<void(httplib::Server&)> Routes() {
        return [this](httplib::Server& server) {
            server.Post("/client/access", [this](const httplib::Request&, httplib::Response& res) {
                ++received_;
                res.set_content("ok", "text/plain");
            });
        };
    }

    testing::TempDir dir_;
    TestCertificateAuthority authority_{"Brovik Test CA"};
    std::filesystem::path caFile_;
    std::atomic<int> received_ = 0;
};

TEST_F(CurlTlsTest, OnlyAValidCertificateForThisHostFromATrustedAuthorityIsAccepted) {
    TestCertificateAuthority stranger("Some Other CA");
    struct Case {
        const char* name;
        TestCertificate presented;
        Trust trust;
        const char* reason;  // piece of the refusal; nullptr: accepted
    };
    const Case cases[] = {
        {"valid, from the trusted authority", ForThisHost(), Trust::TestAuthority, nullptr},
        {"self-signed", MakeSelfSigned({.ipAddresses = {"127.0.0.1"}}), Trust::TestAuthority,
         "self-signed certificate"},
        {"for another host name", authority_.Issue({.dnsNames = {"reports.example.test"}}),
         Trust::TestAuthority, "matches target host name '127.0.0.1'"},
        {"expired", ForThisHost(-2 * kDay, -kDay), Trust::TestAuthority, "certificate has expired"},
        {"not valid yet", ForThisHost(kDay, 2 * kDay), Trust::TestAuthority,
         "certificate is not yet valid"},
        {"from an authority nobody trusts", stranger.Issue({.ipAddresses = {"127.0.0.1"}}),
         Trust::TestAuthority, "unable to get local issuer certificate"},
        {"from the test authority, system store", ForThisHost(), Trust::SystemStore,
         "unable to get local issuer certificate"},
        {"a bundle file that is not there", ForThisHost(), Trust::MissingBundle,
         "no-such-bundle.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received_ = 0;
        LogCapture log;
        const TlsServing server(c.presented, Routes());
        const std::string url = server.Url("/client/access");
        auto engine = EngineTrusting(c.trust);
        const std::optional<HttpResult> result = Post(*engine, url);
        ASSERT_TRUE(result);
        engine.reset();

        if (c.reason == nullptr) {
            EXPECT_EQ(result->status, 200);
            EXPECT_FALSE(result->connectionError);
            EXPECT_EQ(received_, 1);
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
            continue;
        }
        EXPECT_EQ(result->status, 0);
        EXPECT_TRUE(result->connectionError);
        EXPECT_NE(result->error.find(c.reason), std::string::npos) << result->error;
        EXPECT_EQ(received_, 0) << "the form went out over a connection that was not trusted";
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        const std::string warning = log.Texts(LogLevel::Warning)[0];
        EXPECT_NE(warning.find("'" + url + "'"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        for (const LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(kSecretValue), std::string::npos) << line.text;
        }
    }
}

// Options given in code work like the config key; https to loopback also goes by "localhost",
// which the certificate names.
TEST_F(CurlTlsTest, ACaBundleGivenAsAnOptionIsTrustedToo) {
    const TlsServing server(ForThisHost(), Routes());
    Engine engine;
    engine.SetService<HttpClient>(
        std::make_unique<CurlHttpClient>(engine, CurlHttpClient::Options{.caBundleFile = caFile_}));
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const std::string url =
            "https://" + host + ":" + std::to_string(server.Port()) + "/client/access";
        const std::optional<HttpResult> result = Post(engine, url);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->error;
    }
    EXPECT_EQ(received_, 2);
}

}  // namespace
}  // namespace engine
