/*
 * Carries the flood server's bytes over OpenSSL while one thread reads and another writes the same
 * SSL object. Each SSL call passes through locked, which reports an error code; on WANT_READ or
 * WANT_WRITE the caller sleeps in wait_for with the lock released and then repeats the call.
 * tls_accept must succeed first, since it makes the socket non-blocking and completes the
 * handshake. The last two functions run the openssl command line to describe and create the
 * certificate.
 */
#include "flood_tls.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "flood_server.h"

namespace tarnwick::flood {

// Owns ctx and ssl but only borrows fd, which the deleter leaves open for whoever accepted it.
struct TlsEnd {
  SSL_CTX *ctx = nullptr;
  SSL *ssl = nullptr;
  int fd = -1;
  std::mutex lock;
};

// Both OpenSSL free functions accept null, so an end abandoned halfway through tls_accept is
// released here too.
void TlsEndDeleter::operator()(TlsEnd *end) const {
  SSL_free(end->ssl);
  SSL_CTX_free(end->ctx);
  delete end;
}

namespace {

// One call under the lock; the SSL_get_error code (SSL_ERROR_NONE for a result above 0).
template <typename Call>
int locked(TlsEnd &end, int *result, Call call) {
  // The guard also covers SSL_get_error, which inspects the SSL state left by this very call. The
  // error queue is cleared first because an old entry could make a plain retry look like a
  // failure.
  std::lock_guard guard(end.lock);
  ERR_clear_error();
  *result = call(end.ssl);
  return *result > 0 ? SSL_ERROR_NONE : SSL_get_error(end.ssl, *result);
}

// False means give up: the error was not a wait request, poll failed, or 60 seconds passed without
// the event. A hang-up counts as ready, and the repeated SSL call then reports it.
bool wait_for(int fd, int error) {
  if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
  pollfd watched{fd, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, 60000);
    if (ready < 0 && errno == EINTR) continue;
    return ready == 1;
  }
}

}  // namespace

std::unique_ptr<TlsEnd, TlsEndDeleter> tls_accept(int fd, const ServerCertificate &certificate) {
  std::unique_ptr<TlsEnd, TlsEndDeleter> end(new TlsEnd);
  end->fd = fd;
  end->ctx = SSL_CTX_new(TLS_server_method());
  if (end->ctx == nullptr ||
      SSL_CTX_use_certificate_chain_file(end->ctx, certificate.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(end->ctx, certificate.key.c_str(), SSL_FILETYPE_PEM) != 1)
    return nullptr;
  // Partial writes let SSL_write return after some of the chunk, so the lock is freed between
  // pieces and the reader gets a turn.
  SSL_CTX_set_mode(end->ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  end->ssl = SSL_new(end->ctx);
  // On a blocking socket SSL_read would sleep inside the lock and keep the sender out until the
  // client spoke.
  const int flags = ::fcntl(fd, F_GETFL);
  if (end->ssl == nullptr || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || SSL_set_fd(end->ssl, fd) != 1)
    return nullptr;
  for (;;) {
    int result = 0;
    const int error = locked(*end, &result, [](SSL *ssl) { return SSL_accept(ssl); });
    if (error == SSL_ERROR_NONE) return end;
    if (!wait_for(fd, error)) return nullptr;
  }
}

bool tls_send_all(TlsEnd &end, const char *data, std::size_t size) {
  while (size > 0) {
    int sent = 0;
    // SSL_write takes an int length, so a piece is capped at 1 MiB. After a wait neither data nor
    // size has changed, so the retry offers the same bytes, as OpenSSL requires.
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    const int error = locked(end, &sent, [&](SSL *ssl) { return SSL_write(ssl, data, chunk); });
    if (error == SSL_ERROR_NONE) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (!wait_for(end.fd, error)) {
      return false;
    }
  }
  return true;
}

long tls_receive(TlsEnd &end, char *data, std::size_t size) {
  for (;;) {
    int got = 0;
    const int error = locked(end, &got, [&](SSL *ssl) { return SSL_read(ssl, data, static_cast<int>(size)); });
    if (error == SSL_ERROR_NONE) return got;
    if (!wait_for(end.fd, error)) return 0;
  }
}

std::string certificate_fingerprint(const ServerCertificate &certificate) {
  const std::string command = "openssl x509 -noout -fingerprint -sha256 -in " + certificate.certificate;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = got ? line : "";
  // Keeps what follows the first '=': "label=AB:CD\n" becomes "AB:CD", and a line without '='
  // gives an empty string.
  const std::size_t equals = text.find('=');
  text = equals == std::string::npos ? std::string() : text.substr(equals + 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

ServerCertificate make_server_certificate(const std::string &folder) {
  ServerCertificate made{folder + "/flood.pem", folder + "/flood.key"};
  // With -nodes the key is written unencrypted, so tls_accept can load it without a passphrase.
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                              made.key + " -out " + made.certificate +
                              " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("flood: openssl could not make a certificate");
  return made;
}

}  // namespace tarnwick::flood
