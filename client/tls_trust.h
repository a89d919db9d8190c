// What the client tells about a secure link after an attempt: why a certificate was refused
// (with the certificate's fingerprint), that a certificate was taken unchecked, the offer to
// trust a refused certificate for this profile, and the warning of a certificate that is not the
// one pinned for it. A handshake or login that failed otherwise is told with its attempt
// (client/attempt_reason.h).
//
// A pinned certificate that changed is never asked about by itself: a box that comes up while
// the user types takes their keys, and one Return would trust whoever answers now. The change
// waits instead, told in ".status" with a soft key of its own (ConnectionBar::ChangedCertificate),
// until the user opens the warning; meanwhile every attempt fails on it again.
#pragma once

// Window thread, after an attempt of a flow ended (failed or not). Adds the lines to ".status";
// after a refused certificate also queues the question, asked once the caller has shown the
// failure, whose Yes stores the certificate's fingerprint in the profile and connects; a changed pinned
// certificate waits for tls_review_changed_certificate instead. Nothing for a plain link.
void tls_tell_outcome(bool failed);

// Helper thread of a flow, after a failed attempt: whether the server showed another certificate
// than the pinned one. Trying again cannot help until the user has decided.
bool tls_certificate_changed();

// Window thread: whether a changed certificate waits for the user's word.
bool tls_changed_certificate_waits();

// Window thread: the warning of the changed certificate that waits, Enter saying No. Yes stores
// the new fingerprint and connects; No keeps the pinned one and the client offline. Either way
// nothing waits afterwards. Nothing when nothing waits.
void tls_review_changed_certificate();

// Window thread, at the shutdown: nothing waits any more.
void tls_forget_changed_certificate();

// Stores fingerprint as the profile's tls_fingerprint, keeping the rest of the file. 0 or -1.
int tls_trust_fingerprint(const char16_t* profile_file, const char* fingerprint);
