/*
 * Fills a fresh temporary folder with PEM files by running openssl through the shell. The
 * constructor makes the folder and then the authority "ca", because signing by that authority
 * reads its certificate and key back from the folder. The public makers only choose a signer and
 * hand over to one signing routine, which writes the key, the certificate and a file joining both.
 * All state lies in the folder, so using a label again overwrites the files made under it before.
 */
#include "test_certificates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick::test {

namespace {

// -nodes leaves the private keys unencrypted, so openssl does not stop to ask for a pass phrase.
constexpr const char *kKeyOptions = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// A shell that cannot find openssl also returns non-zero, so a missing tool throws like a failed
// one. The exception names the command without the redirection, ready to be repeated by hand with
// its output visible.
void run(const std::string &command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) throw std::runtime_error("test certificates: failed: " + command);
}

// A file that cannot be opened reads as empty text.
std::string read_all(const std::string &path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first line a command prints, without its line end; empty when it prints nothing.
std::string first_output_line(const std::string &command) {
  FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[512] = {};
  // One read takes at most 511 characters, enough for a fingerprint or a hash.
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

TestCertificates::TestCertificates() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-certs-XXXXXX").string();
  // mkdtemp writes the real name over the XXXXXX, so pattern is the folder's path from here on.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("test certificates: mkdtemp failed");
  // ngircd drops to the user nobody before it reads its certificate.
  ::chmod(pattern.c_str(), 0755);
  folder_ = pattern;
  make_authority("ca");
}

TestCertificates::~TestCertificates() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TestCertificates::make_authority(const std::string &label) const {
  run("openssl req -x509 " + std::string(kKeyOptions) + " -keyout " + folder_ + "/" + label + ".key -out " +
      folder_ + "/" + label + ".pem -days 30 -subj '/CN=Tarnwick Test CA'");
}

// An empty ca makes the certificate sign itself; otherwise ca is the label of an authority already
// in the folder.
CertificateFiles TestCertificates::sign(const std::string &label, const std::string &subject_alt_name,
                                        const std::string &ca, bool expired) const {
  const std::string base = folder_ + "/" + label;
  CertificateFiles files{base + ".pem", base + ".key", base + "-combined.pem"};
  {
    // The block closes the stream, which puts the text on disk before openssl reads it.
    std::ofstream extensions(base + ".ext");
    extensions << "subjectAltName=" << subject_alt_name << "\n";
  }
  const std::string days = expired ? "-1" : "30";
  if (ca.empty()) {
    run("openssl req -x509 " + std::string(kKeyOptions) + " -keyout " + files.key + " -out " + files.certificate +
        " -days " + days + " -subj '/CN=" + label + "' -addext '" + "subjectAltName=" + subject_alt_name + "'");
  } else {
    run("openssl req " + std::string(kKeyOptions) + " -keyout " + files.key + " -out " + base + ".csr -subj '/CN=" +
        label + "'");
    // The name comes from the .ext file here, since signing a request does not carry the request's
    // extensions over by default.
    run("openssl x509 -req -in " + base + ".csr -CA " + folder_ + "/" + ca + ".pem -CAkey " + folder_ + "/" + ca +
        ".key -CAcreateserial -out " + files.certificate + " -days " + days + " -extfile " + base + ".ext");
  }
  {
    std::ofstream combined(files.combined);
    combined << read_all(files.certificate) << read_all(files.key);
  }
  for (const std::string &path : {files.certificate, files.key, files.combined}) ::chmod(path.c_str(), 0644);
  return files;
}

CertificateFiles TestCertificates::make(const std::string &label, const std::string &subject_alt_name, Signer signer,
                                        bool expired) const {
  return sign(label, subject_alt_name, signer == Signer::authority ? "ca" : "", expired);
}

CertificateFiles TestCertificates::make_by_stranger(const std::string &label,
                                                    const std::string &subject_alt_name) const {
  // Same subject as "ca" but another key, so a client finds a matching issuer name and then a
  // signature that does not verify.
  make_authority("stranger-ca");
  return sign(label, subject_alt_name, "stranger-ca", false);
}

std::string TestCertificates::fingerprint(const std::string &certificate) {
  const std::string text = first_output_line("openssl x509 -noout -fingerprint -sha256 -in " + certificate);
  // "sha256 Fingerprint=AB:CD" gives "AB:CD"; output without '=' gives an empty string, not an
  // exception.
  const std::size_t equals = text.find('=');
  return equals == std::string::npos ? std::string() : text.substr(equals + 1);
}

std::string TestCertificates::hashed_name(const std::string &certificate) {
  const std::string hash = first_output_line("openssl x509 -noout -hash -in " + certificate);
  // The number tells apart certificates whose subjects hash alike, and .0 is the first. Both
  // authorities made here share a subject, so they get the same name.
  return hash.empty() ? hash : hash + ".0";
}

}  // namespace tarnwick::test
