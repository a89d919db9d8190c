// Dialog templates 401 (About), 402 (text prompt) and 403 (preferences), in dialog units.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

// Builds three dialog layouts at compile time and hands them out by id. Small constexpr helpers
// make one control each: control fills in the basic fields, while hidden, disabled and sorted wrap
// its result to set a flag. The control arrays are viewed by the spans in kDialogs, which
// resource_dialog searches. Nothing is allocated or changed at run time, so there is no set-up
// order to keep.
constexpr DialogControl control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                                int cy) {
  return DialogControl{kind, id, text, x, y, cx, cy, false, false, false};
}

// Takes its control by value and returns the changed copy, so the flag helpers can be nested
// around control() inside a constant initialiser.
constexpr DialogControl hidden(DialogControl c) {
  c.hidden = true;
  return c;
}

constexpr DialogControl disabled(DialogControl c) {
  c.disabled = true;
  return c;
}

constexpr DialogControl sorted(DialogControl c) {
  c.sorted = true;
  return c;
}

// Labels and group boxes share CONTROL_NO_ID, so they cannot be told apart or fetched by id.
constexpr DialogControl label(const char* text, int x, int y, int cx, int cy) {
  return control(ControlKind::Static, CONTROL_NO_ID, text, x, y, cx, cy);
}

constexpr DialogControl group(const char* text, int x, int y, int cx, int cy) {
  return control(ControlKind::GroupBox, CONTROL_NO_ID, text, x, y, cx, cy);
}

// The preferences form: a label at x 8 on the row of its box; boxes at x 43 are 100 wide with
// 30-wide labels, boxes at x 73 are 70 wide with 60-wide labels.
constexpr DialogControl row_label(const char* text, int box_x, int y) {
  return label(text, 8, y, box_x == 43 ? 30 : 60, 12);
}

// Both box positions end at the same right edge: 43 + 100 = 73 + 70 = 143, which the check boxes
// also reach with 8 + 135. Any box_x other than 43 gets the narrow width.
constexpr DialogControl row_box(ControlKind kind, int id, int box_x, int y) {
  return control(kind, id, nullptr, box_x, y, box_x == 43 ? 100 : 70, 12);
}

using K = ControlKind;

// No button is listed here: the template's DIALOG_CAPTION_OK style supplies the OK that sends
// command 1.
constexpr std::array kAboutControls{
    control(K::Icon, CONTROL_NO_ID, "101", 12, 12, 21, 20),
    label("Tarnwick, a small IRC chat client for handhelds.", 7, 38, 116, 20),
    label("Each profile runs in its own window.", 7, 60, 116, 19),
    label("Version 0.1", 7, 85, 116, 8),
};

// Control ids need to be unique only within one dialog; 1000 is used again in the preferences.
constexpr std::array kPromptControls{
    control(K::Edit, 1000, nullptr, 8, 7, 105, 13),
    control(K::DefaultPushButton, 1, "OK", 8, 27, 50, 14),
    control(K::PushButton, 2, "Cancel", 63, 27, 50, 14),
    hidden(control(K::InputPanel, 102, "SIP1", 0, 0, 0, 0)),
};

