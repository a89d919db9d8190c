// Every numeric id of the program: its resources (strings, menus, soft-key bars, dialog
// templates, the accelerator table, the icon), the controls code looks up by id and the commands
// that buttons, soft keys and menu items send. Each id has its one name here; code and tests use
// the name. The values come from the handheld and must not change: stored files, window dumps
// and tests name some of them by number.
//
// Ids of different kinds may share a number (menu 201 and menu bar 201, the tab bar 202 and menu
// bar 202): the look-up that takes the id says which kind it is. The resources found whole (the
// icon, menus, bars, dialogs) are constants; the families of ids within them (strings, commands,
// controls) are enums.
#pragma once

// ---- strings --------------------------------------------------------------------------------

enum StringId : int {
  IDS_APP_NAME = 1,    // "Tarnwick": the display name and the first word of every title
  IDS_CLASS_NAME = 2,  // "tarnwick": the window class name
  IDS_DISCONNECT = 301,
  IDS_OPTIONS = 302,
  IDS_OK = 303,
  IDS_CANCEL = 304,
  IDS_CONNECT = 305,
  IDS_NEW = 306,
  IDS_REMOVE = 307,
  IDS_EXIT = 308,
  IDS_LAUNCH = 309,
  IDS_EDIT = 310,
  // Why a profile value cannot be saved ("%1" is the field's label, "%2" and "%3" numbers).
  IDS_VALUE_LINE_BREAK = 340,
  IDS_VALUE_CONTROL_CHARACTER = 341,
  IDS_VALUE_SEMICOLON = 342,
  IDS_VALUE_UNPAIRED_SURROGATE = 343,
  IDS_VALUE_EDGE_BLANK = 344,
  IDS_VALUE_TOO_LONG = 345,
  // A profile file that could not be saved or removed ("%1" is its file name).
  IDS_PROFILE_NOT_SAVED = 346,
  IDS_PROFILE_NOT_REMOVED = 347,
  // A refused server certificate: the caption and question ("%1" its SHA-256 fingerprint), and
  // the lines ".status" shows of a connection's security ("%1" a reason, "%2" a fingerprint).
  IDS_UNTRUSTED_CAPTION = 348,
  IDS_TRUST_QUESTION = 349,
  IDS_TLS_UNCHECKED = 350,
  IDS_TLS_REFUSED = 351,
  IDS_TLS_FAILED = 352,
  IDS_LOGIN_FAILED = 353,
  // A server certificate that is not the pinned one: the line ".status" shows and keeps until
  // the user decides ("%1" the pinned fingerprint, "%2" the one shown), the warning's caption and
  // text (the same two), and the line after the user kept the pin.
  IDS_TLS_CHANGED = 354,
  IDS_CHANGED_CAPTION = 355,
  IDS_CHANGED_WARNING = 356,
  IDS_TLS_KEPT = 357,
  IDS_CERTIFICATE = 358,  // the soft key that opens the warning of a changed certificate
  // Conversations that found no room for their window: "%1" the most windows, "%2" how many were
  // refused since the last such line (the first form for one).
  IDS_TOO_MANY_WINDOWS_ONE = 360,
  IDS_TOO_MANY_WINDOWS = 361,
  // The mark at the foot of a message view scrolled up: "%1" lines came below since (the first
  // form for one).
  IDS_NEW_LINE_BELOW = 420,
  IDS_NEW_LINES_BELOW = 421,
  // A run of joins, parts and quits folded into one line: one clause per outcome, names listed.
  IDS_FOLD_JOINED = 520,
  IDS_FOLD_PARTED = 521,
  IDS_FOLD_QUIT = 522,
  IDS_FOLD_JOINED_AND_LEFT = 523,
  IDS_FOLD_LEFT_AND_CAME_BACK = 524,
  IDS_FOLD_NETSPLIT = 525,
  IDS_FOLD_TWO_NAMES = 526,
  IDS_FOLD_THREE_NAMES = 527,
  IDS_FOLD_MORE_NAMES = 528,
  IDS_FOLD_CLAUSE_SEPARATOR = 529,
  // What the everyday commands answer in the tab where they were typed.
  IDS_NAMES_REPLY = 540,        // "%1" the channel, "%2" how many members, "%3" their names
  IDS_NAMES_REPLY_ONE = 551,    // "%1" the channel, "%2" its one member
  IDS_NAMES_REPLY_NONE = 552,   // "%1" the channel, when the server named nobody
  IDS_PING_REPLY = 541,         // "%1" who answered, "%2" the round trip in seconds
  IDS_IGNORE_ADDED = 542,       // "%1" the mask
  IDS_IGNORE_REMOVED = 543,     // "%1" the mask
  IDS_IGNORE_NOT_THERE = 544,   // "%1" the mask
  IDS_ECHO_NOT_DELIVERED = 870, // "%1" an own line the server did not echo in time
  IDS_IGNORE_ALREADY = 545,     // "%1" the mask
  IDS_IGNORE_LIST = 546,        // "%1" the masks, separated by blanks
  IDS_IGNORE_NONE = 547,
  IDS_IGNORE_NOT_SAVED = 548,   // "%1" the profile's file name
  IDS_IGNORE_HELP = 549,        // the paragraph of the help box on ignoring
  IDS_IGNORE_TOO_LONG = 550,
  // The line where the day changes in a view ("%1" the day's name, "%2" its number, "%3" the
  // month's name, "%4" the year), and the names it takes, in lists separated by ','.
  IDS_DAY_LINE = 460,
  IDS_DAY_NAMES = 461,    // from Sunday
  IDS_MONTH_NAMES = 462,  // from January
  // The items of the preferences' Time Stamps list.
  IDS_STAMPS_LOCAL = 463,
  IDS_STAMPS_UTC = 464,
  // The summary of an alert's bubble: who ("%1") and where ("%2"), or who alone for a message
  // said to the user privately.
  IDS_ALERT_IN_CHANNEL = 440,
  IDS_ALERT_PRIVATE = 441,
  // The labels over the text prompt's field.
  IDS_PROFILE_NAME_LABEL = 480,
  IDS_TOPIC_LABEL = 481,
  IDS_NICK_LABEL = 482,
  IDS_CHANNEL_LABEL = 483,
  IDS_KICK_REASON_LABEL = 484,
  IDS_KICK_CAPTION = 485,  // the title of the prompt that asks for a kick's reason
  IDS_HELP_CAPTION = 486,
  IDS_HELP_TEXT = 487,  // what Help shows ("%1" the slash commands)
  // The channel list: its title and columns, its count ("%1" a number, the second form for
  // other than one; "%1 of %2" while a filter narrows it), what it says while the list arrives or
  // when the server would not give it ("%1" the server's reason).
  IDS_LIST_CAPTION = 580,
  IDS_LIST_COLUMN_CHANNEL = 581,
  IDS_LIST_COLUMN_USERS = 582,
  IDS_LIST_COLUMN_TOPIC = 583,
  IDS_LIST_COUNT_ONE = 584,
  IDS_LIST_COUNT = 585,
  IDS_LIST_FILTERED = 586,
  IDS_LIST_ASKING = 587,
  IDS_LIST_ARRIVING = 588,
  IDS_LIST_NOT_KEPT = 589,
  IDS_LIST_REFUSED = 590,
  IDS_LIST_CUT_SHORT = 591,
  IDS_LIST_UNFINISHED = 592,
  // Why a connection attempt failed, told in ".status" before "FAILED TO CONNECT": "%1" an
  // address ("127.0.0.1:6667") or a host name, "%2" the system's own words or the host name; a
  // limit in seconds comes first where one ran out. The last form numbers an attempt of a run.
  IDS_FAILED_REFUSED = 700,
  IDS_FAILED_NO_HOST = 701,
  IDS_FAILED_LOOKUP = 702,
  IDS_FAILED_LOOKUP_TIME = 703,
  IDS_FAILED_CONNECT = 704,
  IDS_FAILED_CONNECT_TIME = 705,
  IDS_FAILED_WELCOME_TIME = 706,
  IDS_FAILED_CLOSED = 707,
  IDS_FAILED_PLAIN_TEXT = 708,
  IDS_FAILED_SETUP = 709,
  IDS_FAILED_AFTER_WELCOME = 710,
  IDS_ATTEMPT_OF = 712,
  // A server's secure-connection policy at work: "%1" the TLS port.
  IDS_STS_UPGRADE = 890,
  IDS_STS_KEPT_POLICY = 891,
  // A link that could not be opened: "%1" the link, "%2" why; then the reasons.
  IDS_LINK_NOT_OPENED = 715,
  IDS_NO_BROWSER = 716,
  IDS_BROWSER_NOT_STARTED = 717,
  IDS_BROWSER_FAILED = 718,
  IDS_NOT_OPENED_BY_DESKTOP = 719,
  // Lines of what the server says: a CTCP request ("%1" who, "%2" the request's word), a message
  // to a channel's ranks only ("%1" who, "%2" the ranks' prefix, "%3" the text; the action's form
  // without the colon), the server's last word before it closes the link ("%1").
  IDS_CTCP_ASKED = 560,
  IDS_TO_RANKS_SAID = 561,
  IDS_TO_RANKS_ACTION = 562,
  IDS_SERVER_CLOSING = 563,
  // The lines of a /whois block; "%1" is always the nick asked about.
  IDS_WHOIS_USER = 564,      // "%2" user, "%3" host, "%4" real name
  IDS_WHOIS_CHANNELS = 565,  // "%2" the channels
  IDS_WHOIS_SERVER = 566,    // "%2" the server, "%3" its description
  IDS_WHOIS_ACCOUNT = 567,   // "%2" the account
  IDS_WHOIS_SECURE = 568,
  IDS_WHOIS_IDLE = 569,         // "%2" how long
  IDS_WHOIS_IDLE_SIGNON = 570,  // "%2" how long, "%3" the date of the signon
  IDS_WHOIS_AWAY = 571,         // "%2" the away message
  IDS_WHOIS_OTHER = 572,        // "%2" what the server says
  // Lengths of time: seconds; minutes and seconds; hours and minutes.
  IDS_SECONDS = 573,
  IDS_MINUTES_SECONDS = 574,
  IDS_HOURS_MINUTES = 575,
  // The console's options and the search over the logs.
  IDS_USAGE_TEXT = 820,          // what --help prints (and a wrong command line, on stderr)
  IDS_UNKNOWN_OPTION = 821,      // "%1" the option
  IDS_SEARCH_NEEDS_WORDS = 822,  // --search without a profile or without anything to find
  IDS_SEARCH_LOGS_CAPTION = 823,  // the search screen's title
  IDS_SEARCH_LOGS_HINT = 824,     // what its empty query field says
  // The ".status" lines of the conversation logs: why writing stopped ("%1"), and that it works
  // again.
  IDS_LOGGING_FAILED = 800,
  IDS_LOGGING_RESUMED = 801,
  // A netsplit or netjoin batch told as one line: "%1" and "%2" the servers, "%3" how many.
  IDS_BATCH_NETSPLIT = 910,
  IDS_BATCH_NETJOIN = 911,
  // A member's join with the account they are logged in to ("%1" nick, "%2" account); another
  // member invited to the channel ("%1" who invited, "%2" whom, "%3" the channel).
  IDS_JOINED_WITH_ACCOUNT = 850,
  IDS_INVITED_OTHER = 851,
};

