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
    item(CMD_ABOUT, "About"),
    item(CMD_HELP, "Help"),
    separator(),
    item(CMD_EXIT, "Exit"),
    item(CMD_MENU_CONNECT, "Connect"),
    item(CMD_PREFERENCES, "Preferences"),
    item(CMD_SEARCH_LOGS, "Search Logs"),
};

constexpr std::array kOnlineItems{
    item(CMD_ABOUT, "About"),
    item(CMD_HELP, "Help"),
    separator(),
    item(CMD_EXIT, "Exit"),
    item(CMD_MENU_DISCONNECT, "Disconnect"),
    item(CMD_PREFERENCES, "Preferences"),
    item(CMD_SEARCH_LOGS, "Search Logs"),
    separator(),
    item(CMD_SET_TOPIC, "Set Topic"),
    item(CMD_GET_TOPIC, "Get Topic"),
    separator(),
    item(CMD_OPEN_PRIVATE, "Open Private"),
    item(CMD_JOIN_CHANNEL, "Join Channel"),
};

constexpr std::array kNickItems{
    item(NICK_MENU_KICK, "Kick"),
    item(NICK_MENU_KICK_BAN, "Kick-Ban"),
    item(NICK_MENU_BAN, "Ban"),
    separator(),
    item(NICK_MENU_COPY_NICK, "Copy Nick"),
};

// What a right-click on a tab offers for that tab; ".status" is left only by disconnecting.
constexpr std::array kTabItems{
    item(TAB_MENU_CLOSE, "Close"),
    item(TAB_MENU_CLEAR, "Clear"),
    separator(),
    item(TAB_MENU_COPY_NAME, "Copy Name"),
};

constexpr std::array kStatusTabItems{
    item(TAB_MENU_DISCONNECT, "Disconnect"),
    item(TAB_MENU_CLEAR, "Clear"),
};

constexpr std::array kOfflinePopups{MenuPopup{"Offline", kOfflineItems}};
constexpr std::array kOnlinePopups{MenuPopup{"Online", kOnlineItems}};
constexpr std::array kNickPopups{MenuPopup{"Nick Menu", kNickItems}};
constexpr std::array kTabPopups{MenuPopup{"Tab Menu", kTabItems}};
constexpr std::array kStatusTabPopups{MenuPopup{"Status Tab Menu", kStatusTabItems}};

constexpr std::array kMenus{
    Menu{kOfflineMenu, kOfflinePopups},
    Menu{kOnlineMenu, kOnlinePopups},
    Menu{kNickMenu, kNickPopups},
    Menu{kTabMenu, kTabPopups},
    Menu{kStatusTabMenu, kStatusTabPopups},
};

constexpr std::array kOfflineBar{MenuBarButton{CMD_CONNECT, IDS_CONNECT, 0},
                                 MenuBarButton{CMD_OPTIONS, IDS_OPTIONS, kOfflineMenu}};
constexpr std::array kOnlineBar{MenuBarButton{CMD_DISCONNECT, IDS_DISCONNECT, 0},
                                MenuBarButton{CMD_OPTIONS, IDS_OPTIONS, kOnlineMenu}};
// While a connect or reconnect runs: its one key ends the attempt.
constexpr std::array kConnectingBar{MenuBarButton{CMD_CANCEL_CONNECT, IDS_CANCEL, 0}};
// Offline while a changed certificate waits: its key opens the warning; Options still connects.
constexpr std::array kChangedCertificateBar{
    MenuBarButton{CMD_REVIEW_CERTIFICATE, IDS_CERTIFICATE, 0},
    MenuBarButton{CMD_OPTIONS, IDS_OPTIONS, kOfflineMenu}};
constexpr std::array kOkCancelBar{MenuBarButton{CMD_OK, IDS_OK, 0},
                                  MenuBarButton{CMD_CANCEL, IDS_CANCEL, 0}};
constexpr std::array kManagerBar{
    MenuBarButton{PROFILE_NEW, IDS_NEW, 0},       MenuBarButton{PROFILE_EDIT, IDS_EDIT, 0},
    MenuBarButton{PROFILE_REMOVE, IDS_REMOVE, 0}, MenuBarButton{PROFILE_EXIT, IDS_EXIT, 0},
    MenuBarButton{PROFILE_LAUNCH, IDS_LAUNCH, 0},
};

constexpr std::array kMenuBars{
    MenuBar{kOfflineMenuBar, kOfflineBar, false},
    MenuBar{kOnlineMenuBar, kOnlineBar, false},
    MenuBar{kOkCancelMenuBar, kOkCancelBar, false},
    MenuBar{kManagerMenuBar, kManagerBar, true},
    MenuBar{kConnectingMenuBar, kConnectingBar, false},
    MenuBar{kChangedCertificateMenuBar, kChangedCertificateBar, false},
};

// Ctrl+, as desktop programs open their preferences: Ctrl+A belongs to the input line, which
// always has the focus, as select-all.
// Ctrl+Shift+F searches every log, as desktop editors search every file.
constexpr std::array kMainAccelerators{Accelerator{',', ACCEL_CONTROL, CMD_PREFERENCES},
                                       Accelerator{'F', ACCEL_CONTROL | ACCEL_SHIFT, CMD_SEARCH_LOGS}};

}  // namespace

const Menu* resource_menu(int id) { return find_by_id(kMenus, id); }

const MenuBar* resource_menu_bar(int id) { return find_by_id(kMenuBars, id); }

std::span<const Accelerator> resource_accelerators(int id) {
  if (id == kAcceleratorTable) return kMainAccelerators;
  return {};
}

const char* resource_icon_path(int id) {
  return id == kAppIcon ? ":/tarnwick/tarnwick.svg" : nullptr;
}
