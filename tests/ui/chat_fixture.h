// A client window stand-in with its tab bar and input line, and the client state the chat layer
// reads (layout of a 240 x 268 client area at 96 dpi, default naming rules, UTF-8).
#pragma once

#include "client/client_state.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/message_view.h"
#include "ui/nick_list.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

class ChatFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // chat_window_create under the window; ASSERTs nothing, returns its result.
  int create(const QString& name, int kind);
  ChatWindow* at(int index);
  ChatView* view(int index);
  ListBox* list(int index);
  QString text(int index);
  // The nick list's entries in list order.
  QStringList nicks(int index);
  // Adds each entry with NICK_ADD.
  void fill(int index, const QStringList& entries);
  // The chat views and list boxes under the window, closed ones excluded.
  int controls() const;

  std::unique_ptr<QWidget> window_;
  TabControl* tabs_ = nullptr;
  LineEdit* input_ = nullptr;
};

// 09:05:09 UTC on some day.
std::chrono::system_clock::time_point at_09_05_09();
