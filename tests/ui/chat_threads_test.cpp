/*
 * Drives the chat layer from two threads: a receiver thread writes to a channel tab while the
 * test's own thread plays the window thread and serves the calls handed to it. An atomic flag
 * tells when the receiver is finished, and only then is it joined. One test checks that lines stay
 * whole and in order, the other that closing the tab under the writer makes its later appends
 * fail.
 */
#include "chat_fixture.h"

#include "client/chat_thread.h"

#include "platform/chat_view.h"
#include "client/window_thread.h"

#include <QRegularExpression>

#include <atomic>
#include <map>
#include <thread>

namespace {

using ChatThreadsTest = ChatFixture;

constexpr int kLinesEach = 4000;

TEST_F(ChatThreadsTest, TwoThreadsAppendingToOneViewNeverTearALine) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#flood", CHAT_CHANNEL), 0);
  // Trimming keeps only the newest lines on screen, so the check reads everything ever inserted.
  ChatView* flood = view(1);
  QString history;
  QObject::connect(flood, &ChatView::textEdited, [&](int start, int, int added) {
    history += flood->textRange(start, start + added);
  });
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (int i = 0; i < kLinesEach; ++i) {
      const ColourRecord colour{0, 0x0000FF};
      chat_view_append_to(tabs_, u"#flood", QString("receiver %1").arg(i), &colour, BREAK_STAMPED);
    }
    done = true;
  });
  for (int i = 0; i < kLinesEach; ++i) {
    chat_view_append(tabs_, 1, QString("window %1").arg(i), nullptr, BREAK_STAMPED);
    serve_window_calls();
  }
  // Joining straight away could block both threads: the receiver may still wait for a window call
  // that only this thread serves.
  wait_serving_window_calls([&] { return done.load(); });
  receiver.join();

  // Each line is one whole append, and each thread's lines follow one another without a gap.
  const QRegularExpression line_form(R"(^\[09:05:09\] (receiver|window) (\d+)$)");
  std::map<QString, int> next;
  QStringList lines = history.split("\r\n");
  // A line's break comes before its text, so the split starts with an empty piece, and 2 * 4000
  // lines must remain.
  ASSERT_EQ(lines.takeFirst(), "");
  ASSERT_EQ(lines.size(), 2 * kLinesEach);
  for (const QString& line : lines) {
    const QRegularExpressionMatch match = line_form.match(line);
    ASSERT_TRUE(match.hasMatch()) << "torn line: " << line.toStdString();
    const QString who = match.captured(1);
    // A missing counter starts at 0, so a lost, doubled or swapped line of either thread fails
    // here.
    ASSERT_EQ(match.captured(2).toInt(), next[who]++) << who.toStdString();
  }
  EXPECT_EQ(next["receiver"], kLinesEach);
  EXPECT_EQ(next["window"], kLinesEach);
  EXPECT_TRUE(flood->text().endsWith("receiver " + QString::number(kLinesEach - 1)) ||
              flood->text().endsWith("window " + QString::number(kLinesEach - 1)));
}

// The user closes a channel while the receive thread is writing to it and editing its list.
TEST_F(ChatThreadsTest, ClosingATabWhileAnotherThreadAppendsIsSafe) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#busy", CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  std::atomic<int> appended{0};
  std::atomic<int> refused{0};
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    // The loop runs on after the close until 200 appends have failed; the limit of 20000 ends it
    // in any case.
    for (int i = 0; i < 20000 && refused < 200; ++i) {
      const int index = chat_window_find(tabs_, u"#busy");
      const int result = chat_view_append(tabs_, index, QString("line %1").arg(i), nullptr,
                                          BREAK_STAMPED);
      const QStringList nick{QString("nick%1").arg(i % 50)};
      on_window_thread([&] {
        nick_list_change(tabs_, u"#busy", i % 2 ? QStringList{} : nick, i % 2 ? nick : QStringList{});
      });
      (result == 0 ? appended : refused)++;
    }
    done = true;
  });
  // The close has to fall in the middle of the writing, so it waits for 200 lines; done ends the
  // wait if the receiver stops early.
  wait_serving_window_calls([&] { return appended >= 200 || done; });
  ASSERT_EQ(chat_window_close_current(tabs_), 0);
  wait_serving_window_calls([&] { return done.load(); });
  receiver.join();
  EXPECT_GE(appended.load(), 200);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(chat_window_find(tabs_, u"#busy"), -1);
  EXPECT_EQ(tabs_->itemCount(), 1);
}

}  // namespace
