// The server's end of a TLS link for the flood: OpenSSL on a non-blocking socket, one lock around
// every call so the reader and the sender can share it, the waits for the socket outside it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tarnwick::flood {

struct ServerCertificate;

struct TlsEnd;
struct TlsEndDeleter {
  void operator()(TlsEnd *end) const;
};

// Runs the server handshake on the accepted socket fd; nullptr when it fails.
std::unique_ptr<TlsEnd, TlsEndDeleter> tls_accept(int fd, const ServerCertificate &certificate);
// Sends all bytes; false when the link ended.
bool tls_send_all(TlsEnd &end, const char *data, std::size_t size);
// One receive: the count, 0 when the link ended.
long tls_receive(TlsEnd &end, char *data, std::size_t size);

// Its SHA-256 fingerprint as the openssl command line prints it; empty when that fails.
std::string certificate_fingerprint(const ServerCertificate &certificate);

// A self-signed certificate for 127.0.0.1 made with the openssl command line in folder.
ServerCertificate make_server_certificate(const std::string &folder);

}  // namespace tarnwick::flood