// ---- the icon and the accelerator table -----------------------------------------------------

inline constexpr int kAppIcon = 101;
inline constexpr int kAcceleratorTable = 104;  // Ctrl+,: Preferences; Ctrl+Shift+F: Search Logs

// ---- popup menus ----------------------------------------------------------------------------

inline constexpr int kOfflineMenu = 201;  // the Options key's popup while offline
inline constexpr int kOnlineMenu = 202;   // the Options key's popup while online
inline constexpr int kNickMenu = 204;     // a nick list's tap-and-hold menu
inline constexpr int kTabMenu = 230;        // a channel's or private tab's right-click menu
inline constexpr int kStatusTabMenu = 231;  // the status tab's right-click menu

// ---- soft-key menu bars ---------------------------------------------------------------------

inline constexpr int kOfflineMenuBar = 201;     // Connect, Options
inline constexpr int kOnlineMenuBar = 202;      // Disconnect, Options
inline constexpr int kOkCancelMenuBar = 203;    // the preferences dialog's OK and Cancel
inline constexpr int kManagerMenuBar = 205;     // the profile manager's New ... Launch
inline constexpr int kConnectingMenuBar = 206;  // Cancel, while a connect or reconnect runs
// Offline while a changed server certificate waits for the user's word: Certificate, Options.
inline constexpr int kChangedCertificateMenuBar = 207;

