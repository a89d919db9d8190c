#include "ui/session_text.h"

#include "client/client_state.h"
#include "base/codepage.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/message_view.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

std::u16string_view wide_view(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

int to_session_text(QStringView text, char* out, std::size_t size) {
  const int written = codepage_from_wide(client_state().settings.code_page, wide_view(text), out, size);
  if (written < 0) return -1;
  // A full buffer means the conversion may have stopped early: check by converting back.
  if (static_cast<std::size_t>(written) + 1 >= size && from_session_text(out) != text) return -1;
  return written;
}

QString from_session_text(const char* text) {
  char16_t wide[1024];
  const int written = codepage_to_wide(client_state().settings.code_page, text, wide, std::size(wide));
  if (written < 0) return {};
  return QString::fromUtf16(wide, written);
}

namespace {

bool convert_tab_name() {
  InputBuffers& input = client_state().input;
  const QStringView name(static_cast<const char16_t*>(input.tab_name));
  return to_session_text(name, input.tab_name_converted, sizeof input.tab_name_converted) >= 0;
}

}  // namespace

bool read_selected_tab_name() {
  ClientState& state = client_state();
  if (chat_window_current_name(client_widgets().tab_control, state.input.tab_name,
                               kStateTextSize) < 0)
    return false;
  return convert_tab_name();
}

bool read_tab_name(int index) {
  ClientState& state = client_state();
  if (chat_window_name(client_widgets().tab_control, index, state.input.tab_name,
                       kStateTextSize) < 0)
    return false;
  return convert_tab_name();
}

bool is_status_tab(const char* name) {
  return std::strncmp(name, kStatusTabPrefix, std::strlen(kStatusTabPrefix)) == 0;
}

namespace {

constexpr char16_t kNotReading[] = u"not sent: the server is not reading";

// Told in the selected tab, where the user typed or chose the command.
void tell_not_read() {
  chat_view_append_current(client_widgets().tab_control, QString::fromUtf16(kNotReading), nullptr,
                           BREAK_STAMPED);
}

}  // namespace

int session_send(int code, std::initializer_list<const char*> args) {
  std::array<char*, 4> pointers{};
  if (args.size() > pointers.size()) return -1;
  std::size_t count = 0;
  // irc_queue_message reads its arguments only; its C signature is not const-qualified.
  for (const char* arg : args) pointers[count++] = const_cast<char*>(arg);
  // Queued, never sent here: the window must not wait for a server that stops reading.
  const int result =
      irc_queue_message(&client_state().session, code, pointers.data(), static_cast<int>(count));
  if (result == IRC_QUEUE_FULL) tell_not_read();
  return result == 0 ? 0 : -1;
}
