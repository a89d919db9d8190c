// Dialog templates kAboutDialog, kPromptDialog, kPreferencesDialog and kChannelListDialog, in
// dialog units.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

// The one place where a DialogControl is filled in; label, group, row_label and row_box all end
// here. Positions and sizes are in dialog units.
constexpr DialogControl control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                                int cy) {
  // The values follow the field order of DialogControl. All four flags start false, so a control
  // has just those its wrappers turn on.
  return DialogControl{kind, id, text, x, y, cx, cy, false, false, false, false};
}

// Takes the control by value and returns the changed copy, so wrappers can stand around control()
// or row_box() inside a constant table and can be nested without losing a flag set earlier.
constexpr DialogControl hidden(DialogControl c) {
  c.hidden = true;
  return c;
}

constexpr DialogControl disabled(DialogControl c) {
  c.disabled = true;
  return c;
}

// Set on the encoding list alone; the SASL and time stamp lists keep the flag false.
constexpr DialogControl sorted(DialogControl c) {
  c.sorted = true;
  return c;
}

constexpr DialogControl stretching(DialogControl c) {
  c.stretches = true;
  return c;
}

// Carries no id of its own, so a text that code must change later needs control() with a real id
// instead, as PROMPT_LABEL_ID and LIST_COUNT_ID have.
constexpr DialogControl label(const char* text, int x, int y, int cx, int cy) {
  return control(ControlKind::Static, CONTROL_NO_ID, text, x, y, cx, cy);
}

// A group is one more entry in a flat table: it does not hold its rows, whose coordinates count
// from the dialog and not from the frame. Moving a group means moving each of its rows too.
constexpr DialogControl group(const char* text, int x, int y, int cx, int cy) {
  return control(ControlKind::GroupBox, CONTROL_NO_ID, text, x, y, cx, cy);
}

// The preferences form: a label at x 8 on the row of its box; boxes at x 43 are 100 wide with
// 30-wide labels, boxes at x 73 are 70 wide with 60-wide labels.
constexpr DialogControl row_label(const char* text, int box_x, int y) {
  // box_x picks the width and nothing else: 43 gives a label ending at 38, 73 one ending at 68,
  // both 5 units before the box. Any value but 43 is treated as 73.
  return label(text, 8, y, box_x == 43 ? 30 : 60, 12);
}

constexpr DialogControl row_box(ControlKind kind, int id, int box_x, int y) {
  // Both widths end at the same right edge, 43 + 100 = 73 + 70 = 143, which the check boxes share
  // with 8 + 135.
  return control(kind, id, nullptr, box_x, y, box_x == 43 ? 100 : 70, 12);
}

using K = ControlKind;

// An icon control's text is its icon's id in decimal.
constexpr std::array<char, 12> decimal_text(int id) {
  // Zero-filled, so a terminator follows the last digit; 12 places hold the ten digits of a 32-bit
  // int. The id must not be negative, as no sign is written.
  std::array<char, 12> text{};
  // Starts at 1 so that 0 still gets its digit; 101 is divided twice and counts 3.
  int digits = 1;
  for (int rest = id; rest >= 10; rest /= 10) ++digits;
  // Writes from the last digit back: for 101, '1' at index 2, '0' at 1, '1' at 0.
  for (int i = digits - 1; i >= 0; --i, id /= 10) text[i] = static_cast<char>('0' + id % 10);
  return text;
}

// A named constant because control() takes only a pointer: the characters must outlive the table
// that refers to them.
constexpr auto kAppIconText = decimal_text(kAppIcon);

// Has no button of its own; the template's DIALOG_CAPTION_OK puts the OK in the title bar.
constexpr std::array kAboutControls{
    control(K::Icon, CONTROL_NO_ID, kAppIconText.data(), 12, 12, 21, 20),
    label("Tarnwick, a small IRC chat client for handhelds.", 7, 38, 116, 20),
    label("Each profile runs in its own window.", 7, 60, 116, 19),
    label("Version 0.1", 7, 85, 116, 8),
};

constexpr std::array kPromptControls{
    control(K::Static, PROMPT_LABEL_ID, nullptr, 8, 5, 105, 9),
    control(K::Edit, PROMPT_TEXT_ID, nullptr, 8, 16, 105, 13),
    control(K::DefaultPushButton, CMD_OK, "OK", 8, 36, 50, 14),
    control(K::PushButton, CMD_CANCEL, "Cancel", 63, 36, 50, 14),
    hidden(control(K::InputPanel, PROMPT_INPUT_PANEL_ID, "SIP1", 0, 0, 0, 0)),
};

