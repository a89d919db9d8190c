#include "client/alerts.h"

#include <QObject>

#include "client/session_model.h"

#include "client/client_state.h"
#include "client/screens.h"
#include "platform/led.h"
#include "platform/notification.h"
#include "platform/shown_text.h"
#include "platform/sound.h"
#include "base/timer.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <mutex>

namespace {

namespace platform = tarnwick::platform;

// led_timer and the LED change together under this lock: a flash records the timer's id and
// lights the LED before the routine, however short the interval, can clear the id and switch
// off. A routine that ran first would leave a stale id behind (blocking every later flash) or an
// LED lit for good.
std::mutex led_lock;

// The LED that the pending timer will switch off. The profile's LED may be changed in the
// preferences while it is lit, and the lit one is the one to switch off.
int lit_led = -1;

// Lights the LED unless it is lit already. True when this call lit it.
bool led_light()
{
  ClientState& state = client_state();
  std::lock_guard guard(led_lock);
  if (state.led_timer != 0)
    return false;
  const int number = state.settings.led_number;
  const std::chrono::milliseconds interval(state.settings.led_interval);
  state.led_timer = platform::timer_start(interval, &led_flash_end);
  if (state.led_timer == 0)
    return false;
  lit_led = number;
  led_switch(number, 1);
  return true;
}

// Under led_lock.
void led_off_locked()
{
  client_state().led_timer = 0;
  led_switch(lit_led, 0);
}

void play_alert_sound()
{
  const QString path = QString::fromUtf16(client_state().alert_sound_path);
  sound_play_async(QFile::encodeName(path).toStdString());
}

// A name from outside as the bubble's summary shows it: plain text, its formatting removed and
// a piece that could reorder the summary's words isolated.
QString shown_name(QStringView name)
{
  return shown_outside_text(name.toString());
}

} // namespace

QString escaped_for_bubble(QStringView text)
{
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case u'&': escaped += QStringLiteral("&amp;"); break;
    case u'<': escaped += QStringLiteral("&lt;"); break;
    case u'>': escaped += QStringLiteral("&gt;"); break;
    case u'"': escaped += QStringLiteral("&quot;"); break;
    case u'\'': escaped += QStringLiteral("&apos;"); break;
    default: escaped += c;
    }
  }
  return escaped;
}

AlertBubbleText alert_bubble_text(const ChatEvent& event, bool with_message)
{
  const QString who = shown_name(event.source.nick);
  // A notice to the user lands in ".status": said to them alone as much as a private message.
  const bool to_user_alone = event.conversation_kind != ConversationKind::Channel;
  const QString summary =
      to_user_alone ? QString::fromUtf8(resource_string(IDS_ALERT_PRIVATE)).arg(who)
                    : QString::fromUtf8(resource_string(IDS_ALERT_IN_CHANNEL))
                          .arg(who, shown_name(event.conversation));
  if (!with_message)
    return {summary, QString()};
  return {summary, escaped_for_bubble(shown_name(event.text))};
}

void alert_raise(QWidget* client_window, const AlertBubbleText& text)
{
  const ClientState& state = client_state();
  if (state.settings.sounds != 0)
    play_alert_sound();
  // A desktop rarely lets a user write its LEDs, so while the LED is lit the window also asks the
  // desktop for attention: the visible flash a desktop user expects.
  // Qt takes an attention time of 0 as "until the window is activated": an LED lit for no time
  // asks for none.
  const int interval = state.settings.led_interval;
  if (state.settings.led_number >= 0 && led_light() && client_window && interval > 0)
    client_screens().ask_for_attention(client_window, interval);
  // Only the client window itself being the active window keeps the bubble away.
  if (client_window)
    client_screens().show_bubble_unless_active(
        client_window, {text.summary, text.body, state.settings.bubble});
}

void led_flash()
{
  led_light();
}

void led_flash_end(int timer_id)
{
  std::lock_guard guard(led_lock);
  // A flash that a shutdown's cancel raced with may have been replaced by then.
  if (client_state().led_timer == timer_id)
    led_off_locked();
}

void led_flash_cancel()
{
  ClientState& state = client_state();
  int id;
  {
    std::lock_guard guard(led_lock);
    id = state.led_timer;
  }
  if (id == 0)
    return;
  // Outside the lock: cancelling waits for a routine that is running, and the routine takes it.
  platform::timer_cancel(id);
  std::lock_guard guard(led_lock);
  if (state.led_timer == id)
    led_off_locked();
}

void alert_rule_attach(SessionModel& model, QObject* owner, QWidget* client_window) {
  QObject::connect(&model, &SessionModel::mention, owner,
                   [client_window](const ChatEvent& event) {
                     const bool with_message = client_state().settings.bubble_text != 0;
                     alert_raise(client_window, alert_bubble_text(event, with_message));
                   });
}
