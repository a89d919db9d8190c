// The string table.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

// Holds the texts the program shows as one constant table of id and text, and hands them out by
// id. A caller passes an id to resource_string, which has find_by_id walk kStrings from the top
// and returns the text of the first row whose id matches, or null when none does. Nothing is
// written after compilation, so there is no set-up call, no order of calls to keep and no lock to
// take. Many texts are patterns: they leave here with %1, %2 and so on still in them, and filling
// those in is the caller's work.
struct StringEntry {
  // The search key. find_by_id reads row.id, so the field has to keep this name and stay
  // comparable with an int. Rows may stand in any order because the search doesn't rely on
  // sorting, but ids have to be unique: a second row with an id already used would still compile,
  // and its text would never be returned, since the search stops at the first match. The ids are
  // also what a MenuBarButton carries in string_id, so a row taken out can leave a soft key
  // without its text.
  int id;
  // Points at a string literal, which lives as long as the process, so the pointer can be handed
  // out without a copy and nobody frees it. Non-ASCII characters are written as escapes. A \x
  // escape takes in every hex digit that follows it: in IDS_DAY_LINE the blank before %1 ends the
  // last one, whereas a letter from a to f or a digit there would be swallowed into it. Where such
  // a character has to follow directly, close the literal and open a new one beside it.
  const char* text;
};

