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
  // The ".status" lines of the conversation logs: why writing stopped ("%1"), and that it works
  // again.
  IDS_LOGGING_FAILED = 800,
  IDS_LOGGING_RESUMED = 801,
};

// ---- the icon and the accelerator table -----------------------------------------------------

inline constexpr int kAppIcon = 101;
inline constexpr int kAcceleratorTable = 104;  // Ctrl+,: Preferences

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