// ---- dialog templates -----------------------------------------------------------------------

inline constexpr int kAboutDialog = 401;
inline constexpr int kPromptDialog = 402;
inline constexpr int kPreferencesDialog = 403;
inline constexpr int kChannelListDialog = 240;

// ---- commands -------------------------------------------------------------------------------

// What a button, soft key, menu item or accelerator sends. A push button's command is its
// control id, as on the handheld.
enum CommandId : int {
  // Any dialog's OK and Cancel: its buttons, its title bar's OK and the OK / Cancel bar.
  CMD_OK = 1,
  CMD_CANCEL = 2,

  // The client window: its "x" and "Send" buttons, soft keys and their popups.
  CMD_CLOSE_TAB = 200,
  CMD_SEND = 201,  // also Enter in the input line
  CMD_CONNECT = 600,
  CMD_DISCONNECT = 601,
  CMD_OPTIONS = 602,  // the right soft key: opens its popup, nothing to run
  CMD_ABOUT = 603,
  CMD_HELP = 604,
  CMD_EXIT = 605,
  CMD_PREFERENCES = 606,
  CMD_SET_TOPIC = 607,
  CMD_GET_TOPIC = 608,
  CMD_OPEN_PRIVATE = 609,
  CMD_JOIN_CHANNEL = 610,
  CMD_MENU_CONNECT = 611,
  CMD_MENU_DISCONNECT = 616,
  CMD_CANCEL_CONNECT = 623,  // ends the connect or reconnect in progress
  CMD_REVIEW_CERTIFICATE = 624,  // the warning of a changed server certificate, and its answer

