// The program's resources: strings, menus, soft-key bars, dialog templates, the accelerator table
// and the icon, each found by its numeric id as code would find them on the handheld.
//
// The tables are constant and live for the whole process: every pointer and span returned here
// stays valid forever and must not be freed. A lookup for an id that names no resource returns
// null. Texts are UTF-8 (ASCII but for the netsplit arrow). Nothing here needs Qt.
#pragma once

#include <cstdint>
#include <span>

#include "resources/resource_ids.h"

// ---- string table ---------------------------------------------------------------------------

// The string with that id (a StringId), or null.
const char* resource_string(int id);

// ---- menus ----------------------------------------------------------------------------------

struct MenuItem {
  int id;            // the command sent when chosen; 0 for a separator
  const char* text;  // null for a separator
  bool is_separator;
};

struct MenuPopup {
  const char* text;  // the popup's own caption ("Offline", "Online", "Nick Menu")
  std::span<const MenuItem> items;
};

struct Menu {
  int id;
  std::span<const MenuPopup> popups;
};

// Menus kOfflineMenu, kOnlineMenu, kNickMenu, kTabMenu and kStatusTabMenu. Null for other ids.
const Menu* resource_menu(int id);

// ---- soft-key menu bars ---------------------------------------------------------------------

struct MenuBarButton {
  int command;    // the command id the button sends
  int string_id;  // its text, from the string table
  int menu_id;    // 0 for a plain command; else the menu whose first popup the button opens
};

struct MenuBar {
  int id;
  std::span<const MenuBarButton> buttons;  // left to right
  bool separated;                           // draw a separator between neighbouring buttons
};

// Bars kOfflineMenuBar, kOnlineMenuBar, kOkCancelMenuBar, kManagerMenuBar and
// kConnectingMenuBar. Null for other ids.
const MenuBar* resource_menu_bar(int id);

// ---- dialog templates -----------------------------------------------------------------------

enum class ControlKind {
  Edit,              // single line, scrolls horizontally
  MaskedEdit,        // single line, shows its characters masked
  NumberEdit,        // single line, takes typed digits only, right-aligned
  Static,            // plain-text label, left-aligned
  GroupBox,          // frame with a centred caption
  CheckBoxLeftText,  // automatic check box, its text left of the box
  DropDown,          // drop-down list, not editable
  PushButton,
  DefaultPushButton,
  Icon,              // the icon whose id is the control's text in decimal ("101": kAppIcon)
  InputPanel,        // raises the soft input panel while an edit of the dialog has the focus
  ListView,          // rows of columns under a header that sorts them; its model is the code's
};

// Style bits of a dialog that change what the user sees.
enum DialogStyle : unsigned {
  DIALOG_CENTRED = 1u << 0,     // centred on the screen (or on the parent)
  DIALOG_CAPTION = 1u << 1,     // has a title bar
  DIALOG_SYSMENU = 1u << 2,     // has a close button in the title bar
  DIALOG_VSCROLL = 1u << 3,     // has a vertical scroll bar that the dialog procedure drives
  DIALOG_FULLSCREEN = 1u << 4,  // fills its parent window (the screen on the handheld)
  DIALOG_CAPTION_OK = 1u << 5,  // an OK button in the title bar that sends CMD_OK
};

inline constexpr int CONTROL_NO_ID = -1;  // labels and group boxes that code never asks for

struct DialogControl {
  ControlKind kind;
  int id;            // CONTROL_NO_ID when the control is never looked up
  const char* text;  // label, caption or button text; null for none
  int x, y, cx, cy;  // dialog units
  bool hidden;
  bool disabled;
  bool sorted;       // drop-down lists only: items kept in case-insensitive order
  bool stretches;    // takes up what the dialog grows beyond its template size; what lies
                     // below it moves down by as much
};

struct DialogTemplate {
  int id;
  const char* caption;  // null: set at run time
  const char* font_name;
  int point_size;
  int cx, cy;  // dialog units
  unsigned style;  // DialogStyle bits
  std::span<const DialogControl> controls;  // creation order: later controls lie on top
};

// Dialogs kAboutDialog, kPromptDialog, kPreferencesDialog and kChannelListDialog. Null for other
// ids.
const DialogTemplate* resource_dialog(int id);

// ---- accelerators ---------------------------------------------------------------------------

enum AcceleratorModifier : unsigned {
  ACCEL_CONTROL = 1u << 0,
  ACCEL_SHIFT = 1u << 1,
  ACCEL_ALT = 1u << 2,
};

struct Accelerator {
  int key;             // the key's code: the upper-case ASCII letter, digit or sign (',' = 0x2C)
  unsigned modifiers;  // AcceleratorModifier bits, all of which must be held
  int command;         // the command sent to the window that has the keyboard focus
};

// Table kAcceleratorTable. An empty span for other ids.
std::span<const Accelerator> resource_accelerators(int id);

// ---- icon -----------------------------------------------------------------------------------

// The Qt resource path of the icon's SVG (kAppIcon: ":/tarnwick/tarnwick.svg"), or null.
// Windows should take the icon from app_icon() (resources/app_icon.h), which registers the
// resource file and falls back to PNG renderings where Qt has no SVG reader.
const char* resource_icon_path(int id);
