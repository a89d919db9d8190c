/*
 * Fills one table of OpenSSL function pointers at run time, so that callers reach the library
 * through the table and not through linked symbols. The first request opens the library, then
 * looks up the functions by name one after another. The table is handed out only when every
 * look-up succeeded; otherwise the reason goes to stderr and the caller gets nullptr, which it
 * must check for.
 */
#include "net/tls_library.h"

#include <dlfcn.h>

#include <cstdio>

#include "base/shared_library.h"

namespace tarnwick::net {
namespace {

// libssl's soname of the OpenSSL 3 the build was made against; libcrypto comes with it, and a
// look-up through libssl's handle finds libcrypto's functions as well.
constexpr const char *kLibraryName = "libssl.so.3";

// Function is deduced from the table's member, so the pointer keeps the type the OpenSSL header
// declares.
template <typename Function>
bool find(void *handle, const char *name, Function &function) {
  if (platform::find_function(handle, name, function)) return true;
  std::fprintf(stderr, "tls: %s missing from %s\n", name, kLibraryName);
  return false;
}

// One spelling serves as symbol and member: TARNWICK_FIND(SSL_new) becomes find(handle, "SSL_new",
// library.SSL_new).
#define TARNWICK_FIND(name) find(handle, #name, library.name)

// The && chain stops at the first missing function, so one name is reported and the members after
// it stay null. A member added to TlsLibrary needs its entry here too, or it stays null while
// loading still succeeds.
bool find_all(void *handle, TlsLibrary &library) {
  return TARNWICK_FIND(TLS_client_method) && TARNWICK_FIND(SSL_CTX_new) && TARNWICK_FIND(SSL_CTX_free) &&
         TARNWICK_FIND(SSL_CTX_ctrl) && TARNWICK_FIND(SSL_CTX_set_options) &&
         TARNWICK_FIND(SSL_CTX_set_verify) && TARNWICK_FIND(SSL_CTX_get_cert_store) &&
         TARNWICK_FIND(SSL_CTX_set_cert_verify_callback) &&
         TARNWICK_FIND(SSL_CTX_use_certificate_chain_file) && TARNWICK_FIND(SSL_CTX_use_PrivateKey_file) &&
         TARNWICK_FIND(SSL_CTX_check_private_key) && TARNWICK_FIND(SSL_new) && TARNWICK_FIND(SSL_free) &&
         TARNWICK_FIND(SSL_ctrl) && TARNWICK_FIND(SSL_set_fd) && TARNWICK_FIND(SSL_set1_host) &&
         TARNWICK_FIND(SSL_get0_param) && TARNWICK_FIND(SSL_connect) && TARNWICK_FIND(SSL_read) &&
         TARNWICK_FIND(SSL_write) && TARNWICK_FIND(SSL_get_error) && TARNWICK_FIND(X509_digest) &&
         TARNWICK_FIND(X509_verify_cert_error_string) && TARNWICK_FIND(X509_VERIFY_PARAM_set1_ip_asc) &&
         TARNWICK_FIND(X509_VERIFY_PARAM_set1) && TARNWICK_FIND(X509_STORE_add_lookup) &&
         TARNWICK_FIND(X509_LOOKUP_hash_dir) && TARNWICK_FIND(X509_LOOKUP_file) && TARNWICK_FIND(X509_LOOKUP_ctrl) &&
         TARNWICK_FIND(X509_STORE_CTX_new) && TARNWICK_FIND(X509_STORE_CTX_free) &&
         TARNWICK_FIND(X509_STORE_CTX_init) &&
         TARNWICK_FIND(X509_STORE_CTX_get0_store) && TARNWICK_FIND(X509_STORE_CTX_get0_cert) &&
         TARNWICK_FIND(X509_STORE_CTX_get0_untrusted) && TARNWICK_FIND(X509_STORE_CTX_get0_param) &&
         TARNWICK_FIND(X509_STORE_CTX_get_error) && TARNWICK_FIND(X509_STORE_CTX_set_error) &&
         TARNWICK_FIND(X509_verify_cert) &&
         TARNWICK_FIND(EVP_sha256) && TARNWICK_FIND(ERR_clear_error) && TARNWICK_FIND(ERR_peek_last_error) &&
         TARNWICK_FIND(ERR_reason_error_string);
}

#undef TARNWICK_FIND

const TlsLibrary *load() {
  // Never closed: OpenSSL keeps per-thread state and exit handlers of its own.
  void *handle = platform::load_library(kLibraryName);
  if (handle == nullptr) {
    std::fprintf(stderr, "tls: %s\n", ::dlerror());
    return nullptr;
  }
  // Static, because the returned pointer must outlive this call.
  static TlsLibrary library;
  return find_all(handle, library) ? &library : nullptr;
}

}  // namespace

const TlsLibrary *tls_library() {
  // The initialiser runs once, and a null result is kept like any other, so a failure is not
  // retried.
  static const TlsLibrary *const loaded = load();
  return loaded;
}

}  // namespace tarnwick::net