// Array order is creation order, so each group box precedes its rows and lies beneath them. The
// groups are stacked without gaps: Server starts at 17 and is 153 high, so Client starts at 170.
// Rows are 14 apart, so a new row means a taller group, a shift of 14 for everything below it and
// a taller template. The drop-downs are 48 high, reaching past the start of the next row.
constexpr std::array kPreferencesControls{
    row_label("Profile", 43, 5),
    disabled(row_box(K::Edit, 1000, 43, 5)),

    group("Server", 3, 17, 146, 153),
    row_label("Host", 43, 27),
    row_box(K::Edit, 1001, 43, 27),
    row_label("Port", 43, 41),
    row_box(K::NumberEdit, 1002, 43, 41),
    row_label("Pass", 43, 55),
    row_box(K::MaskedEdit, 1003, 43, 55),
    control(K::CheckBoxLeftText, 1031, "TLS", 8, 69, 135, 12),
    control(K::CheckBoxLeftText, 1032, "Verify Certificate", 8, 83, 135, 12),
    row_label("Fingerprint", 73, 97),
    row_box(K::Edit, 1033, 73, 97),
    row_label("Client Certificate", 73, 111),
    row_box(K::Edit, 1034, 73, 111),
    row_label("SASL", 73, 125),
    control(K::DropDown, 1035, nullptr, 73, 125, 70, 48),
    row_label("SASL User", 73, 139),
    row_box(K::Edit, 1036, 73, 139),
    row_label("SASL Pass", 73, 153),
    row_box(K::MaskedEdit, 1037, 73, 153),

    group("Client", 3, 170, 146, 69),
    row_label("User", 43, 180),
    row_box(K::Edit, 1004, 43, 180),
    row_label("Name", 43, 194),
    row_box(K::Edit, 1005, 43, 194),
    row_label("Nick", 43, 208),
    row_box(K::Edit, 1006, 43, 208),
    row_label("Perform", 43, 222),
    row_box(K::Edit, 1007, 43, 222),

    group("Auto-Join", 3, 239, 146, 41),
    row_label("Channels", 73, 249),
    row_box(K::Edit, 1008, 73, 249),
    row_label("Delay Before Join", 73, 263),
    row_box(K::NumberEdit, 1009, 73, 263),

    group("Connection", 3, 280, 146, 41),
    control(K::CheckBoxLeftText, 1028, "Connect on Startup", 8, 290, 135, 12),
    row_label("Reconnect Retries", 73, 304),
    row_box(K::NumberEdit, 1010, 73, 304),

    group("Messages", 3, 321, 160, 55),
    row_label("Part", 43, 331),
    row_box(K::Edit, 1011, 43, 331),
    row_label("Kick", 43, 345),
    row_box(K::Edit, 1012, 43, 345),
    row_label("Quit", 43, 359),
    row_box(K::Edit, 1013, 43, 359),

    group("Miscellaneous", 3, 376, 146, 83),
    row_label("Encoding", 73, 386),
    sorted(control(K::DropDown, 1030, nullptr, 73, 386, 70, 48)),
    row_label("Bubble Duration", 73, 400),
    row_box(K::Edit, 1014, 73, 400),
    control(K::CheckBoxLeftText, 1029, "Sounds", 8, 414, 135, 12),
    row_label("Led Number", 73, 428),
    row_box(K::NumberEdit, 1015, 73, 428),
    row_label("Led Interval", 73, 442),
    row_box(K::NumberEdit, 1016, 73, 442),

    hidden(control(K::Edit, 999, nullptr, 0, 0, 0, 0)),
    hidden(control(K::InputPanel, 103, nullptr, 0, 0, 0, 0)),
};

// The spans only point at the arrays above, which must therefore keep static storage. The last
// preferences group ends at 376 + 83 = 459, inside the template's height of 463.
constexpr std::array kDialogs{
    DialogTemplate{401, "About Tarnwick", "MS Sans Serif", 8, 130, 100,
                   DIALOG_CAPTION | DIALOG_CAPTION_OK | DIALOG_FULLSCREEN,
                   kAboutControls},
    DialogTemplate{402, nullptr, "MS Shell Dlg", 8, 122, 50,
                   DIALOG_CENTRED | DIALOG_CAPTION | DIALOG_SYSMENU, kPromptControls},
    DialogTemplate{403, nullptr, "MS Shell Dlg", 8, 160, 463,
                   DIALOG_CENTRED | DIALOG_SYSMENU | DIALOG_VSCROLL | DIALOG_FULLSCREEN,
                   kPreferencesControls},
};

}  // namespace

// The result points into kDialogs itself, not at a copy.
const DialogTemplate* resource_dialog(int id) {
  return find_by_id(kDialogs, id);
}
