// Alerts for a message that names the user: the alert sound, a flash of the notification LED and,
// when the client window is not the active window, a notification bubble. Settings come from the
// running profile (ClientState::settings); every failure of a facility is silent.
//
// The LED has two states for the client: off (ClientState::led_timer 0) and lit (led_timer holds
// the pending switch-off timer). A flash moves it from off to lit; the timer's expiry, or
// led_flash_cancel at shutdown, moves it back.
#pragma once

#include "client/chat_event.h"

#include <QString>

class QObject;
class QWidget;
class SessionModel;

// What a bubble says: its summary (plain text) and its body (the notification service's markup).
struct AlertBubbleText {
  QString summary;
  QString body;
};

// The bubble of an event that alerts: who and where ("bob in #c", "bob (private)" for a message
// said to the user alone), and as its body the message itself only when with_message, its
// formatting removed and escaped for the service's markup; else no body.
AlertBubbleText alert_bubble_text(const ChatEvent& event, bool with_message);

// text with the characters that the notification service's markup reads (&, <, >, quotes) as
// their entities.
QString escaped_for_bubble(QStringView text);

// Raises the alert for one message: the sound when `sounds` is on, a flash when `led_number` is
// 0 or more (the window also asks the desktop for attention while the LED is lit), and a bubble
// saying text unless client_window is the active window. Called by the receive
// thread (any thread will do); returns at once: the window check and the bubble are carried out
// on the window thread afterwards, and nothing at all when client_window is gone by then. The
// window's part is asked of the screens (client_screens), so a session must have been started.
void alert_raise(QWidget* client_window, const AlertBubbleText& text);

// The alert rule: every event of model that alerts the user (alerts_user) raises the alert for
// client_window, for as long as owner (the client window itself) lives; the bubble shows the
// message when the profile's bubble_text is on.
void alert_rule_attach(SessionModel& model, QObject* owner, QWidget* client_window);

// Lights the profile's LED for `led_interval` ms. Does nothing while it is lit already: a running
// interval is neither restarted nor extended. Nothing is lit when the switch-off timer cannot be
// armed.
void led_flash();

// The switch-off timer's routine: marks the LED off and switches it off. Runs on the timer's
// thread.
void led_flash_end(int timer_id);

// For shutdown: when the LED is lit, cancels its switch-off timer (waiting for the routine if it
// is running) and switches the LED off at once. Window thread.
void led_flash_cancel();
