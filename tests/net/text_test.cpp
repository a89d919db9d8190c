/*
 * Runs sendtext_tcp and gettext_tcp over real loopback connections. The sending tests compare what
 * reaches the peer. The receiving tests put raw bytes or a close on the other end, from a second
 * thread where the reader has to be waiting or the data may not fit the socket buffers.
 * gettext_tcp returns the size of the next message but leaves it stored, so take must follow
 * before the next call can move on. The captured console shows which failures print a line and
 * which stay silent.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "console_capture.h"
#include "loopback.h"
#include "net/tcp.h"

namespace {

using namespace std::chrono_literals;
using tarnwick::test::Connection;
using tarnwick::test::ConsoleCapture;
using tarnwick::test::IrcBuffer;

// ASSERT_EQ returns from this helper only, so the calling test carries on after a failed send.
void send_raw(const network_t &net, const std::string &bytes) {
  ASSERT_EQ(::send(net.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Waits up to 5 s, since bytes sent on loopback need not be readable at once.
bool readable_soon(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, 5000) == 1;
}

TEST(SendText, SixCharactersWithSpanEightSendExactlyTheTextAndCrLf) {
  Connection connection;
  IrcBuffer framing;
  // Six characters and two zero bytes. The span covers all eight, but the peer must see CR LF in
  // place of the zeros.
  char text[8] = "NICK a";
  ConsoleCapture capture;
  EXPECT_EQ(sendtext_tcp(&connection.client, &framing.buffer, text, 8), 0);
  // read_to_end returns only at the end of the stream, so the client has to close first.
  close_tcp(&connection.client);
  EXPECT_EQ(tarnwick::test::read_to_end(connection.peer.socket), "NICK a\r\n");
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "");
}

TEST(SendText, ASpanShorterThanTheDelimiterIsRefusedAndNothingIsSent) {
  Connection connection;
  IrcBuffer framing;
  char text[4] = "abc";
  ConsoleCapture capture;
  EXPECT_EQ(sendtext_tcp(&connection.client, &framing.buffer, text, 1), -1);
  EXPECT_STREQ(text, "abc");
  // 22 is EINVAL on Linux: a span of 1 cannot hold the two bytes of CR LF.
  EXPECT_EQ(capture.err(), "send msg failed: 22\n");
  close_tcp(&connection.client);
  EXPECT_EQ(tarnwick::test::read_to_end(connection.peer.socket), "");
}

// Without MSG_NOSIGNAL the second send to a reset peer raises SIGPIPE and ends this process.
TEST(SendText, APeerThatWentAwayGivesMinusOneAndALineNotSigpipe) {
  Connection connection;
  IrcBuffer framing;
  close_tcp(&connection.peer);
  ConsoleCapture capture;
  int result = 0;
  // The first sends may succeed, because the peer's reset arrives later. 400 tries with 5 ms
  // between them allow about 2 s for it.
  for (int attempt = 0; attempt < 400 && result == 0; ++attempt) {
    char text[9] = "PING :x";
    result = sendtext_tcp(&connection.client, &framing.buffer, text, 9);
    if (result == 0) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(result, -1);
  const std::string err = capture.err();
  // On Linux 32 is EPIPE and 104 is ECONNRESET. Which one comes depends on when the reset is
  // noticed.
  EXPECT_TRUE(err == "send msg failed: 32\n" || err == "send msg failed: 104\n") << err;
}

TEST(GetText, ACrLfSplitAcrossTwoSegmentsIsOneMessage) {
  Connection connection;
  IrcBuffer framing;
  std::thread server([&] {
    send_raw(connection.peer, "PING :x\r");
    // The pause lets the reader meet a CR with no LF behind it: 8 bytes are there, and the ninth
    // completes the message.
    std::this_thread::sleep_for(20ms);
    send_raw(connection.peer, "\nPING :y\r\n");
  });
  ConsoleCapture capture;
  EXPECT_EQ(gettext_tcp(&connection.client, &framing.buffer), 9);
  EXPECT_EQ(framing.take(), "PING :x\r\n");
  server.join();
  EXPECT_EQ(gettext_tcp(&connection.client, &framing.buffer), 9);
  EXPECT_EQ(framing.take(), "PING :y\r\n");
  EXPECT_EQ(capture.out() + capture.err(), "");
}

// Each line taken moves what is stored behind it, so a flood must not be swallowed whole.
TEST(GetText, AFloodIsReceivedAFewKilobytesAtATimeAndEveryLineComesThrough) {
  Connection connection;
  IrcBuffer framing;
  std::string flood;
  // Counting from 100000 keeps each number at six digits, so every line has 17 + 6 + 2 = 25 bytes
  // and the flood 50000.
  for (int i = 0; i < 2000; ++i) flood += "PRIVMSG #c :line " + std::to_string(100000 + i) + "\r\n";
  std::thread server([&] { send_raw(connection.peer, flood); });
  int peak = 0;
  std::string received;
  for (int i = 0; i < 2000; ++i) {
    if (gettext_tcp(&connection.client, &framing.buffer) != 25) break;
    // Measured before take, so the line about to be removed still counts.
    peak = std::max(peak, framing.buffer.length);
    received += framing.take();
  }
  server.join();
  EXPECT_EQ(received, flood);
  EXPECT_LT(peak, 8192 + 512);  // one receive and the partial line before it
}

TEST(GetText, TwoStoredMessagesAreReturnedWithoutReceivingMore) {
  Connection connection;
  IrcBuffer framing;
  buffer_write_data(&framing.buffer, "PING :a\r\nPING :b\r\n", 18);
  send_raw(connection.peer, "PENDING");
  // The seven bytes must have arrived before the call, or finding them unread afterwards would
  // prove nothing.
  ASSERT_TRUE(readable_soon(connection.client.socket));
  EXPECT_EQ(gettext_tcp(&connection.client, &framing.buffer), 9);
  // Both 9-byte messages are still stored: gettext_tcp has only reported the first.
  EXPECT_EQ(framing.buffer.length, 18);
  char pending[16];
  EXPECT_EQ(::recv(connection.client.socket, pending, sizeof pending, MSG_PEEK | MSG_DONTWAIT), 7);
}

TEST(GetText, APeerClosingWhileWeWaitGivesMinusOneAndTheClosedLine) {
  Connection connection;
  IrcBuffer framing;
  std::thread server([&] {
    std::this_thread::sleep_for(50ms);
    close_tcp(&connection.peer);
  });
  ConsoleCapture capture;
  EXPECT_EQ(gettext_tcp(&connection.client, &framing.buffer), -1);
  server.join();
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "connection already closed\n");
}

// The connect time-out closes the record from its timer thread while the reader is blocked.
TEST(GetText, CloseFromAnotherThreadEndsABlockedReceive) {
  Connection connection;
  IrcBuffer framing;
  // On Linux, closing a descriptor does not by itself wake a recv blocked on it in another thread,
  // so this test needs close_tcp to shut the connection down too.
  network_t reader = connection.client;  // the same socket, so the closer owns the record
  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    close_tcp(&connection.client);
  });
  ConsoleCapture capture;
  EXPECT_EQ(gettext_tcp(&reader, &framing.buffer), -1);
  closer.join();
  EXPECT_EQ(capture.err(), "connection already closed\n");
}

TEST(GetText, MoreThanTheLimitWithoutDelimiterFailsSilently) {
  Connection connection;
  IrcBuffer framing;
  // 600 bytes without CR LF are past the 512-byte line limit, so no valid message can come of
  // them.
  send_raw(connection.peer, std::string(600, 'x'));
  ConsoleCapture capture;
  EXPECT_EQ(gettext_tcp(&connection.client, &framing.buffer), -1);
  EXPECT_EQ(capture.out() + capture.err(), "");
}

TEST(GetText, AFailedReceiveReportsTheErrorCode) {
  IrcBuffer framing;
  network_t empty{};
  ConsoleCapture capture;
  EXPECT_EQ(gettext_tcp(&empty, &framing.buffer), -1);
  // 9 is EBADF on Linux.
  EXPECT_EQ(capture.err(), "recv msg failed: 9\n");
}

}  // namespace