// The array takes its element type and its length from the initialisers, so a new row needs no
// count changed, but each row has to be spelled StringEntry{...} for that deduction to work. Place
// numbers belong to the single text, not to a family: IDS_FAILED_LOOKUP has the host as %1,
// IDS_FAILED_LOOKUP_TIME has the seconds there and the host as %2. IDS_NAMES_REPLY takes a count
// as %2, IDS_NAMES_REPLY_ONE the names. Texts also nest: 4 put into IDS_LIST_COUNT gives "4
// channels", and 1 and that put into IDS_LIST_FILTERED give "1 of 4 channels", which the channel
// list test compares literally.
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
    StringEntry{IDS_FAILED_REFUSED, "connection refused by %1"},
    StringEntry{IDS_FAILED_NO_HOST, "no such host %1"},
    StringEntry{IDS_FAILED_LOOKUP, "could not look up %1: %2"},
    StringEntry{IDS_FAILED_LOOKUP_TIME, "timed out after %1 s looking up %2"},
    StringEntry{IDS_FAILED_CONNECT, "could not connect to %1: %2"},
    StringEntry{IDS_FAILED_CONNECT_TIME, "timed out after %1 s connecting to %2"},
    StringEntry{IDS_FAILED_WELCOME_TIME, "timed out after %1 s waiting for the server's welcome"},
    StringEntry{IDS_FAILED_CLOSED, "the server closed the connection before its welcome"},
    StringEntry{IDS_FAILED_PLAIN_TEXT, "TLS port? the server answered in plain text"},
    StringEntry{IDS_FAILED_SETUP, "the connection could not be set up on this machine"},
    StringEntry{IDS_FAILED_AFTER_WELCOME, "the connection was lost right after the server's welcome"},
    StringEntry{IDS_ATTEMPT_OF, "%1 (attempt %2 of %3)"},
    StringEntry{IDS_STS_UPGRADE, "The server asks for a secure connection: reconnecting with TLS to port %1"},
    StringEntry{IDS_STS_KEPT_POLICY, "The server asked for secure connections only: connecting with TLS to port %1"},
    StringEntry{IDS_LINK_NOT_OPENED, "Could not open %1: %2"},
    StringEntry{IDS_NO_BROWSER, "no web browser is set up"},
    StringEntry{IDS_BROWSER_NOT_STARTED, "%1 could not be started: %2"},
    StringEntry{IDS_BROWSER_FAILED, "%1 gave up (exit status %2)"},
    StringEntry{IDS_NOT_OPENED_BY_DESKTOP, "the desktop found no program for it"},
    StringEntry{IDS_TOO_MANY_WINDOWS_ONE,
                "Too many windows (at most %1): %2 join or message not shown"},
    StringEntry{IDS_TOO_MANY_WINDOWS,
                "Too many windows (at most %1): %2 joins and messages not shown"},
    StringEntry{IDS_NEW_LINE_BELOW, "%1 new line below"},
    StringEntry{IDS_NEW_LINES_BELOW, "%1 new lines below"},
    StringEntry{IDS_CTCP_ASKED, "%1 asked for %2 (not answered)"},
    StringEntry{IDS_JOINED_WITH_ACCOUNT, "%1 (account %2) joined"},
    StringEntry{IDS_INVITED_OTHER, "%1 invited %2 to %3"},
    StringEntry{IDS_TO_RANKS_SAID, "%1 (to %2): %3"},
    StringEntry{IDS_TO_RANKS_ACTION, "%1 (to %2) %3"},
    StringEntry{IDS_SERVER_CLOSING, "The server closes the connection: %1"},
    StringEntry{IDS_WHOIS_USER, "%1 is %1!%2@%3 (%4)"},
    StringEntry{IDS_WHOIS_CHANNELS, "%1 is on %2"},
    StringEntry{IDS_WHOIS_SERVER, "%1 is connected to %2 (%3)"},
    StringEntry{IDS_WHOIS_ACCOUNT, "%1 is logged in as %2"},
    StringEntry{IDS_WHOIS_SECURE, "%1 uses a secure connection"},
    StringEntry{IDS_WHOIS_IDLE, "%1 has been idle %2"},
    StringEntry{IDS_WHOIS_IDLE_SIGNON, "%1 has been idle %2, signed on %3"},
    StringEntry{IDS_WHOIS_AWAY, "%1 is away: %2"},
    StringEntry{IDS_WHOIS_OTHER, "%1: %2"},
    StringEntry{IDS_SECONDS, "%1 s"},
    StringEntry{IDS_MINUTES_SECONDS, "%1 min %2 s"},
    StringEntry{IDS_HOURS_MINUTES, "%1 h %2 min"},
    StringEntry{IDS_FOLD_JOINED, "%1 joined"},
    StringEntry{IDS_FOLD_PARTED, "%1 parted"},
    StringEntry{IDS_FOLD_QUIT, "%1 quit"},
    StringEntry{IDS_FOLD_JOINED_AND_LEFT, "%1 joined and left"},
    StringEntry{IDS_FOLD_LEFT_AND_CAME_BACK, "%1 left and came back"},
    StringEntry{IDS_FOLD_NETSPLIT, "Netsplit %1 \u2194 %2: %3 quit"},
    StringEntry{IDS_FOLD_TWO_NAMES, "%1 and %2"},
    StringEntry{IDS_FOLD_THREE_NAMES, "%1, %2 and %3"},
    StringEntry{IDS_FOLD_MORE_NAMES, "%1, %2 and %3 more"},
    StringEntry{IDS_FOLD_CLAUSE_SEPARATOR, "; "},
    StringEntry{IDS_BATCH_NETSPLIT, "netsplit %1 \u2194 %2: %3 quit"},
    StringEntry{IDS_BATCH_NETJOIN, "netjoin %1 \u2194 %2: %3 back"},
    StringEntry{IDS_DAY_LINE, "\xE2\x80\x94 %1 %2 %3 %4 \xE2\x80\x94"},
    StringEntry{IDS_DAY_NAMES, "Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday"},
    StringEntry{IDS_MONTH_NAMES,
                "January,February,March,April,May,June,July,August,September,October,November,"
                "December"},
    StringEntry{IDS_STAMPS_LOCAL, "Local"},
    StringEntry{IDS_STAMPS_UTC, "UTC"},
    StringEntry{IDS_ALERT_IN_CHANNEL, "%1 in %2"},
    StringEntry{IDS_ALERT_PRIVATE, "%1 (private)"},
    StringEntry{IDS_PROFILE_NAME_LABEL, "Profile name:"},
    StringEntry{IDS_TOPIC_LABEL, "Topic:"},
    StringEntry{IDS_NICK_LABEL, "Nick:"},
    StringEntry{IDS_CHANNEL_LABEL, "Channel:"},
    StringEntry{IDS_KICK_REASON_LABEL, "Reason:"},
    StringEntry{IDS_KICK_CAPTION, "Kick"},
    StringEntry{IDS_HELP_CAPTION, "Help"},
    StringEntry{IDS_NAMES_REPLY, "%1: %2 members: %3"},
    StringEntry{IDS_NAMES_REPLY_ONE, "%1: 1 member: %2"},
    StringEntry{IDS_NAMES_REPLY_NONE, "%1: no members shown"},
    StringEntry{IDS_PING_REPLY, "%1: ping reply in %2 s"},
    StringEntry{IDS_IGNORE_ADDED, "Ignoring %1"},
    StringEntry{IDS_IGNORE_REMOVED, "No longer ignoring %1"},
    StringEntry{IDS_IGNORE_NOT_THERE, "%1 is not ignored"},
    StringEntry{IDS_ECHO_NOT_DELIVERED, "not delivered: %1"},
    StringEntry{IDS_IGNORE_ALREADY, "%1 is ignored already"},
    StringEntry{IDS_IGNORE_LIST, "Ignored: %1"},
    StringEntry{IDS_IGNORE_NONE, "Nobody is ignored"},
    StringEntry{IDS_IGNORE_NOT_SAVED, "Not kept for the next start: %1 cannot be written"},
    StringEntry{IDS_IGNORE_TOO_LONG, "The ignore list is full"},
    StringEntry{IDS_IGNORE_HELP,
                "/ignore hides the messages, notices, actions, CTCP requests and invites of a "
                "nick or a nick!user@host mask (* and ? as wildcards, letters compared as the "
                "server compares nicks); their joins, parts, quits and nick changes still show. "
                "The masks are kept in the profile: [client] ignore=mask mask (separated by "
                "blanks)."},
    StringEntry{IDS_LIST_CAPTION, "Channel List"},
    StringEntry{IDS_LIST_COLUMN_CHANNEL, "Channel"},
    StringEntry{IDS_LIST_COLUMN_USERS, "Users"},
    StringEntry{IDS_LIST_COLUMN_TOPIC, "Topic"},
    StringEntry{IDS_LIST_COUNT_ONE, "1 channel"},
    StringEntry{IDS_LIST_COUNT, "%1 channels"},
    StringEntry{IDS_LIST_FILTERED, "%1 of %2"},
    StringEntry{IDS_LIST_ASKING, "Asking the server for its channels..."},
    StringEntry{IDS_LIST_ARRIVING, "%1, more arriving"},
    StringEntry{IDS_LIST_NOT_KEPT, "%1; %2 more not kept"},
    StringEntry{IDS_LIST_REFUSED, "The server did not list its channels: %1"},
    StringEntry{IDS_LIST_CUT_SHORT, "The server cut the list short: %1"},
    StringEntry{IDS_LIST_UNFINISHED, "The connection ended before the list did."},
    StringEntry{IDS_USAGE_TEXT,
                "Usage: tarnwick [PROFILE.ini]\n"
                "       tarnwick --search PROFILE.ini WORDS...\n"
                "       tarnwick --help | --version\n\n"
                "Without an argument the profile manager starts; with a profile's file, the chat "
                "client of that profile.\n"
                "--search prints the logged lines of the profile that hold every word (case "
                "ignored), newest first, as \"time conversation <nick> text\", and exits with 0 "
                "when a line matched, 1 when none did. from:NICK, in:CONVERSATION, "
                "before:YYYY-MM-DD and after:YYYY-MM-DD narrow the search.\n"},
    StringEntry{IDS_UNKNOWN_OPTION, "tarnwick: unknown option %1"},
    StringEntry{IDS_SEARCH_LOGS_CAPTION, "Search Logs"},
    StringEntry{IDS_SEARCH_LOGS_HINT, "words  from:nick  in:#channel  before:/after:YYYY-MM-DD"},
    StringEntry{IDS_SEARCH_NEEDS_WORDS, "tarnwick: --search needs a profile and something to find"},
    StringEntry{IDS_LOGGING_FAILED, "Logging stopped: %1"},
    StringEntry{IDS_LOGGING_RESUMED, "Logging works again"},
    // "%1" is the list of slash commands, one a line.
    StringEntry{IDS_HELP_TEXT,
    "The left soft key connects or disconnects. The right soft key opens the options: "
    "About, Help, Exit, Preferences and, while connected, Set Topic, Get Topic, Open Private "
    "and Join Channel.\n\n"
    "The \"x\" beside the tabs closes the selected tab: a channel is left, a private "
    "conversation closed; on \".status\" it asks whether to reconnect or disconnect. "
    "Right-click a tab, or tap and hold it, for its menu: Close, Clear and Copy Name (the "
    "name to the clipboard); on \".status\" Disconnect and Clear.\n\n"
    "A line typed into the input line goes to the selected tab: as a message to its channel or "
    "partner, or, in \".status\", as a raw IRC line (for example JOIN #channel). A line "
    "beginning with \"/\" is a command:\n%1\n\n"
    "/list opens the Channel List: tap a column's header to sort by it, type into Filter to "
    "narrow the rows by channel or topic, double-tap a row (or press Return) to join.\n\n"
    "Keys:\n"
    "Enter: send the line\n"
    "Up / Down: the lines sent before in this tab, and back to the draft\n"
    "Tab / Shift+Tab: complete nicks, #channels and /commands\n"
    "Page Up / Page Down: read back in the tab; Ctrl+End (or End at the end of the line): "
    "return to the newest line\n"
    "Ctrl+Page Up / Ctrl+Page Down, Ctrl+Shift+Tab / Ctrl+Tab: previous / next tab\n"
    "Alt+1 ... Alt+9: tab 1 ... 9\n"
    "Ctrl+A: select the whole input line\n"
    "Ctrl+,: Preferences\n"
    "Ctrl+Shift+F: search every log of the profile (also Options, Search Logs)\n\n"
    "Tap and hold a nick (or right-click it) for Kick, Kick-Ban, Ban and Copy Nick; Kick asks "
    "for the reason. Double-tap a nick to talk in private.\n\n"
    "A line that names you (your nick as a word of its own, or a word of the profile's "
    "highlight list) and a private message raise the alerts; the line and its tab are marked. "
    "Runs of joins, parts and quits fold into one line: tap it to see them one by one. "
    "A dimmed nick in the nick list is away, where the server tells it.\n\n"
    "Profile keys of these: [client] stamps=local or utc (the clock of the time stamps), "
    "[client] highlight=word,word (more words that name you), [miscellaneous] bubble_text=1 "
    "(the message itself in the notification), [client] logging=1 (every conversation logged, "
    "one file a month, in the folder logs beside the profiles of a portable copy, else in "
    "~/.local/share/tarnwick/logs).\n\n"
    "Profiles are INI files (name.ini) in the folder of the program file; start the program "
    "without an argument to manage them. tarnwick --search name.ini WORDS prints the profile's "
    "logged lines that hold every word, newest first (tarnwick --help tells more)."},
};

}  // namespace

// The search is linear, so its cost grows with the row's place: IDS_OK is found at the fifth row,
// while IDS_HELP_TEXT, the last one, costs a walk through the whole table. Every row has a text,
// so null means just one thing, that the id has no row. The result is the raw pattern:
// IDS_WHOIS_USER comes back as "%1 is %1!%2@%3 (%4)", with %1 in it twice, so a caller has to
// replace each occurrence; with alice, al, host and Alice it reads "alice is alice!al@host
// (Alice)".
const char* resource_string(int id) {
  // This is a pointer to the row inside kStrings, not a copy. find_by_id takes the table by const
  // reference and returns the address of the matching element, or nullptr when the search reaches
  // the end. The address stays good after the call because kStrings is at namespace scope; with a
  // table local to this function, the row would be gone on return, though the literal its text
  // points to would remain.
  const auto* found = find_by_id(kStrings, id);
  // The test has to come before found->text, since an unknown id leaves found null and reading
  // through it would be undefined. The null is passed on rather than turned into an empty text, so
  // a caller can tell a missing row from a blank one. It also means that a caller unsure of its id
  // has to check before building a std::string from the result, which must not be given a null
  // pointer.
  return found ? found->text : nullptr;
}
