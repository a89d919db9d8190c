// Alerts for a message that names the user: the alert sound, a flash of the notification LED and,
// when the client window is not the active window, a notification bubble. Settings come from the
// running profile (ClientState::settings); every failure of a facility is silent.
//
// The LED has two states for the client: off (ClientState::led_timer 0) and lit (led_timer holds
// the pending switch-off timer). A flash moves it from off to lit; the timer's expiry, or
// led_flash_cancel at shutdown, moves it back.
#pragma once

class QObject;
class QWidget;
class SessionModel;

// Raises the alert for one message: the sound when `sounds` is on, a flash when `led_number` is
// 0 or more (the window also asks the desktop for attention while the LED is lit), and a bubble
// titled with the window title unless client_window is the active window. Called by the receive
// thread (any thread will do); returns at once: the window check and the bubble are carried out
// on the window thread afterwards, and nothing at all when client_window is gone by then. The
// window's part is asked of the screens (client_screens), so a session must have been started.
void alert_raise(QWidget* client_window);

// The alert rule: every event of model that mentions the user raises the alert for
// client_window, for as long as owner (the client window itself) lives.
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
