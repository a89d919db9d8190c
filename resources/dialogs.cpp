// Dialog templates 401 (About), 402 (text prompt) and 403 (preferences), in dialog units.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

constexpr DialogControl control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                                int cy) {
  return DialogControl{kind, id, text, x, y, cx, cy, false, false, false};
}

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

constexpr DialogControl row_box(ControlKind kind, int id, int box_x, int y) {
  return control(kind, id, nullptr, box_x, y, box_x == 43 ? 100 : 70, 12);
}

using K = ControlKind;

constexpr std::array kAboutControls{
    control(K::Icon, CONTROL_NO_ID, "101", 12, 12, 21, 20),
    label("Tarnwick, a small IRC chat client for handhelds.", 7, 38, 116, 20),
    label("Each profile runs in its own window.", 7, 60, 116, 19),
    label("Version 0.1", 7, 85, 116, 8),
};

constexpr std::array kPromptControls{
    control(K::Edit, 1000, nullptr, 8, 7, 105, 13),
    control(K::DefaultPushButton, 1, "OK", 8, 27, 50, 14),
    control(K::PushButton, 2, "Cancel", 63, 27, 50, 14),
    hidden(control(K::InputPanel, 102, "SIP1", 0, 0, 0, 0)),
};

constexpr std::array kPreferencesControls{
    row_label("Profile", 43, 5),
    disabled(row_box(K::Edit, 1000, 43, 5)),

    group("Server", 3, 17, 146, 55),
    row_label("Host", 43, 27),
    row_box(K::Edit, 1001, 43, 27),
    row_label("Port", 43, 41),
    row_box(K::NumberEdit, 1002, 43, 41),
    row_label("Pass", 43, 55),
    row_box(K::MaskedEdit, 1003, 43, 55),

    group("Client", 3, 72, 146, 69),
    row_label("User", 43, 82),
    row_box(K::Edit, 1004, 43, 82),
    row_label("Name", 43, 96),
    row_box(K::Edit, 1005, 43, 96),
    row_label("Nick", 43, 110),
    row_box(K::Edit, 1006, 43, 110),
    row_label("Perform", 43, 124),
    row_box(K::Edit, 1007, 43, 124),

    group("Auto-Join", 3, 141, 146, 41),
    row_label("Channels", 73, 151),
    row_box(K::Edit, 1008, 73, 151),
    row_label("Delay Before Join", 73, 165),
    row_box(K::NumberEdit, 1009, 73, 165),

    group("Connection", 3, 182, 146, 41),
    control(K::CheckBoxLeftText, 1028, "Connect on Startup", 8, 192, 135, 12),
    row_label("Reconnect Retries", 73, 206),
    row_box(K::NumberEdit, 1010, 73, 206),

    group("Messages", 3, 223, 160, 55),
    row_label("Part", 43, 233),
    row_box(K::Edit, 1011, 43, 233),
    row_label("Kick", 43, 247),
    row_box(K::Edit, 1012, 43, 247),
    row_label("Quit", 43, 261),
    row_box(K::Edit, 1013, 43, 261),

    group("Miscellaneous", 3, 278, 146, 83),
    row_label("Encoding", 73, 288),
    sorted(control(K::DropDown, 1030, nullptr, 73, 288, 70, 48)),
    row_label("Bubble Duration", 73, 302),
    row_box(K::Edit, 1014, 73, 302),
    control(K::CheckBoxLeftText, 1029, "Sounds", 8, 316, 135, 12),
    row_label("Led Number", 73, 330),
    row_box(K::NumberEdit, 1015, 73, 330),
    row_label("Led Interval", 73, 344),
    row_box(K::NumberEdit, 1016, 73, 344),

    hidden(control(K::Edit, 999, nullptr, 0, 0, 0, 0)),
    hidden(control(K::InputPanel, 103, nullptr, 0, 0, 0, 0)),
};

constexpr std::array kDialogs{
    DialogTemplate{401, "About Tarnwick", "MS Sans Serif", 8, 130, 100,
                   DIALOG_CAPTION | DIALOG_CAPTION_OK | DIALOG_FULLSCREEN,
                   kAboutControls},
    DialogTemplate{402, nullptr, "MS Shell Dlg", 8, 122, 50,
                   DIALOG_CENTRED | DIALOG_CAPTION | DIALOG_SYSMENU, kPromptControls},
    DialogTemplate{403, nullptr, "MS Shell Dlg", 8, 160, 365,
                   DIALOG_CENTRED | DIALOG_SYSMENU | DIALOG_VSCROLL | DIALOG_FULLSCREEN,
                   kPreferencesControls},
};

}  // namespace

const DialogTemplate* resource_dialog(int id) {
  return find_by_id(kDialogs, id);
}
