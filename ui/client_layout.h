// The rectangles of the client window's children, the layout that ClientWidgets keeps
// (ui/client_widgets.h). Computed and applied by ui/layout.h.
#pragma once

struct LayoutRect {
  int left;
  int top;
  int width;
  int height;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Where the client window's children go; all zero until the first resize.
struct ClientLayout {
  LayoutRect tabs_rect;
  LayoutRect close_rect;
  LayoutRect view_rect;              // a tab without a nick list
  LayoutRect view_beside_list_rect;  // a channel tab's view, left of its nick list
  LayoutRect nick_list_rect;
  LayoutRect input_rect;
  LayoutRect send_rect;
  LayoutRect tab_list_rect;  // the button that lists every tab, between the tabs and the "x"
  friend bool operator==(const ClientLayout&, const ClientLayout&) = default;
};
