// The preferences opened from a running client (CMD_PREFERENCES) against a scripted server: the new
// quit message is in force at once, the new server waits for the next connect.
// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "tests/client/session_fixture.h"

#include <QLineEdit>

#include "client/client_messages.h"
#include "modal_watch.h"
#include "ui/commands.h"

namespace {

using PreferencesFromTheClient = SessionTest;

TEST_F(PreferencesFromTheClient, NewQuitGoesOutAtTheNextDisconnectNewHostAtTheNextConnect) {
  write_profile(TestProfile{});
  open_window();
  connect_client();
  QString shown_quit;
  watch_template_dialog(kPreferencesDialog, [&](TemplateDialog* dialog) {
    shown_quit = dialog->controlAs<QLineEdit>(PREF_QUIT_ID)->text();
    dialog->controlAs<QLineEdit>(PREF_QUIT_ID)->setText("see you later");
    dialog->controlAs<QLineEdit>(PREF_HOST_ID)->setText("localhost");
    find_button(dialog, "OK")->click();
  });
  client_command(window_.get(), CMD_PREFERENCES);
  EXPECT_EQ(shown_quit, "bye now");
  EXPECT_TRUE(connected()) << "saving does not reconnect";
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_STREQ(client_state().session.host, "127.0.0.1");

  client_send_message(UM_DISCONNECT);
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(server_.texts(1).back(), "QUIT :see you later") << server_.dump();

  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << server_.dump();
  EXPECT_EQ(server_.connections(), 2);
  EXPECT_STREQ(client_state().session.host, "localhost") << "the profile was loaded again";
}

}  // namespace
