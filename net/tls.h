// TLS over a connected transport record. The record keeps its layout: the TLS state of a link
// is kept beside it, keyed by the record's socket, and the text transfers (gettext_tcp_by,
// sendtext_tcp_within and their tcp.h forms) and close_tcp go through it once a handshake has
// succeeded, with the same limits and the same wake-up by a shutdown of the socket.
#ifndef TARNWICK_NET_TLS_H
#define TARNWICK_NET_TLS_H

#include <cstddef>
#include <memory>
#include <string>

#include "net/tcp.h"
#include "net/tcp_limits.h"

namespace tarnwick::net {

struct TlsSettings {
  std::string host;         // the name the certificate must carry (SNI too, unless an address)
  bool verify = true;       // false: any certificate is taken
  std::string fingerprint;  // SHA-256 of the one certificate taken, hex with or without colons
  std::string client_cert;  // PEM file with the client's certificate and key; empty for none
};

// What the handshake learnt. reason is empty after a success with a checked certificate; it
// says why otherwise, and for a certificate taken unchecked. Never holds key material.
struct TlsReport {
  bool untrusted = false;   // the certificate was refused, which ended the handshake
  bool unchecked = false;   // taken because verify was off
  bool plain_text = false;  // the server's first bytes were a text line, not a TLS record
  std::string reason;
  std::string fingerprint;  // the server certificate's SHA-256, "AB:CD:...", when one was seen
};

// Runs a TLS 1.2+ client handshake on the connected record within deadline; a readable wake_fd
// (-1 for none) ends it as the deadline does. The server's certificate is judged inside the
// handshake, so a refused server never sees the client certificate. 0 with the link switched to TLS; -1 with the
// record left connected but unusable (the caller closes it) and report saying why. Prints
// "tls handshake...done" or "tls handshake failed: <reason>".
int start_tls(network_t *net, const TlsSettings &settings, Clock::time_point deadline, int wake_fd,
              TlsReport *report);

// The TLS state of one link, kept beside its record.
struct TlsLink;

// The TLS link the socket fd carries, or nullptr for a plain one (and for -1). While no link is
// TLS this takes no lock. What it returns stays usable after end_tls until the last holder lets
// go, so a reader or sender looks its link up once per call and uses that.
std::shared_ptr<TlsLink> tls_link_of(int fd);

// One read of what the link gives, waiting until deadline (kNoDeadline: no end): the count, 0
// for a closed peer, -1 with errno set, kReceiveTimedOut.
long tls_read_by(TlsLink &link, char *data, std::size_t size, Clock::time_point deadline);
// send_all for a TLS link.
int tls_send_all(TlsLink &link, const char *data, std::size_t size, const char *fail_format, SendLimit limit);
// Forgets the link of fd (before the socket is closed); nothing for a plain socket. A thread
// still inside a read or send on it keeps what it uses until it is out.
void end_tls(int fd);

// The hex digits of a fingerprint as a user may type it, upper case and without colons: the form
// fingerprints are compared in. Empty when text holds anything but hex digits and colons.
std::string normalized_fingerprint(const std::string &text);

}  // namespace tarnwick::net

#endif
