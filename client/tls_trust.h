// What the client tells about a secure link after an attempt: why a handshake failed or a
// certificate was refused (with the certificate's fingerprint), that a certificate was taken
// unchecked, why a SASL login failed, and the offer to trust a refused certificate for this
// profile.
#pragma once

// Window thread, after an attempt of a flow ended (failed or not). Adds the lines to ".status";
// after a refused certificate also queues the question, asked once the caller has shown the
// failure, whose Yes stores the certificate's fingerprint in the profile. Nothing for a plain link.
void tls_tell_outcome(bool failed);

// Stores fingerprint as the profile's tls_fingerprint, keeping the rest of the file. 0 or -1.
int tls_trust_fingerprint(const char16_t* profile_file, const char* fingerprint);
