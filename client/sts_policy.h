// The servers' secure-connection policies (IRCv3 strict transport security) in the connection
// flows: a plain link told to come back with TLS does so at once, a policy a verified TLS link
// gives is kept beside the profile (config/sts_policies.h), and a kept policy turns every later
// connect to that host into a TLS connect to its port while it holds.
#pragma once

// Window thread, once a flow has loaded the profile into the session: a plain session to a host
// with a policy that holds connects with TLS to the policy's port (verified as the profile's TLS
// settings say), told in ".status".
void sts_apply_kept_policy();

// Helper thread, after irc_connect failed: whether the server told the plain link to come back
// with TLS; the session is then set for it and ".status" says so.
bool sts_take_upgrade();

// Helper thread, after irc_connect succeeded: keeps (or, for a duration of 0, removes) the policy
// a TLS link offered, unless its certificate was taken unchecked.
void sts_keep_offered_policy();