  // The nick menu.
  NICK_MENU_BAN = 612,
  NICK_MENU_KICK = 613,
  NICK_MENU_KICK_BAN = 614,
  NICK_MENU_COPY_NICK = 617,

  // The profile manager's soft keys.
  PROFILE_NEW = 618,
  PROFILE_REMOVE = 619,
  PROFILE_EXIT = 620,
  PROFILE_LAUNCH = 621,
  PROFILE_EDIT = 622,

  // A tab's right-click (or tap-and-hold) menu; each acts on the tab it was opened on.
  TAB_MENU_CLOSE = 740,
  TAB_MENU_CLEAR = 741,
  TAB_MENU_COPY_NAME = 742,
  TAB_MENU_DISCONNECT = 743,

  // The channel list's buttons.
  LIST_JOIN = 660,     // joins the channel of the selected row (as a double click or Return)
  LIST_REFRESH = 661,  // asks the server for the list again
  LIST_CLOSE = 662,
  // The search screen over the profile's logs (Options menu, Ctrl+Shift+F).
  CMD_SEARCH_LOGS = 710,
};

// ---- controls -------------------------------------------------------------------------------

// The client window's children that carry an id besides its buttons (whose ids are their
// commands, CMD_CLOSE_TAB and CMD_SEND), kept in their "controlId" property. Every message view
// has the one id, and so has every nick list: their notifications are told apart by the sending
// widget, never by the id.
enum ClientControlId : int {
  TAB_BAR_ID = 202,
  CHAT_VIEW_ID = 204,
  NICK_LIST_ID = 205,
};

// The text prompt (kPromptDialog), besides its OK and Cancel buttons (CMD_OK, CMD_CANCEL).
enum PromptControlId : int {
  PROMPT_INPUT_PANEL_ID = 102,
  PROMPT_TEXT_ID = 1000,
  PROMPT_LABEL_ID = 1001,  // what the field is for, set by the caller (hidden when none)
};

// The channel list (kChannelListDialog), besides its buttons (LIST_JOIN ... LIST_CLOSE).
enum ChannelListControlId : int {
  LIST_FILTER_ID = 1140,  // narrows the rows to those whose channel or topic holds its text
  LIST_VIEW_ID = 1141,
  LIST_COUNT_ID = 1142,   // how many channels, and what the server said
  LIST_INPUT_PANEL_ID = 1143,
};

// The preferences form (kPreferencesDialog).
enum PreferencesControlId : int {
  PREF_INPUT_PANEL_ID = 103,
  PREF_CALLER_KIND_ID = 999,  // hidden: who opened the form (the client or the manager)
  PREF_PROFILE_ID = 1000,     // the profile's name, shown but not edited
  PREF_HOST_ID = 1001,
  PREF_PORT_ID = 1002,
  PREF_PASS_ID = 1003,
  PREF_USER_ID = 1004,
  PREF_NAME_ID = 1005,
  PREF_NICK_ID = 1006,
  PREF_PERFORM_ID = 1007,
  PREF_CHANNELS_ID = 1008,
  PREF_JOIN_DELAY_ID = 1009,
  PREF_RECONNECT_RETRIES_ID = 1010,
  PREF_PART_ID = 1011,
  PREF_KICK_ID = 1012,
  PREF_QUIT_ID = 1013,
  PREF_BUBBLE_DURATION_ID = 1014,
  PREF_LED_NUMBER_ID = 1015,
  PREF_LED_INTERVAL_ID = 1016,
  PREF_CONNECT_ON_STARTUP_ID = 1028,
  PREF_SOUNDS_ID = 1029,
  PREF_ENCODING_ID = 1030,
  PREF_TLS_ID = 1031,
  PREF_TLS_VERIFY_ID = 1032,
  PREF_TLS_FINGERPRINT_ID = 1033,
  PREF_TLS_CERT_ID = 1034,
  PREF_SASL_ID = 1035,
  PREF_SASL_USER_ID = 1036,
  PREF_SASL_PASS_ID = 1037,
  PREF_STAMPS_ID = 730,  // the stamps' clock: Local or UTC
  PREF_LOGGING_ID = 1160,
};
