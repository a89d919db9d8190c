// Certificates made at test time with the openssl command line, in a temporary folder removed
// with the object: a certificate authority, and server certificates it signs or that sign
// themselves, each for a chosen name and either current or already expired.
#ifndef TARNWICK_TESTS_SUPPORT_TEST_CERTIFICATES_H
#define TARNWICK_TESTS_SUPPORT_TEST_CERTIFICATES_H

#include <string>

namespace tarnwick::test {

struct CertificateFiles {
  std::string certificate;  // PEM certificate
  std::string key;          // PEM private key
  std::string combined;     // certificate and key in one file, as a client certificate is given
};

enum class Signer { authority, itself };

class TestCertificates {
 public:
  // Throws std::runtime_error when openssl is missing or fails.
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates &) = delete;
  TestCertificates &operator=(const TestCertificates &) = delete;

  // The authority's certificate: what SSL_CERT_FILE names for the client to trust it.
  std::string authority() const { return folder_ + "/ca.pem"; }
  // A new certificate (new key) under label, for subject_alt_name ("IP:127.0.0.1",
  // "DNS:other.example"). expired: its validity ended yesterday.
  CertificateFiles make(const std::string &label, const std::string &subject_alt_name, Signer signer,
                        bool expired = false) const;
  // A second authority of the same name nobody trusts, signing a certificate for the name.
  CertificateFiles make_by_stranger(const std::string &label, const std::string &subject_alt_name) const;
  // The SHA-256 fingerprint of a certificate file as openssl prints it ("AB:CD:...").
  static std::string fingerprint(const std::string &certificate);
  // The name OpenSSL looks a certificate up by in an authorities' directory ("1a2b3c4d.0").
  static std::string hashed_name(const std::string &certificate);

  const std::string &folder() const { return folder_; }

 private:
  void make_authority(const std::string &label) const;
  CertificateFiles sign(const std::string &label, const std::string &subject_alt_name, const std::string &ca,
                        bool expired) const;

  std::string folder_;
};

}  // namespace tarnwick::test

#endif
