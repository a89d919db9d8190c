#include "net/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "net/tcp_io.h"
#include "net/tls_library.h"

namespace tarnwick::net {

namespace {

// Only once tls_library() has been found loaded: every link begins in start_tls, which checks.
const TlsLibrary &api() { return *tls_library(); }

struct CtxFree {
  void operator()(SSL_CTX *ctx) const { api().SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL *ssl) const { api().SSL_free(ssl); }
};
using Ctx = std::unique_ptr<SSL_CTX, CtxFree>;
using Ssl = std::unique_ptr<SSL, SslFree>;

}  // namespace

// One TLS link. The reader and the senders share it: an SSL object is not safe for two threads
// at once, so every call into it holds lock. The socket is non-blocking, so no call holds the
// lock while waiting: the waits for the socket happen outside it.
struct TlsLink {
  int fd = -1;
  Ssl ssl;
  std::mutex lock;
};

namespace {

struct Links {
  std::mutex mutex;
  std::map<int, std::shared_ptr<TlsLink>> by_socket;
  // by_socket's size, changed under mutex and read without it: while it is 0 a plain link's
  // every receive and send passes by without the lock.
  std::atomic<std::size_t> count{0};
};

Links &links() {
  static Links *table = new Links;  // never destroyed: threads may leave a call during exit
  return *table;
}

std::string hex_fingerprint(X509 *certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (api().X509_digest(certificate, api().EVP_sha256(), digest, &length) != 1) return {};
  std::string text;
  char pair[4];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
    text += pair;
  }
  return text;
}

// The reason of the error OpenSSL queued last on this thread, without any data of the link.
std::string queued_reason(const char *fallback) {
  const unsigned long code = api().ERR_peek_last_error();
  const char *reason = code != 0 ? api().ERR_reason_error_string(code) : nullptr;
  api().ERR_clear_error();
  return reason != nullptr ? reason : fallback;
}

bool set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool is_address(const std::string &host) {
  unsigned char scratch[16];
  return ::inet_pton(AF_INET, host.c_str(), scratch) == 1 || ::inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

// What the OpenSSL headers' macros SSL_CTX_set_min_proto_version, SSL_CTX_set_mode and
// SSL_set_tlsext_host_name stand for, through the loaded library.
long set_min_version(SSL_CTX *ctx, long version) {
  return api().SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr);
}
long set_mode(SSL_CTX *ctx, long mode) {
  return api().SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, mode, nullptr);
}
long set_server_name(SSL *ssl, const std::string &host) {
  return api().SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                        const_cast<char *>(host.c_str()));
}

// The check of a chain against the store with the authorities' file added, under the settings
// the handshake gave checked; the verdict is copied into checked.
int verify_with_file_too(X509_STORE_CTX *checked) {
  X509_STORE *store = api().X509_STORE_CTX_get0_store(checked);
  X509_LOOKUP *file = api().X509_STORE_add_lookup(store, api().X509_LOOKUP_file());
  // X509_LOOKUP_load_file with the default type: SSL_CERT_FILE, else OpenSSL's own bundle.
  if (file == nullptr || api().X509_LOOKUP_ctrl(file, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr) != 1) {
    api().ERR_clear_error();
    return 0;
  }
  X509_STORE_CTX *again = api().X509_STORE_CTX_new();
  int verified = 0;
  if (again != nullptr &&
      api().X509_STORE_CTX_init(again, store, api().X509_STORE_CTX_get0_cert(checked),
                                api().X509_STORE_CTX_get0_untrusted(checked)) == 1 &&
      api().X509_VERIFY_PARAM_set1(api().X509_STORE_CTX_get0_param(again),
                                   api().X509_STORE_CTX_get0_param(checked)) == 1) {
    verified = api().X509_verify_cert(again) == 1 ? 1 : 0;
    api().X509_STORE_CTX_set_error(checked, api().X509_STORE_CTX_get_error(again));
  }
  api().X509_STORE_CTX_free(again);
  api().ERR_clear_error();
  return verified;
}

int verify_directory_then_file(X509_STORE_CTX *checked) {
  if (api().X509_verify_cert(checked) == 1) return 1;
  api().ERR_clear_error();
  return verify_with_file_too(checked);
}

