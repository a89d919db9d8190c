// ClientWidgets: the client window's children, its soft-key bar, the event filters that give them
// their behaviour and the layout they are placed in. The session's process-wide record
// (client/client_state.h) holds no widget; the screens keep theirs here. Window thread only.
//
// Every pointer is null while its widget does not exist. The profile manager uses only menu_bar.
#pragma once

#include "ui/client_layout.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LineEdit;
class ListBox;
class QPushButton;
class SoftKeyBar;
class TabControl;

struct ClientWidgets {
  // The client window: the owner of the session's soft-key bars and message boxes.
  QPointer<QWidget> window;

  // Set at every resize of the client window.
  ClientLayout layout = {};

  QPointer<SoftKeyBar> menu_bar;
  QPointer<TabControl> tab_control;
  QPointer<LineEdit> input_line;
  QPointer<QPushButton> send_button;
  QPointer<QPushButton> close_button;     // the "x" that closes the selected tab
  QPointer<QPushButton> tab_list_button;  // lists every tab, marking those with unseen text
  QPointer<QObject> sip_control;          // raises the input panel while the input line has focus

  // The event filters that add the special behaviour of the input line, the message views and
  // the nick lists; each control's own handling still runs after its filter.
  QPointer<QObject> input_line_proc;
  QPointer<QObject> view_proc;
  QPointer<QObject> nick_list_proc;
  // Told of each channel's nick list as it is made (when its tab is first shown), to wire it.
  std::function<void(ListBox*)> nick_list_made;

  // The cursor that UM_BUSY replaced by the wait cursor; empty while not busy.
  std::optional<QCursor> saved_cursor;
};

// The one record.
ClientWidgets& client_widgets();

// Puts the record back in its state at program load, for tests (beside client_state_reset).
// Widgets it pointed to are left alone.
void client_widgets_reset();

// Gives the keyboard back to the input line (when it exists and is enabled), its draft and caret
// untouched, and makes its window the active one again: a prompt opened from a popup menu leaves
// no window active when it closes unless a window manager hands the focus back.
void client_focus_input_line();
