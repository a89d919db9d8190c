/*
 * Shows bubbles through a Notifier and compares the D-Bus calls that reach a fake notification
 * service on the test's own bus. Sending and answering are asynchronous and the fake lives in this
 * same process, so the tests run the event loop with qWaitFor or a signal spy before they look at
 * the results. Ids handed out by the fake are expected to start at 41, and the next bubble must
 * carry the last one as its replaces_id. A table at the end checks the conversion from seconds to
 * milliseconds without a bus.
 */
#include "platform/notification.h"

#include "fake_notification_server.h"
#include "session_bus_main.h"
#include "silence_check.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

namespace {

QString bus_address()
{
  return QString::fromStdString(test_session_bus_address());
}

// A connection of the client's side, separate from the fake service's.
QDBusConnection client_connection(const char* name)
{
  // Qt returns the existing connection when a name is already in use, so each test passes a name
  // of its own.
  return QDBusConnection::connectToBus(bus_address(), QString::fromLatin1(name));
}

NotificationBubble bubble(const char* title, int seconds)
{
  return {QString::fromLatin1(title), QStringLiteral("You have received a message on IRC."),
          seconds};
}

TEST(Notifier, SendsOneNotifyWithEveryField)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  Notifier notifier(client_connection("fields"));

  notifier.show(bubble("Tarnwick - work", 7));

  // Asserted, not merely expected, because front() on an empty list would be undefined.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
  const NotifyCall& call = server.calls().front();
  EXPECT_EQ(call.app_name, "Tarnwick");
  EXPECT_EQ(call.replaces_id, 0u);
  EXPECT_EQ(call.app_icon, "");
  EXPECT_EQ(call.summary, "Tarnwick - work");
  EXPECT_EQ(call.body, "You have received a message on IRC.");
  EXPECT_EQ(call.actions, (QStringList{"dismiss", "Dismiss"}));
  EXPECT_EQ(call.hints.value("suppress-sound"), QVariant(true));
  EXPECT_EQ(call.hints.size(), 1);
  EXPECT_EQ(call.expire_timeout, 7000);
  // The service records the call before its reply gets back to the notifier, hence a second wait
  // for the id.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.last_id() == 41u; }));
}

TEST(Notifier, EachBubbleReplacesTheOneBefore)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  Notifier notifier(client_connection("replaces"));
  QSignalSpy finished(&notifier, &Notifier::requestFinished);

  for (int i = 0; i < 3; ++i) {
    notifier.show(bubble("t", 0));
    // Waiting for each answer lets the new id arrive before the next show(), which gives the
    // replaces_id sequence 0, 41, 42.
    ASSERT_TRUE(finished.wait());
  }

  ASSERT_EQ(server.calls().size(), size_t{3});
  EXPECT_EQ(server.calls()[0].replaces_id, 0u);
  EXPECT_EQ(server.calls()[1].replaces_id, 41u);
  EXPECT_EQ(server.calls()[2].replaces_id, 42u);
  EXPECT_EQ(server.calls()[0].expire_timeout, -1);
}

// Requests made while the service has not answered yet must not lose the replace id: the newest
// waits for the answer, the ones in between are never shown.
TEST(Notifier, RequestsWhileWaitingAreHeldAndTheNewestWins)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  Notifier notifier(client_connection("held"));

  // No event loop runs between these three calls, so the answer to the first cannot be handled
  // before the third is requested.
  notifier.show(bubble("first", 1));
  notifier.show(bubble("second", 2));
  notifier.show(bubble("third", 3));

  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{2}; }));
  // Leaves time for an unwanted third call to turn up before the count is checked again.
  QTest::qWait(100);
  ASSERT_EQ(server.calls().size(), size_t{2});
  EXPECT_EQ(server.calls()[0].summary, "first");
  EXPECT_EQ(server.calls()[1].summary, "third");
  EXPECT_EQ(server.calls()[1].replaces_id, 41u);
  EXPECT_EQ(server.calls()[1].expire_timeout, 3000);
}

TEST(Notifier, NoServiceOnTheBusIsSilentAndLaterBubblesStillShow)
{
  // Made before the notifier, so that output from its construction is recorded too.
  SilenceCheck silence;
  Notifier notifier(client_connection("noservice"));
  QSignalSpy finished(&notifier, &Notifier::requestFinished);

  notifier.show(bubble("lost", 0));
  // requestFinished is expected after a failed request as well; without it the next bubble might
  // be held back for good.
  ASSERT_TRUE(finished.wait());
  EXPECT_EQ(notifier.last_id(), 0u);

  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  notifier.show(bubble("found", 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
  EXPECT_EQ(server.calls()[0].summary, "found");
  EXPECT_EQ(server.calls()[0].replaces_id, 0u);
  EXPECT_EQ(silence.said(), "");
}

TEST(Notifier, NoBusAtAllDoesNothing)
{
  SilenceCheck silence;
  Notifier notifier(QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/tarnwick-bus"), QStringLiteral("nobus")));
  QSignalSpy finished(&notifier, &Notifier::requestFinished);

  notifier.show(bubble("nowhere", 0));

  // With no connection no request is made, so the signal must stay away for the full 200 ms.
  EXPECT_FALSE(finished.wait(200));
  EXPECT_EQ(notifier.last_id(), 0u);
  EXPECT_EQ(silence.said(), "");
}

struct TimeoutCase {
  const char* name;
  int seconds;
  int32_t expected_ms;
};

void PrintTo(const TimeoutCase& c, std::ostream* out)
{
  *out << c.name;
}


class NotificationTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(NotificationTimeout, FromDurationInSeconds)
{
  EXPECT_EQ(notification_timeout_ms(GetParam().seconds), GetParam().expected_ms);
}

// With a 32-bit int, INT_MAX / 1000 is 2147483, which gives 2147483000 ms and still fits. One
// second more would be 2147484000, above INT_MAX (2147483647), so INT_MAX is expected.
INSTANTIATE_TEST_SUITE_P(
    Durations, NotificationTimeout,
    ::testing::ValuesIn(std::vector<TimeoutCase>{
        {"ZeroIsTheServiceDefault", 0, -1},
        {"NegativeIsTheServiceDefault", -3, -1},
        {"OneSecond", 1, 1000},
        {"LargestThatFits", INT_MAX / 1000, INT_MAX / 1000 * 1000},
        {"TooLargeIsCappedNotWrapped", INT_MAX / 1000 + 1, INT_MAX},
    }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
