// A client window of a profile in a temporary program folder, talking to a scripted IRC server on
// loopback, with LED devices in a temporary folder and a fixed clock for the time stamps.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/client_messages.h"
#include "client/client_state.h"
#include "scripted_server.h"
#include "ui/client_widgets.h"
#include "ui/client_window.h"

class ChatView;
class ListBox;

struct TestProfile {
  std::string host = "127.0.0.1";
  std::string port;  // the scripted server's unless set
  std::string nick = "me";
  std::string perform;
  std::string channels;
  int delay = 0;
  int connect_on_startup = 0;
  int reconnect_retries = 5;
  std::string quit = "bye now";
  int led_number = -1;
  int led_interval = 500;
  std::string server_keys;  // more "key=value" lines of [server], each ended by a line break
  std::string client_keys;  // the same for [client]
  std::string miscellaneous_keys;  // and for [miscellaneous]
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the profile file (in the program folder) in the complete form.
  void write_profile(const TestProfile& profile, const std::string& file = "test.ini");
  // Creates the client window of the profile file; quit requests are counted.
  void open_window(const std::string& file = "test.ini");
  // The scripted server welcomes "me"; sends UM_CONNECT and ASSERTs the client is online.
  void connect_client();
  // The three above for profile: a client window of it, connected.
  void connect_with(const TestProfile& profile);
  // Closes the window as the shutdown would see it (the window object is destroyed).
  void close_window();

  // A line from the server that lands in ".status", waited for: every line sent before it has
  // been dispatched once this returns true.
  bool sync_with_receive_thread();

  QStringList tab_names() const;
  ChatView* view_of(const QString& tab) const;
  ListBox* nick_list_of(const QString& tab) const;
  QString text_of(const QString& tab) const;
  // The lines of a tab's view, the empty first line (before the first break) left out.
  QStringList lines_of(const QString& tab) const;
  QStringList nicks_of(const QString& tab) const;
  // Waits (serving events) until tab holds a line equal to text after its time stamp, if any.
  bool wait_for_line(const QString& tab, const QString& text, int timeout_ms = 5000) const;
  int menu_bar_id() const;
  bool connected() const { return client_state().connected.load() != 0; }

  // LED 0 of the fake LED folder: its brightness file's content ("0", "1").
  std::string led_brightness() const;

  tarnwick::test::ScriptedServer server_;
  std::filesystem::path folder_;
  std::unique_ptr<ClientWindow> window_;
  int quit_requests_ = 0;
  int syncs_ = 0;
};

// The text of a view line after its time stamp "[HH:MM:SS] " (the line itself when it has none).
QString without_stamp(const QString& line);
inline constexpr char16_t kStamp[] = u"[09:05:09] ";