// OpenSSL's default paths, the authorities' file (SSL_CERT_FILE or the system's bundle) and
// directory (SSL_CERT_DIR or the system's), with the file read only when a chain fails without
// it: parsed whole, the bundle is some 0.9 MiB of heap per context, while the directory (on
// Debian the same certificates under their hash names) is read one issuer at a time. A chain
// the directory completes is trusted by both; any other is judged with the file as before.
void trust_directory_first(SSL_CTX *ctx) {
  X509_LOOKUP *directory = api().X509_STORE_add_lookup(api().SSL_CTX_get_cert_store(ctx), api().X509_LOOKUP_hash_dir());
  // X509_LOOKUP_add_dir with the default type: SSL_CERT_DIR, else the system's directory.
  if (directory != nullptr) api().X509_LOOKUP_ctrl(directory, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  api().ERR_clear_error();
}

// What the judge of one handshake works with; it lives as long as the handshake.
struct Judgement {
  const TlsSettings &settings;
  TlsReport &report;
};

// The verdict on the server's chain, given inside the handshake: a refused certificate ends it
// before the client has shown its own (tls_cert), which would tell whoever stands in for the
// server who the user is. The fingerprint and the reason are kept for the offer to trust it.
int judge_in_handshake(X509_STORE_CTX *checked, void *argument) {
  const Judgement &judgement = *static_cast<const Judgement *>(argument);
  TlsReport &report = judgement.report;
  report.fingerprint = hex_fingerprint(api().X509_STORE_CTX_get0_cert(checked));
  const TlsSettings &settings = judgement.settings;
  if (!settings.fingerprint.empty()) {
    const std::string pinned = normalized_fingerprint(settings.fingerprint);
    if (!pinned.empty() && normalized_fingerprint(report.fingerprint) == pinned) return 1;
    report.untrusted = true;
    report.reason = "certificate does not match the trusted fingerprint";
    api().X509_STORE_CTX_set_error(checked, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  if (!settings.verify) {
    report.unchecked = true;
    return 1;
  }
  if (verify_directory_then_file(checked) == 1) return 1;
  report.untrusted = true;
  report.reason = api().X509_verify_cert_error_string(api().X509_STORE_CTX_get_error(checked));
  return 0;
}

// Past its handshake a link takes no other certificate (renegotiation is off as well): its judge
// is gone.
int refuse_after_handshake(X509_STORE_CTX *checked, void *) {
  api().X509_STORE_CTX_set_error(checked, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

Ctx client_context(const TlsSettings &settings, std::string *reason) {
  Ctx ctx(api().SSL_CTX_new(api().TLS_client_method()));
  if (ctx == nullptr || set_min_version(ctx.get(), TLS1_2_VERSION) != 1) {
    *reason = queued_reason("no TLS context");
    return nullptr;
  }
  // A server that closes without a close_notify has still closed: the reader reports the end as
  // for a plain link rather than as a protocol failure. A renegotiation would show a certificate
  // that nobody judges.
  api().SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // The verdict is judge_in_handshake's, which start_tls installs.
  api().SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // A pinned certificate or none checked needs no authorities: the system's bundle is left
  // unread. The default paths honour SSL_CERT_FILE and SSL_CERT_DIR.
  if (settings.verify && settings.fingerprint.empty()) trust_directory_first(ctx.get());
  if (settings.client_cert.empty()) return ctx;
  const char *file = settings.client_cert.c_str();
  if (api().SSL_CTX_use_certificate_chain_file(ctx.get(), file) != 1 ||
      api().SSL_CTX_use_PrivateKey_file(ctx.get(), file, SSL_FILETYPE_PEM) != 1 ||
      api().SSL_CTX_check_private_key(ctx.get()) != 1) {
    *reason = "client certificate unusable: " + queued_reason("no key");
    return nullptr;
  }
  return ctx;
}

// A write to a peer that has gone raises SIGPIPE, whose default ends the process. A plain link
// sends with MSG_NOSIGNAL; OpenSSL writes to the socket itself, so for as long as one of its calls
// runs the signal is held back for this thread, and one it raised is taken away unseen.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pending_before_ = pending();
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~PipeSignalHeld() {
    const int error = errno;  // what the call left, for its caller
    if (!pending_before_ && pending()) {
      const timespec at_once{};
      while (sigtimedwait(&pipe_, nullptr, &at_once) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  PipeSignalHeld(const PipeSignalHeld &) = delete;
  PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

 private:
  bool pending() const {
    sigset_t waiting;
    sigpending(&waiting);
    return sigismember(&waiting, SIGPIPE) == 1;
  }

  sigset_t pipe_;
  sigset_t previous_;
  bool pending_before_ = false;
};

bool name_the_host(SSL *ssl, const std::string &host) {
  if (is_address(host))
    return api().X509_VERIFY_PARAM_set1_ip_asc(api().SSL_get0_param(ssl), host.c_str()) == 1;
  return set_server_name(ssl, host) == 1 && api().SSL_set1_host(ssl, host.c_str()) == 1;
}


// A TLS record begins with its content type (20 to 23) and the major version 3; a server that
// speaks IRC on this port begins with a line of text instead (":irc.example NOTICE ...",
// "ERROR :...").
bool is_text_line(const unsigned char *bytes, long size) {
  if (size <= 0 || (bytes[0] >= 20 && bytes[0] <= 23)) return false;
  for (long i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    if ((c < 0x20 || c > 0x7E) && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Whether the server's first bytes, once some have come, are a line of text. They are only peeked
// at, so OpenSSL reads them as before. A look after OpenSSL gave up sees what follows the record
// header it took, which for a text line is more of the line.
class FirstBytes {
 public:
  explicit FirstBytes(int fd) : fd_(fd) {}
  void look() {
    if (seen_) return;
    unsigned char first[16];
    long size = -1;
    do {
      size = ::recv(fd_, first, sizeof first, MSG_PEEK | MSG_DONTWAIT);
    } while (size < 0 && errno == EINTR);
    if (size <= 0) return;
    seen_ = true;
    text_ = is_text_line(first, size);
  }
  bool text() const { return text_; }

 private:
  int fd_;
  bool seen_ = false;
  bool text_ = false;
};

// The handshake's steps until it ends; the reason it failed, or empty.
std::string handshake_steps(SSL *ssl, int fd, Clock::time_point deadline, int wake_fd, FirstBytes &first) {
  for (;;) {
    api().ERR_clear_error();
    first.look();
    const int result = [ssl] {
      const PipeSignalHeld held;
      return api().SSL_connect(ssl);
    }();
    if (result == 1) return {};
    const int error = api().SSL_get_error(ssl, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
      return error == SSL_ERROR_SSL ? queued_reason("protocol error") : "connection closed during the handshake";
    const short events = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
    switch (wait_until_ready(fd, events, deadline, wake_fd)) {
      case Readiness::ready: break;
      case Readiness::timed_out: return "handshake did not complete in time";
      case Readiness::woken: return "the attempt was ended during the handshake";
      case Readiness::failed: return "the connection failed during the handshake";
    }
  }
}

std::string handshake(SSL *ssl, int fd, Clock::time_point deadline, int wake_fd, bool *plain_text) {
  FirstBytes first(fd);
  const std::string reason = handshake_steps(ssl, fd, deadline, wake_fd, first);
  if (!reason.empty()) first.look();
  *plain_text = !reason.empty() && first.text();
  return reason;
}

void remember_link(int fd, Ssl ssl) {
  auto link = std::make_shared<TlsLink>();
  link->fd = fd;
  link->ssl = std::move(ssl);
  Links &table = links();
  std::lock_guard guard(table.mutex);
  table.by_socket[fd] = std::move(link);
  table.count.store(table.by_socket.size(), std::memory_order_release);
}

int fail_handshake(TlsReport *report, std::string reason) {
  if (report->reason.empty()) report->reason = std::move(reason);
  std::fprintf(stderr, "tls handshake failed: %s\n", report->reason.c_str());
  return -1;
}

// One call into the link under its lock, with this thread's error queue cleared first.
template <typename Call>
int locked_call(TlsLink &link, int *error, Call call) {
  std::lock_guard guard(link.lock);
  api().ERR_clear_error();
  const PipeSignalHeld held;
  errno = 0;  // SSL_ERROR_SYSCALL with errno 0 is the peer's end of stream
  const int result = call(link.ssl.get());
  *error = result > 0 ? SSL_ERROR_NONE : api().SSL_get_error(link.ssl.get(), result);
  if (*error == SSL_ERROR_SSL) api().ERR_clear_error();
  return result;
}

short wanted_events(int error) { return error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN; }

bool is_want(int error) { return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE; }

// A record may need the peer's bytes before it can go on (a renegotiation, a key update): the
// try then asks for what OpenSSL wants, not always for room.
SendTry try_send(TlsLink &link, const char *data, std::size_t size) {
  int error = 0;
  const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  const int sent = locked_call(link, &error, [&](SSL *ssl) { return api().SSL_write(ssl, data, chunk); });
  if (sent > 0) return {sent};
  if (is_want(error)) return {-1, wanted_events(error)};
  if (error == SSL_ERROR_SSL) errno = EPROTO;
  if (error == SSL_ERROR_ZERO_RETURN) errno = 0;
  // errno 0: the peer's close_notify, or its end of stream without one
  return {errno == 0 ? 0 : -1};
}

}  // namespace

std::string normalized_fingerprint(const std::string &text) {
  std::string hex;
  for (const char c : text) {
    if (c == ':') continue;
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return {};
    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return hex;
}

int start_tls(network_t *net, const TlsSettings &settings, Clock::time_point deadline, int wake_fd,
              TlsReport *report) {
  *report = TlsReport{};
  if (tls_library() == nullptr) return fail_handshake(report, "the TLS library could not be loaded");
  const int fd = record_socket(net);
  std::string reason;
  Ctx ctx = client_context(settings, &reason);
  if (ctx == nullptr) return fail_handshake(report, reason);
  Judgement judgement{settings, *report};
  api().SSL_CTX_set_cert_verify_callback(ctx.get(), judge_in_handshake, &judgement);
  Ssl ssl(api().SSL_new(ctx.get()));
  if (ssl == nullptr || !set_nonblocking(fd) || api().SSL_set_fd(ssl.get(), fd) != 1 ||
      !name_the_host(ssl.get(), settings.host))
    return fail_handshake(report, queued_reason("TLS set-up failed"));
  reason = handshake(ssl.get(), fd, deadline, wake_fd, &report->plain_text);
  api().SSL_CTX_set_cert_verify_callback(ctx.get(), refuse_after_handshake, nullptr);
  // A refused certificate's own reason stands; any other failure says what ended the handshake.
  if (!reason.empty()) {
    report->unchecked = false;
    return fail_handshake(report, report->untrusted ? std::string() : reason);
  }
  if (report->fingerprint.empty()) return fail_handshake(report, "the server showed no certificate");
  if (report->unchecked) report->reason = "certificate not verified (verification is off)";
  remember_link(fd, std::move(ssl));
  report_done("tls handshake...done\n");
  return 0;
}

std::shared_ptr<TlsLink> tls_link_of(int fd) {
  Links &table = links();
  if (fd < 0 || table.count.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard guard(table.mutex);
  const auto found = table.by_socket.find(fd);
  return found == table.by_socket.end() ? nullptr : found->second;
}

long tls_read_by(TlsLink &link, char *data, std::size_t size, Clock::time_point deadline) {
  const int want = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  for (;;) {
    int error = 0;
    const int got = locked_call(link, &error, [&](SSL *ssl) { return api().SSL_read(ssl, data, want); });
    if (got > 0) {
      note_received(link.fd, data, got);
      return got;
    }
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0)) return 0;
    if (!is_want(error)) {
      if (error == SSL_ERROR_SSL) errno = EPROTO;
      return -1;
    }
    const Readiness ready = wait_until_ready(link.fd, wanted_events(error), deadline);
    if (ready == Readiness::timed_out) return kReceiveTimedOut;
    if (ready == Readiness::failed) return -1;
  }
}

int tls_send_all(TlsLink &link, const char *data, std::size_t size, const char *fail_format, SendLimit limit) {
  return send_all_by(link.fd, data, size, fail_format, limit,
                     [&link](const char *bytes, std::size_t left) { return try_send(link, bytes, left); });
}

void end_tls(int fd) {
  if (fd < 0) return;
  Links &table = links();
  std::lock_guard guard(table.mutex);
  table.by_socket.erase(fd);
  table.count.store(table.by_socket.size(), std::memory_order_release);
}

}  // namespace tarnwick::net
