#include "ui/layout.h"

#include "client/client_state.h"
#include "ui/client_widgets.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

const QScreen* primary_screen() {
  return qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
}

}  // namespace

int screen_dpi_x() {
  const QScreen* screen = primary_screen();
  return screen ? qRound(screen->logicalDotsPerInchX()) : -1;
}

int screen_dpi_y() {
  const QScreen* screen = primary_screen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : -1;
}

int scale_by_dpi(int n, int dpi) { return (n * dpi + 48) / 96; }

int scale_x(int n) { return scale_by_dpi(n, client_state().dpi_x); }

int scale_y(int n) { return scale_by_dpi(n, client_state().dpi_y); }

ClientLayout client_layout_compute(int w, int h, int dpi_x, int dpi_y, int tab_row_height) {
  // The margin is scaled across even where it is a vertical distance, and the Send button's
  // width down: the rows stay as the handheld drew them.
  const int p = scale_by_dpi(1, dpi_x);
  const int r = scale_by_dpi(20, dpi_y);
  const int s = scale_by_dpi(40, dpi_y);
  const int c = scale_by_dpi(20, dpi_x);
  const int n = scale_by_dpi(70, dpi_x);
  // The handheld's 20 pixels fit its 8-point tab font; a desktop font needs its own height.
  const int t = std::max(r, tab_row_height);
  const int body_top = t + 2 * p;
  const int body_height = h - 4 * p - r - t;
  const int bottom_row = h - r - p;
  ClientLayout layout{};
  layout.tabs_rect = {p, p, w - 4 * p - 2 * c, t};
  layout.tab_list_rect = {w - 2 * p - 2 * c, p, c, t};
  layout.close_rect = {w - p - c, p, c, t};
  layout.view_rect = {p, body_top, w - 2 * p, body_height};
  layout.view_beside_list_rect = {p, body_top, w - 3 * p - n, body_height};
  layout.nick_list_rect = {w - p - n, body_top, n, body_height};
  layout.input_rect = {p, bottom_row, w - 3 * p - s, r};
  layout.send_rect = {w - p - s, bottom_row, s, r};
  return layout;
}

void client_layout_update(int width, int height, int tab_row_height) {
  const ClientState& state = client_state();
  client_widgets().layout =
      client_layout_compute(width, height, state.dpi_x, state.dpi_y, tab_row_height);
}