// Rows are 14 units apart and the first lies 10 below its group's top, so a group of n rows is 10
// + 14n + 3 high: 153 for the ten of Server. Adding a row moves everything below it and the
// template's height.
constexpr std::array kPreferencesControls{
    row_label("Profile", 43, 5),
    disabled(row_box(K::Edit, PREF_PROFILE_ID, 43, 5)),

    group("Server", 3, 17, 146, 153),
    row_label("Host", 43, 27),
    row_box(K::Edit, PREF_HOST_ID, 43, 27),
    row_label("Port", 43, 41),
    row_box(K::NumberEdit, PREF_PORT_ID, 43, 41),
    row_label("Pass", 43, 55),
    row_box(K::MaskedEdit, PREF_PASS_ID, 43, 55),
    control(K::CheckBoxLeftText, PREF_TLS_ID, "TLS", 8, 69, 135, 12),
    control(K::CheckBoxLeftText, PREF_TLS_VERIFY_ID, "Verify Certificate", 8, 83, 135, 12),
    row_label("Fingerprint", 73, 97),
    row_box(K::Edit, PREF_TLS_FINGERPRINT_ID, 73, 97),
    row_label("Client Certificate", 73, 111),
    row_box(K::Edit, PREF_TLS_CERT_ID, 73, 111),
    row_label("SASL", 73, 125),
    control(K::DropDown, PREF_SASL_ID, nullptr, 73, 125, 70, 48),
    row_label("SASL User", 73, 139),
    row_box(K::Edit, PREF_SASL_USER_ID, 73, 139),
    row_label("SASL Pass", 73, 153),
    row_box(K::MaskedEdit, PREF_SASL_PASS_ID, 73, 153),

    group("Client", 3, 170, 146, 83),
    row_label("User", 43, 180),
    row_box(K::Edit, PREF_USER_ID, 43, 180),
    row_label("Name", 43, 194),
    row_box(K::Edit, PREF_NAME_ID, 43, 194),
    row_label("Nick", 43, 208),
    row_box(K::Edit, PREF_NICK_ID, 43, 208),
    row_label("Perform", 43, 222),
    row_box(K::Edit, PREF_PERFORM_ID, 43, 222),
    control(K::CheckBoxLeftText, PREF_LOGGING_ID, "Log Conversations", 8, 236, 135, 12),

    group("Auto-Join", 3, 253, 146, 41),
    row_label("Channels", 73, 263),
    row_box(K::Edit, PREF_CHANNELS_ID, 73, 263),
    row_label("Delay Before Join", 73, 277),
    row_box(K::NumberEdit, PREF_JOIN_DELAY_ID, 73, 277),

    group("Connection", 3, 294, 146, 41),
    control(K::CheckBoxLeftText, PREF_CONNECT_ON_STARTUP_ID, "Connect on Startup", 8, 304, 135, 12),
    row_label("Reconnect Retries", 73, 318),
    row_box(K::NumberEdit, PREF_RECONNECT_RETRIES_ID, 73, 318),

    group("Messages", 3, 335, 160, 55),
    row_label("Part", 43, 345),
    row_box(K::Edit, PREF_PART_ID, 43, 345),
    row_label("Kick", 43, 359),
    row_box(K::Edit, PREF_KICK_ID, 43, 359),
    row_label("Quit", 43, 373),
    row_box(K::Edit, PREF_QUIT_ID, 43, 373),

    group("Miscellaneous", 3, 390, 146, 97),
    row_label("Encoding", 73, 400),
    sorted(control(K::DropDown, PREF_ENCODING_ID, nullptr, 73, 400, 70, 48)),
    row_label("Bubble Duration", 73, 414),
    row_box(K::Edit, PREF_BUBBLE_DURATION_ID, 73, 414),
    control(K::CheckBoxLeftText, PREF_SOUNDS_ID, "Sounds", 8, 428, 135, 12),
    row_label("Led Number", 73, 442),
    row_box(K::NumberEdit, PREF_LED_NUMBER_ID, 73, 442),
    row_label("Led Interval", 73, 456),
    row_box(K::NumberEdit, PREF_LED_INTERVAL_ID, 73, 456),
    row_label("Time Stamps", 73, 470),
    control(K::DropDown, PREF_STAMPS_ID, nullptr, 73, 470, 70, 48),

    hidden(control(K::Edit, PREF_CALLER_KIND_ID, nullptr, 0, 0, 0, 0)),
    hidden(control(K::InputPanel, PREF_INPUT_PANEL_ID, nullptr, 0, 0, 0, 0)),
};

// Small enough for the handheld's screen; on a larger one the list grows with the dialog.
constexpr std::array kChannelListControls{
    label("Filter", 4, 4, 26, 12),
    control(K::Edit, LIST_FILTER_ID, nullptr, 32, 4, 124, 12),
    stretching(control(K::ListView, LIST_VIEW_ID, nullptr, 4, 20, 152, 98)),
    control(K::Static, LIST_COUNT_ID, nullptr, 4, 121, 152, 18),
    control(K::DefaultPushButton, LIST_JOIN, "Join", 4, 142, 48, 14),
    control(K::PushButton, LIST_REFRESH, "Refresh", 56, 142, 48, 14),
    control(K::PushButton, LIST_CLOSE, "Close", 108, 142, 48, 14),
    hidden(control(K::InputPanel, LIST_INPUT_PANEL_ID, nullptr, 0, 0, 0, 0)),
};

// A new dialog needs its entry here to be found, under an id no other dialog uses.
constexpr std::array kDialogs{
    DialogTemplate{kAboutDialog, "About Tarnwick", "MS Sans Serif", 8, 130, 100,
                   DIALOG_CAPTION | DIALOG_CAPTION_OK | DIALOG_FULLSCREEN,
                   kAboutControls},
    DialogTemplate{kPromptDialog, nullptr, "MS Shell Dlg", 8, 122, 59,
                   DIALOG_CENTRED | DIALOG_CAPTION | DIALOG_SYSMENU, kPromptControls},
    DialogTemplate{kPreferencesDialog, nullptr, "MS Shell Dlg", 8, 160, 491,
                   DIALOG_CENTRED | DIALOG_SYSMENU | DIALOG_VSCROLL | DIALOG_FULLSCREEN,
                   kPreferencesControls},
    DialogTemplate{kChannelListDialog, nullptr, "MS Shell Dlg", 8, 160, 160,
                   DIALOG_CENTRED | DIALOG_CAPTION | DIALOG_SYSMENU, kChannelListControls},
};

}  // namespace

const DialogTemplate* resource_dialog(int id) {
  return find_by_id(kDialogs, id);
}
