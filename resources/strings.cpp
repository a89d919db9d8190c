// The string table.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

struct StringEntry {
  int id;
  const char* text;
};

constexpr std::array kStrings{
    StringEntry{IDS_APP_NAME, "Tarnwick"}, StringEntry{IDS_CLASS_NAME, "tarnwick"},
    StringEntry{IDS_DISCONNECT, "Disconnect"}, StringEntry{IDS_OPTIONS, "Options"},
    StringEntry{IDS_OK, "OK"},             StringEntry{IDS_CANCEL, "Cancel"},
    StringEntry{IDS_CONNECT, "Connect"},   StringEntry{IDS_NEW, "New"},
    StringEntry{IDS_REMOVE, "Remove"},     StringEntry{IDS_EXIT, "Exit"},
    StringEntry{IDS_LAUNCH, "Launch"},     StringEntry{IDS_EDIT, "Edit"},
    StringEntry{IDS_CERTIFICATE, "Certificate"},
    StringEntry{IDS_VALUE_LINE_BREAK, "%1 cannot hold a line break."},
    StringEntry{IDS_VALUE_CONTROL_CHARACTER, "%1 cannot hold control characters."},
    StringEntry{IDS_VALUE_SEMICOLON, "%1 cannot hold a semicolon (;)."},
    StringEntry{IDS_VALUE_UNPAIRED_SURROGATE, "%1 holds a character that cannot be stored."},
    StringEntry{IDS_VALUE_EDGE_BLANK, "%1 cannot begin or end with a blank."},
    StringEntry{IDS_VALUE_TOO_LONG, "%1 is too long: it takes %2 bytes, at most %3 fit."},
    StringEntry{IDS_PROFILE_NOT_SAVED, "The profile could not be saved: %1 cannot be written."},
    StringEntry{IDS_PROFILE_NOT_REMOVED, "The profile could not be removed: %1 cannot be moved to the trash."},
    StringEntry{IDS_UNTRUSTED_CAPTION, "Untrusted certificate"},
    StringEntry{IDS_TRUST_QUESTION, "The server's certificate was refused.\n\nSHA-256 fingerprint:\n%1\n\n"
                                    "Trust this certificate for this profile?"},
    StringEntry{IDS_TLS_UNCHECKED, "TLS: %1; SHA-256 fingerprint %2"},
    StringEntry{IDS_TLS_REFUSED, "TLS: certificate refused: %1; SHA-256 fingerprint %2"},
    StringEntry{IDS_TLS_FAILED, "TLS: handshake failed: %1"},
    StringEntry{IDS_LOGIN_FAILED, "Login failed: %1"},
    StringEntry{IDS_TLS_CHANGED, "TLS: the server's certificate has CHANGED: it is not the one trusted for this "
                                 "profile (trusted %1, shown now %2). Nothing was sent. The Certificate key "
                                 "below shows the warning and lets you decide."},
    StringEntry{IDS_CHANGED_CAPTION, "Certificate CHANGED"},
    StringEntry{IDS_CHANGED_WARNING, "WARNING: the server's certificate has CHANGED.\n\n"
                                     "Trusted for this profile:\n%1\n\nShown by the server now:\n%2\n\n"
                                     "Someone may be listening in on the connection. Trust the new certificate "
                                     "only if the server's operators announced the change.\n\n"
                                     "Trust the new certificate and connect?"},
    StringEntry{IDS_TLS_KEPT, "TLS: the trusted certificate was kept; not connected."},
    StringEntry{IDS_TOO_MANY_WINDOWS_ONE,
                "Too many windows (at most %1): %2 join or message not shown"},
    StringEntry{IDS_TOO_MANY_WINDOWS,
                "Too many windows (at most %1): %2 joins and messages not shown"},
    StringEntry{IDS_ALERT_IN_CHANNEL, "%1 in %2"},
    StringEntry{IDS_ALERT_PRIVATE, "%1 (private)"},
};

}  // namespace

const char* resource_string(int id) {
  const auto* found = find_by_id(kStrings, id);
  return found ? found->text : nullptr;
}
