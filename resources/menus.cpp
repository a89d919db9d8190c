// Menus, soft-key bars, the accelerator table and the icon's place.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

// Describes menus and soft-key bars as constant tables linked by numbers. Items are gathered into
// popups and popups into menus; a bar button names its text by string id and, if it opens a menu,
// that menu's id. The lookups at the end return entries of these tables, and the caller follows
// the links with further lookups.
constexpr MenuItem item(int id, const char* text) { return MenuItem{id, text, false}; }
constexpr MenuItem separator() { return MenuItem{0, nullptr, true}; }

constexpr std::array kOfflineItems{
    item(603, "About"),   item(604, "Help"),        separator(),
    item(605, "Exit"),    item(611, "Connect"),     item(606, "Preferences"),
};

constexpr std::array kOnlineItems{
    item(603, "About"),       item(604, "Help"),         separator(),
    item(605, "Exit"),        item(616, "Disconnect"),   item(606, "Preferences"),
    separator(),              item(607, "Set Topic"),    item(608, "Get Topic"),
    separator(),              item(609, "Open Private"), item(610, "Join Channel"),
};

constexpr std::array kNickItems{
    item(613, "Kick"), item(614, "Kick-Ban"), item(612, "Ban"), separator(), item(617, "Copy Nick"),
};

// Even a single popup needs an array, because Menu holds a span of popups and a bar button opens
// the first.
constexpr std::array kOfflinePopups{MenuPopup{"Offline", kOfflineItems}};
constexpr std::array kOnlinePopups{MenuPopup{"Online", kOnlineItems}};
constexpr std::array kNickPopups{MenuPopup{"Nick Menu", kNickItems}};

// Menu ids and bar ids are separate sets: 201 names both a menu and a bar, while menu 204 belongs
// to no bar button.
constexpr std::array kMenus{
    Menu{201, kOfflinePopups},
    Menu{202, kOnlinePopups},
    Menu{204, kNickPopups},
};

// Button 602 shows resource_string(302), "Options", and opens menu 201, whose first popup is
// "Offline". The online bar reuses command 602 with menu 202.
constexpr std::array kOfflineBar{MenuBarButton{600, IDS_CONNECT, 0},
                                 MenuBarButton{602, IDS_OPTIONS, 201}};
constexpr std::array kOnlineBar{MenuBarButton{601, IDS_DISCONNECT, 0},
                                MenuBarButton{602, IDS_OPTIONS, 202}};
// While a connect or reconnect runs: its one key ends the attempt.
constexpr std::array kConnectingBar{MenuBarButton{kCancelConnectCommand, IDS_CANCEL, 0}};
// Commands 1 and 2 match the OK and Cancel button ids of the text prompt.
constexpr std::array kOkCancelBar{MenuBarButton{1, IDS_OK, 0}, MenuBarButton{2, IDS_CANCEL, 0}};
constexpr std::array kManagerBar{
    MenuBarButton{618, IDS_NEW, 0},    MenuBarButton{622, IDS_EDIT, 0},
    MenuBarButton{619, IDS_REMOVE, 0}, MenuBarButton{620, IDS_EXIT, 0},
    MenuBarButton{621, IDS_LAUNCH, 0},
};

constexpr std::array kMenuBars{
    MenuBar{201, kOfflineBar, false},
    MenuBar{202, kOnlineBar, false},
    MenuBar{203, kOkCancelBar, false},
    MenuBar{205, kManagerBar, true},
    MenuBar{206, kConnectingBar, false},
};

// Command 606 is the Preferences item of both the offline and online menus, so a renumbering must
// change all three places.
constexpr std::array kMainAccelerators{Accelerator{'A', ACCEL_CONTROL, 606}};

}  // namespace

const Menu* resource_menu(int id) { return find_by_id(kMenus, id); }

const MenuBar* resource_menu_bar(int id) { return find_by_id(kMenuBars, id); }

// An unknown id gives an empty span rather than null, so the result can be looped over without a
// check.
std::span<const Accelerator> resource_accelerators(int id) {
  if (id == 104) return kMainAccelerators;
  return {};
}

// Only names the path; the resource must be registered before Qt can open it, as app_icon() does.
const char* resource_icon_path(int id) {
  return id == IDI_APP_ICON ? ":/tarnwick/tarnwick.svg" : nullptr;
}
