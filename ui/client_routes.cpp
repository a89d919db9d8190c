#include "ui/client_routes.h"

#include "resources/resource_ids.h"
#include "ui/client_window.h"
#include "ui/commands.h"
#include "ui/input_line.h"

namespace {

void menu_command(ClientWindow* window, int id) { client_command(window, id); }

void send_command(ClientWindow* window, int) { input_send(window); }

struct CommandRoute {
  int first;
  int last;
  void (*run)(ClientWindow* window, int id);
};

constexpr CommandRoute kCommandRoutes[] = {
    {CMD_CLOSE_TAB, CMD_CLOSE_TAB, menu_command},      // "x": close the selected tab
    {CMD_SEND, CMD_SEND, send_command},                // "Send" and Enter in the input line
    {CMD_CONNECT, CMD_MENU_DISCONNECT, menu_command},  // the soft keys' and menus' commands
    {CMD_REVIEW_CERTIFICATE, CMD_REVIEW_CERTIFICATE, menu_command},  // a changed certificate
    {CMD_SEARCH_LOGS, CMD_SEARCH_LOGS, menu_command},                // the search screen
};

}  // namespace

void route_command(ClientWindow* window, int id) {
  for (const CommandRoute& route : kCommandRoutes) {
    if (id >= route.first && id <= route.last) {
      route.run(window, id);
      return;
    }
  }
}

void route_nick_double_tap(ClientWindow* window, ListBox* list) { nick_double_tap(window, list); }
