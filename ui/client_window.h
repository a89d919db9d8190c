// The client window: the main window of a profile's chat client.
//
// Its creation starts the session machinery of the profile (client_start); its children are the
// tab bar with the "x" button, the selected tab's message view and nick list, the input line
// with its "Send" button, the hidden input-panel control and, at the bottom, the soft-key bar.
// It lays them out at every resize, routes the commands of its buttons, soft keys and menus,
// carries out the client window messages (UM_*) and shuts the machinery down once when it is
// closed or destroyed. Window thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class ListBox;
class SoftKeyBar;

class ClientWindow : public QWidget {
  Q_OBJECT

 public:
  // Asks the application to end with exit_code; posted, so it takes effect once the current
  // event has been handled.
  using QuitRequest = std::function<void(int exit_code)>;

  // The window of the profile file profile_file (a file name in the program's folder; at most
  // 255 characters are kept). When the start fails the quit request is made with exit code 0;
  // the window still exists. quit defaults to ending the application's event loop.
  explicit ClientWindow(const QString& profile_file, QuitRequest quit = {},
                        QWidget* parent = nullptr);
  ~ClientWindow() override;

  // Whether client_start succeeded.
  bool started() const { return started_; }

  // Runs a command as the window would on a button, soft key or menu item: CMD_CLOSE_TAB and
  // CMD_CONNECT to CMD_MENU_DISCONNECT are the menu commands, CMD_SEND is Send; other ids do
  // nothing.
  void command(int id);

  // Handles one client window message; the installed dispatcher calls it.
  intptr_t clientMessage(int message, intptr_t wparam, intptr_t lparam);

  // Called by client_controls_create and menu_bar_create: wires the new children's signals and
  // lays the window out again.
  void adoptControls();
  void adoptMenuBar(SoftKeyBar* bar);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void focusInputLine();
  void tabMenuRequested(const QPoint& pos);
  void layoutChildren();
  void shutdownAndQuit();
  void quitWhenIdle();
  // Makes the chat window of a conversation the session model opened.
  void createChatWindow(const QString& name, int kind);
  intptr_t connectionMessage(int message, intptr_t stamp);
  void nickDoubleTapped(ListBox* list);

  QuitRequest quit_;
  bool started_ = false;
  bool shut_down_ = false;
  bool closing_ = false;  // a close waits for the flow in progress to end
  bool forwarding_key_ = false;
};
