/*
 * Gives each client test a world of its own: a temporary folder with a program directory and a
 * fake LED, a fixed clock, and a scripted server that welcomes the nick "me". Setup points the
 * client's process-wide settings at these, and teardown puts them back. In between, a test writes
 * a profile, opens a window on it and connects, in that order. The remaining helpers read what the
 * user would see through the shared client widgets, finding a tab by its name on every call.
 */
#include "session_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "config/module_path.h"
#include "platform/chat_view.h"
#include "platform/led.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"
#include "ui/chat_window.h"
#include "ui/message_view.h"

namespace {

// mkdtemp replaces the X's inside the string itself, so the pattern must be a writable buffer. An
// empty path reports failure, which SetUp asserts on.
std::filesystem::path make_temp_folder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tarnwick-session-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Every part of the time is below ten, so a stamp shows whether its zeros are padded.
std::chrono::system_clock::time_point at_09_05_09() {
  using namespace std::chrono;
  return sys_days{year{2026} / December / 22} + hours{9} + minutes{5} + seconds{9};
}

}  // namespace

// Any stamp "[hh:mm:ss] ": a server that sends server-time stamps its lines with its own clock.
QString without_stamp(const QString& line) {
  // The fixed stamp serves as a pattern: a digit in it matches any digit, other characters must be
  // equal. "[17:42:03] a: hi" becomes "a: hi", while a line that is too short or differs comes
  // back whole.
  const QString shape = QString::fromUtf16(kStamp);
  if (line.size() < shape.size()) return line;
  for (qsizetype i = 0; i < shape.size(); ++i)
    if (shape[i].isDigit() ? !line[i].isDigit() : line[i] != shape[i]) return line;
  return line.mid(shape.size());
}

void SessionTest::SetUp() {
  client_state_reset();
  client_widgets_reset();
  folder_ = make_temp_folder();
  ASSERT_FALSE(folder_.empty());
  std::filesystem::create_directories(folder_ / "program");
  program_module_path_set((folder_ / "program" / "tarnwick").u16string());
  const auto led = folder_ / "leds" / "led0";
  std::filesystem::create_directories(led);
  std::ofstream(led / "max_brightness") << "1\n";
  // Starts dark, so a later "1" can only come from an alert during the test.
  std::ofstream(led / "brightness") << "0\n";
  led_class_root_set(folder_ / "leds");
  chat_view_set_clock([] { return at_09_05_09(); });
  server_.add_script(tarnwick::test::welcome_script("me"));
}

void SessionTest::TearDown() {
  // The window goes first, while the clock, LED and folder it may use are still in place.
  close_window();
  chat_view_set_clock(nullptr);
  led_class_root_set("/sys/class/leds");
  program_module_path_set(u"");
  client_state_reset();
  client_widgets_reset();
  // With an error code, a failed removal does not throw out of the teardown.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Replaces the whole file, so a second call drops keys the client saved. The extra key strings are
// pasted in as they are and must end in a newline: "tls=1" without one would run into "[client]".
// An empty port means the fixture's own server.
void SessionTest::write_profile(const TestProfile& p, const std::string& file) {
  std::ofstream out(folder_ / "program" / file, std::ios::binary | std::ios::trunc);
  out << "[server]\nhost=" << p.host << "\nport=" << (p.port.empty() ? server_.port_text() : p.port)
      << "\npass=\n" << p.server_keys << "[client]\nuser=tester\nname=Test User\nnick=" << p.nick
      << "\nperform=" << p.perform << "\n" << p.client_keys << "[autojoin]\nchannels=" << p.channels
      << "\ndelay=" << p.delay << "\n[connection]\nconnect_on_startup=" << p.connect_on_startup
      << "\nreconnect_retries=" << p.reconnect_retries
      << "\n[messages]\npart=see you\nkick=out\nquit=" << p.quit
      << "\n[miscellaneous]\nencoding=1\nbubble=0\nsounds=0\nled_number=" << p.led_number
      << "\nled_interval=" << p.led_interval << "\n" << p.miscellaneous_keys;
}

void SessionTest::open_window(const std::string& file) {
  window_ = std::make_unique<ClientWindow>(QString::fromStdString(file),
                                           [this](int) { ++quit_requests_; });
}

// Needs open_window first. The connection is checked without waiting, so the message has to return
// with the attempt finished.
void SessionTest::connect_client() {
  ASSERT_TRUE(window_ && window_->started());
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << server_.dump();
}

void SessionTest::connect_with(const TestProfile& profile) {
  write_profile(profile);
  open_window();
  connect_client();
}

void SessionTest::close_window() { window_.reset(); }

// Each call numbers its mark afresh, so an earlier "sync-1" cannot satisfy the wait for "sync-2".
// Lines sent before the mark arrive ahead of it on the same connection.
bool SessionTest::sync_with_receive_thread() {
  const std::string mark = "sync-" + std::to_string(++syncs_);
  if (!server_.send_line(":srv 999 me :" + mark)) return false;
  return wait_for_line(QStringLiteral(".status"), QString::fromStdString(mark));
}

QStringList SessionTest::tab_names() const {
  QStringList names;
  if (TabControl* tabs = client_widgets().tab_control)
    for (int i = 0; i < tabs->itemCount(); ++i) names << tabs->itemText(i);
  return names;
}

ChatView* SessionTest::view_of(const QString& tab) const {
  TabControl* tabs = client_widgets().tab_control;
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, chat_window_find(tabs, tab), &window) != 0) return nullptr;
  return chat_window_view(window);
}

ListBox* SessionTest::nick_list_of(const QString& tab) const {
  TabControl* tabs = client_widgets().tab_control;
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, chat_window_find(tabs, tab), &window) != 0) return nullptr;
  return chat_window_nick_list(window);
}

QString SessionTest::text_of(const QString& tab) const {
  TabControl* tabs = client_widgets().tab_control;
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, chat_window_find(tabs, tab), &window) != 0) return QString();
  return chat_window_text(*window).text();
}

// Text "\r\na\r\nb" gives "a" and "b". A missing tab gives an empty list, since splitting empty
// text leaves one empty entry, removed here.
QStringList SessionTest::lines_of(const QString& tab) const {
  QStringList lines = text_of(tab).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.front().isEmpty()) lines.removeFirst();
  return lines;
}

QStringList SessionTest::nicks_of(const QString& tab) const {
  QStringList nicks;
  if (ListBox* list = nick_list_of(tab))
    for (int i = 0; i < list->count(); ++i) nicks << list->textAt(i);
  return nicks;
}

// The tab is looked up again on each poll, so it may open during the wait.
bool SessionTest::wait_for_line(const QString& tab, const QString& text, int timeout_ms) const {
  return spin_until(
      [&] {
        for (const QString& line : lines_of(tab))
          if (without_stamp(line) == text) return true;
        return false;
      },
      timeout_ms);
}

int SessionTest::menu_bar_id() const {
  SoftKeyBar* bar = client_widgets().menu_bar;
  return bar != nullptr ? bar->barId() : 0;
}

// Reading one word drops the newline; an unreadable file gives an empty string.
std::string SessionTest::led_brightness() const {
  std::ifstream in(folder_ / "leds" / "led0" / "brightness");
  std::string value;
  in >> value;
  return value;
}
