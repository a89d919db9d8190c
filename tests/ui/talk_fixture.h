// A client window stand-in for the talk and command tests: a tab bar, an input line and the nick
// menu's filter under one widget, and a session registered with a scripted server whose wire is
// captured. Client window messages are recorded; a conversation the session model opens gets its tab as the client
// window would.
#pragma once

#include "client/client_state.h"
#include "platform/line_edit.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "scripted_server.h"
#include "ui/client_widgets.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TalkFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the session with the scripted server and marks the client connected.
  void connect_session();
  // Creates a tab (ASSERTs it was created) and selects it.
  int open_tab(const QString& name, int kind);
  void select_tab(int index);
  ListBox* nick_list(int index);
  QString tab_text(int index);
  QStringList tab_names() const;
  // Adds the entries to the channel tab's nick list and selects the entry with this text.
  void select_nick(int index, const QStringList& entries, const QString& selected);

  // Every line the client sent since it registered, once everything sent so far has arrived:
  // a marker line is sent through the session and awaited, so "nothing" can be asserted.
  std::vector<std::string> sent_since_registration();

  tarnwick::test::ScriptedServer server_;
  std::unique_ptr<QWidget> window_;
  TabControl* tabs_ = nullptr;
  LineEdit* input_ = nullptr;
  std::vector<int> messages_;  // client window messages sent, in order
  std::size_t registered_at_ = 0;
};
