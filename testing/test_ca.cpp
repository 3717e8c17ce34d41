#include "testing/test_ca.hpp"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <string_view>

#include "testing/detail/support.hpp"

namespace qv::testing {
namespace {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;

[[noreturn]] void fail_ssl(std::string_view what) {
  std::string text = "test CA: " + std::string(what);
  while (unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += "; ";
    text += buf;
  }
  detail::fail(text);
}

void check(int ok, std::string_view what) {
  if (ok != 1) fail_ssl(what);
}

KeyPtr make_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) fail_ssl("EC key generation");
  return key;
}

// A fresh certificate with a random serial, the given subject and issuer
// names and validity, and the subject's public key.
CertPtr make_cert(const std::string& common_name, X509* issuer, EVP_PKEY* subject_key,
                  std::chrono::seconds not_before, std::chrono::seconds not_after) {
  CertPtr cert(X509_new());
  if (!cert) fail_ssl("X509_new");
  check(X509_set_version(cert.get(), 2), "version");
  BnPtr serial(BN_new());
  check(BN_rand(serial.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "serial");
  if (!BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) fail_ssl("serial");
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(not_before.count())) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(not_after.count())))
    fail_ssl("validity");
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                   -1, -1, 0),
        "subject name");
  check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name),
        "issuer name");
  check(X509_set_pubkey(cert.get(), subject_key), "public key");
  return cert;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) fail_ssl(std::string("extension ") + OBJ_nid2sn(nid));
  const int ok = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  check(ok, "add extension");
}

void add_alt_names(X509* cert, const CertRequest& request) {
  if (request.dns_names.empty() && request.ip_addresses.empty()) return;
  NamesPtr names(GENERAL_NAMES_new());
  for (const std::string& dns : request.dns_names) {
    GENERAL_NAME* gn = GENERAL_NAME_new();
    ASN1_IA5STRING* text = ASN1_IA5STRING_new();
    if (!gn || !text || !ASN1_STRING_set(text, dns.data(), static_cast<int>(dns.size())))
      fail_ssl("DNS name");
    GENERAL_NAME_set0_value(gn, GEN_DNS, text);
    sk_GENERAL_NAME_push(names.get(), gn);
  }
  for (const std::string& ip : request.ip_addresses) {
    ASN1_OCTET_STRING* bytes = a2i_IPADDRESS(ip.c_str());
    GENERAL_NAME* gn = GENERAL_NAME_new();
    if (!bytes || !gn) fail_ssl("IP address " + ip);
    GENERAL_NAME_set0_value(gn, GEN_IPADD, bytes);
    sk_GENERAL_NAME_push(names.get(), gn);
  }
  check(X509_add1_ext_i2d(cert, NID_subject_alt_name, names.get(), 0, 0), "subjectAltName");
}

std::string to_pem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert), "certificate PEM");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string to_pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr),
        "key PEM");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

void write_file(const std::filesystem::path& path, const std::string& text,
                bool owner_only = false) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) detail::fail("test CA: cannot write " + path.string());
  }
  if (owner_only) {
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write);
  }
}

}  // namespace

struct TestCa::Keys {
  KeyPtr key;
  CertPtr cert;
};

TestCa::TestCa(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), keys_(std::make_unique<Keys>()) {
  keys_->key = make_key();
  keys_->cert = make_cert("Quorvane Test CA " + name, nullptr, keys_->key.get(),
                          std::chrono::hours(-24), std::chrono::hours(24 * 30));
  X509* cert = keys_->cert.get();
  add_ext(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
  add_ext(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  add_ext(cert, cert, NID_subject_key_identifier, "hash");
  if (!X509_sign(cert, keys_->key.get(), EVP_sha256())) fail_ssl("CA signature");
  cert_pem_ = to_pem(cert);
  cert_file_ = folder_ / (name + ".pem");
  write_file(cert_file_, cert_pem_);
  write_file(folder_ / (name + ".key"), to_pem(keys_->key.get()), true);
}

TestCa::~TestCa() = default;

IssuedCert TestCa::issue(const CertRequest& request, const std::string& stem) const {
  KeyPtr key = make_key();
  CertPtr cert = make_cert(request.common_name, keys_->cert.get(), key.get(), request.not_before,
                           request.not_after);
  X509* ca = keys_->cert.get();
  add_ext(cert.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
  add_ext(cert.get(), ca, NID_key_usage, "critical,digitalSignature");
  add_ext(cert.get(), ca, NID_ext_key_usage, "serverAuth");
  add_ext(cert.get(), ca, NID_subject_key_identifier, "hash");
  add_ext(cert.get(), ca, NID_authority_key_identifier, "keyid:always");
  add_alt_names(cert.get(), request);
  if (!X509_sign(cert.get(), keys_->key.get(), EVP_sha256())) fail_ssl("certificate signature");

  IssuedCert issued;
  issued.cert_pem = to_pem(cert.get()) + cert_pem_;
  issued.key_pem = to_pem(key.get());
  issued.cert_file = folder_ / (stem + ".pem");
  issued.key_file = folder_ / (stem + ".key");
  write_file(issued.cert_file, issued.cert_pem);
  write_file(issued.key_file, issued.key_pem, true);
  return issued;
}

}  // namespace qv::testing
