// OpenSSL, loaded at the first TLS link instead of with the program. Mapping libssl and libcrypto
// and applying their relocations costs about 1.6 MiB of resident memory, which a client that only
// ever speaks plain IRC would carry for nothing.
#ifndef TARNWICK_NET_TLS_LIBRARY_H
#define TARNWICK_NET_TLS_LIBRARY_H

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tarnwick::net {

// The OpenSSL functions the TLS links use, under their own names. The macros of the OpenSSL
// headers that stand for SSL_ctrl and SSL_CTX_ctrl calls are made through those two members.
struct TlsLibrary {
  decltype(&::TLS_client_method) TLS_client_method;
  decltype(&::SSL_CTX_new) SSL_CTX_new;
  decltype(&::SSL_CTX_free) SSL_CTX_free;
  decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl;
  decltype(&::SSL_CTX_set_options) SSL_CTX_set_options;
  decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify;
  decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store;
  decltype(&::SSL_CTX_set_cert_verify_callback) SSL_CTX_set_cert_verify_callback;
  decltype(&::SSL_CTX_use_certificate_chain_file) SSL_CTX_use_certificate_chain_file;
  decltype(&::SSL_CTX_use_PrivateKey_file) SSL_CTX_use_PrivateKey_file;
  decltype(&::SSL_CTX_check_private_key) SSL_CTX_check_private_key;
  decltype(&::SSL_new) SSL_new;
  decltype(&::SSL_free) SSL_free;
  decltype(&::SSL_ctrl) SSL_ctrl;
  decltype(&::SSL_set_fd) SSL_set_fd;
  decltype(&::SSL_set1_host) SSL_set1_host;
  decltype(&::SSL_get0_param) SSL_get0_param;
  decltype(&::SSL_connect) SSL_connect;
  decltype(&::SSL_read) SSL_read;
  decltype(&::SSL_write) SSL_write;
  decltype(&::SSL_get_error) SSL_get_error;
  decltype(&::X509_digest) X509_digest;
  decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string;
  decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc;
  decltype(&::X509_VERIFY_PARAM_set1) X509_VERIFY_PARAM_set1;
  decltype(&::X509_STORE_add_lookup) X509_STORE_add_lookup;
  decltype(&::X509_LOOKUP_hash_dir) X509_LOOKUP_hash_dir;
  decltype(&::X509_LOOKUP_file) X509_LOOKUP_file;
  decltype(&::X509_LOOKUP_ctrl) X509_LOOKUP_ctrl;
  decltype(&::X509_STORE_CTX_new) X509_STORE_CTX_new;
  decltype(&::X509_STORE_CTX_free) X509_STORE_CTX_free;
  decltype(&::X509_STORE_CTX_init) X509_STORE_CTX_init;
  decltype(&::X509_STORE_CTX_get0_store) X509_STORE_CTX_get0_store;
  decltype(&::X509_STORE_CTX_get0_cert) X509_STORE_CTX_get0_cert;
  decltype(&::X509_STORE_CTX_get0_untrusted) X509_STORE_CTX_get0_untrusted;
  decltype(&::X509_STORE_CTX_get0_param) X509_STORE_CTX_get0_param;
  decltype(&::X509_STORE_CTX_get_error) X509_STORE_CTX_get_error;
  decltype(&::X509_STORE_CTX_set_error) X509_STORE_CTX_set_error;
  decltype(&::X509_verify_cert) X509_verify_cert;
  decltype(&::EVP_sha256) EVP_sha256;
  decltype(&::ERR_clear_error) ERR_clear_error;
  decltype(&::ERR_peek_last_error) ERR_peek_last_error;
  decltype(&::ERR_reason_error_string) ERR_reason_error_string;
};

// Loads the library on the first call (from any thread; later calls wait for the first) and
// returns its functions, which stay loaded until the process ends; nullptr when the library or
// one of the functions cannot be found, then and at every later call.
const TlsLibrary *tls_library();

}  // namespace tarnwick::net

#endif
