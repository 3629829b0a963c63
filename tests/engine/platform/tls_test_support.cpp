#include "tests/engine/platform/tls_test_support.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace engine::testing {
namespace {

void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("OpenSSL could not ") + what);
}

std::shared_ptr<EVP_PKEY> NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Require(key != nullptr, "make a P-256 key");
    return {key, EVP_PKEY_free};
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Require(extension != nullptr, "make a certificate extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    Require(added, "add a certificate extension");
}

std::string SubjectAltNames(const CertificateSpec& spec) {
    std::string names;
    const auto add = [&](const char* kind, const std::string& value) {
        if (!names.empty()) names += ",";
        names += std::string(kind) + ":" + value;
    };
    for (const std::string& name : spec.dnsNames) add("DNS", name);
    for (const std::string& address : spec.ipAddresses) add("IP", address);
    return names;
}

// A new key and its certificate, with the subject and validity of `spec`, signed with the key
// of `issuer` (with its own key when `issuer` is null: self-signed).
TestCertificate Make(const CertificateSpec& spec, bool isAuthority, std::int64_t serial,
                     const TestCertificate* issuer) {
    TestCertificate made;
    made.key = NewKey();
    made.certificate.reset(X509_new(), X509_free);
    X509* certificate = made.certificate.get();
    Require(certificate != nullptr, "make a certificate");
    Require(X509_set_version(certificate, 2) == 1, "set the certificate version");
    Require(ASN1_INTEGER_set_int64(X509_get_serialNumber(certificate), serial) == 1,
            "set the serial number");
    Require(X509_gmtime_adj(X509_getm_notBefore(certificate), spec.validFromSeconds) != nullptr,
            "set the start of validity");
    Require(X509_gmtime_adj(X509_getm_notAfter(certificate), spec.validUntilSeconds) != nullptr,
            "set the end of validity");
    Require(X509_set_pubkey(certificate, made.key.get()) == 1, "set the public key");
    X509_NAME* subject = X509_get_subject_name(certificate);
    Require(X509_NAME_add_entry_by_txt(
                subject, "CN", MBSTRING_UTF8,
                reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0) == 1,
            "set the common name");

    X509* issuerCertificate = issuer ? issuer->certificate.get() : certificate;
    EVP_PKEY* signingKey = issuer ? issuer->key.get() : made.key.get();
    Require(X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate)) == 1,
            "set the issuer");
    AddExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer) {
        AddExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    }
    if (isAuthority) {
        AddExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, issuerCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate, issuerCertificate, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        if (const std::string names = SubjectAltNames(spec); !names.empty()) {
            AddExtension(certificate, issuerCertificate, NID_subject_alt_name, names);
        }
    }
    Require(X509_sign(certificate, signingKey, EVP_sha256()) > 0, "sign the certificate");
    return made;
}

}  // namespace

std::string TestCertificate::Pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    Require(out && PEM_write_bio_X509(out.get(), certificate.get()) == 1,
            "write a certificate as PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

TestCertificate MakeSelfSigned(const CertificateSpec& spec) {
    return Make(spec, /*isAuthority=*/false, 1, nullptr);
}

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) {
    CertificateSpec spec;
    spec.commonName = name;
    spec.validFromSeconds = -2 * 24 * 3600;
    spec.validUntilSeconds = 30 * 24 * 3600;
    root_ = Make(spec, /*isAuthority=*/true, 1, nullptr);
}

TestCertificate TestCertificateAuthority::Issue(const CertificateSpec& spec) {
    return Make(spec, /*isAuthority=*/false, nextSerial_++, &root_);
}

TlsServing::TlsServing(const TestCertificate& presented,
                       const std::function<void(httplib::Server&)>& routes)
    : server_(presented.certificate.get(), presented.key.get()) {
    if (!server_.is_valid()) throw std::runtime_error("the TLS server could not be set up");
    server_.set_keep_alive_timeout(1);
    routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ < 0) throw std::runtime_error("the TLS server could not bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

TlsServing::~TlsServing() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string TlsServing::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace engine::testing
