#pragma once
// Certificates for TLS tests, made in memory with OpenSSL when the test runs (nothing is read
// from or kept on disk but what a test writes itself), and an HTTPS server on 127.0.0.1 that
// presents one of them.
//
//   TestCertificateAuthority ca("Brovik Test CA");
//   const TestCertificate good = ca.Issue({.ipAddresses = {"127.0.0.1"}});
//   TlsServing server(good, [](httplib::Server& s) { s.Post("/x", ...); });
//   // trust ca.Pem() (written to a file) and post to server.Url("/x")

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

struct CertificateSpec {
    std::string commonName = "Brovik test server";
    std::vector<std::string> dnsNames{};     // subjectAltName DNS entries
    std::vector<std::string> ipAddresses{};  // subjectAltName IP entries
    // Validity, in seconds from now; the defaults make a certificate valid for a day.
    long validFromSeconds = -3600;
    long validUntilSeconds = 24 * 3600;
};

// A key pair and its certificate.
struct TestCertificate {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> certificate;

    // The certificate as PEM text (never the key).
    std::string Pem() const;
};

// A self-signed certificate (a server certificate no authority vouches for).
TestCertificate MakeSelfSigned(const CertificateSpec& spec);

// A certificate authority of its own, whose certificate a client can be told to trust.
class TestCertificateAuthority {
  public:
    explicit TestCertificateAuthority(const std::string& name);

    // A server certificate signed by this authority.
    TestCertificate Issue(const CertificateSpec& spec);
    const TestCertificate& Root() const { return root_; }
    std::string Pem() const { return root_.Pem(); }

  private:
    TestCertificate root_;
    std::int64_t nextSerial_ = 2;
};

// An HTTPS server on 127.0.0.1 (a port the system picks) serving from a thread of the test;
// stopped and joined however the test ends.
class TlsServing {
  public:
    TlsServing(const TestCertificate& presented,
               const std::function<void(httplib::Server&)>& routes);
    ~TlsServing();
    TlsServing(const TlsServing&) = delete;
    TlsServing& operator=(const TlsServing&) = delete;

    int Port() const { return port_; }
    // https://127.0.0.1:<port><path>
    std::string Url(const std::string& path) const;

  private:
    httplib::SSLServer server_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace engine::testing
