/*
 * Exercises sending and receiving of length-prefixed blocks over a loopback TCP connection,
 * checking return values, bytes on the wire and the exact console lines. A Connection supplies two
 * joined endpoints, client and peer. Some tests put raw bytes on one end to control what the
 * receiver sees, others read the raw stream to see what the sender wrote, and the round trip runs
 * both functions against each other. The last argument of getbytes_tcp picks the mode: 0 fills the
 * caller's room, 1 allocates, 2 reads a fixed count with no length in front.
 */
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "loopback.h"
#include "net/tcp.h"

namespace {

using namespace std::chrono_literals;
using tarnwick::test::Connection;
using tarnwick::test::ConsoleCapture;

// MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE would end
// the whole test process. The fatal assertion leaves only this helper, so the calling test carries
// on.
void send_raw(const network_t &net, const std::string &bytes) {
  ASSERT_EQ(::send(net.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// The i / 251 term keeps the bytes from simply repeating every 256 positions, so a shifted or lost
// chunk shows up: byte 0 is 0, while byte 256 is 256 * 7 + 1 = 1793, which is 1 modulo 256.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Sender and receiver print from different threads in either order; sorting gives one fixed text
// to compare, with the recv line before the send line.
std::string sorted_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const auto &line : lines) joined += line + "\n";
  return joined;
}

TEST(SendBytes, ABlockOfSizeZeroSendsOnlyItsLength) {
  Connection connection;
  data_t block{0, nullptr};
  ConsoleCapture capture;
  EXPECT_EQ(sendbytes_tcp(&connection.client, &block, 0), 0);
  EXPECT_EQ(capture.out(), "send size: 0\n");
  EXPECT_EQ(capture.err(), "");
  close_tcp(&connection.client);
  // The client is closed first because reading to the end finishes only when the stream does. What
  // remains is the four-byte length, all zero.
  EXPECT_EQ(tarnwick::test::read_to_end(connection.peer.socket), std::string(4, '\0'));
}

TEST(SendBytes, TheLengthGoesFirstInLittleEndianOrder) {
  Connection connection;
  // 258 is 0x0102, so its two low bytes differ and a wrong byte order would show: the wire must
  // carry 02 01 00 00.
  std::string body = pattern(258);
  data_t block{258, body.data()};
  EXPECT_EQ(sendbytes_tcp(&connection.client, &block, 0), 0);
  close_tcp(&connection.client);
  // The explicit count of 4 keeps the zero bytes, which would otherwise end the literal.
  EXPECT_EQ(tarnwick::test::read_to_end(connection.peer.socket), std::string("\x02\x01\x00\x00", 4) + body);
}

TEST(SendBytes, FreeAfterReleasesTheBlockOnFailureToo) {
  network_t empty{};
  data_t block{5, static_cast<char *>(std::malloc(5))};
  ConsoleCapture capture;
  // The third argument asks for the block to be freed after the call. Code 9 is EBADF on Linux,
  // the result expected for a record whose socket is 0.
  EXPECT_EQ(sendbytes_tcp(&empty, &block, 1), -1);
  EXPECT_EQ(block.data, nullptr);  // a leak here would also fail the sanitizer run
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "send size failed: 9\n");
}

// The size is the body length in bytes, and the mode is passed straight to getbytes_tcp.
struct RoundTripCase {
  const char *name;
  uint32_t size;
  int mode;
};

const RoundTripCase kRoundTrips[] = {
    {"EmptyBlockAllocated", 0, 1},
    {"SmallBlockAllocated", 1, 1},
    {"LargerThanTheSocketBuffersAllocated", 4 * 1024 * 1024, 1},
    {"SmallBlockIntoCallersRoom", 3, 0},
    {"LargerThanTheSocketBuffersIntoCallersRoom", 4 * 1024 * 1024, 0},
};

class BlockRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BlockRoundTrip, ArrivesWholeAndBothEndsReportTheSize) {
  const RoundTripCase &c = GetParam();
  Connection connection;
  const std::string body = pattern(c.size);
  // The 16 spare bytes make the capacity passed in differ from the size announced, so the later
  // size check proves the field was overwritten: 3 bytes arrive in a room of 19.
  std::vector<char> room(c.size + 16);
  data_t received{static_cast<uint32_t>(room.size()), c.mode == 1 ? nullptr : room.data()};
  ConsoleCapture capture;
  int sent = -1;
  // Sending needs its own thread: a body larger than the socket buffers blocks the sender until
  // someone reads, so doing both in sequence would hang.
  std::thread sender([&] {
    // The extra byte keeps the request above zero for an empty body, since malloc(0) may return
    // null.
    data_t block{c.size, static_cast<char *>(std::malloc(c.size + 1))};
    std::memcpy(block.data, body.data(), c.size);
    sent = sendbytes_tcp(&connection.client, &block, 1);
  });
  EXPECT_EQ(getbytes_tcp(&connection.peer, &received, c.mode), 0);
  // Joining comes before reading the sent result and the captured text, both of which the sender
  // thread writes.
  sender.join();
  EXPECT_EQ(sent, 0);
  // Fatal because the comparison below reads as many bytes as the body has from the received
  // pointer.
  ASSERT_EQ(received.size, c.size);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), received.data));
  const std::string size = std::to_string(c.size);
  EXPECT_EQ(sorted_lines(capture.out()), "recv size: " + size + "\nsend size: " + size + "\n");
  EXPECT_EQ(capture.err(), "");
  // In mode 1 the caller owns the received memory; in mode 0 it belongs to the room vector and
  // must not be freed.
  if (c.mode == 1) std::free(received.data);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlockRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

// Here the size field is an input, the exact count to read. Eight bytes are sent and six are
// wanted, so taking too many or treating the first four as a length would both show.
TEST(GetBytes, ModeTwoReadsExactlyTheGivenSizeWithoutALength) {
  Connection connection;
  send_raw(connection.peer, "abcdefgh");
  char room[6];
  data_t block{6, room};
  ConsoleCapture capture;
  EXPECT_EQ(getbytes_tcp(&connection.client, &block, 2), 0);
  EXPECT_EQ(std::string(room, 6), "abcdef");
  EXPECT_EQ(capture.out() + capture.err(), "");
}

TEST(GetBytes, ALengthSplitAcrossTwoSegmentsIsStillReadWhole) {
  Connection connection;
  // Without TCP_NODELAY the kernel may hold back small writes. Together with the pause it makes
  // the reader likely to meet two bytes of the length on their own.
  const int no_delay = 1;
  ::setsockopt(connection.peer.socket, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  std::thread server([&] {
    send_raw(connection.peer, std::string("\x05\x00", 2));
    std::this_thread::sleep_for(20ms);
    send_raw(connection.peer, std::string("\x00\x00", 2) + "hello");
  });
  data_t block{0, nullptr};
  ConsoleCapture capture;
  EXPECT_EQ(getbytes_tcp(&connection.client, &block, 1), 0);
  server.join();
  ASSERT_EQ(block.size, 5u);
  EXPECT_EQ(std::string(block.data, 5), "hello");
  EXPECT_EQ(capture.out(), "recv size: 5\n");
  std::free(block.data);
}

TEST(GetBytes, AnAnnouncedBlockLargerThanTheCallersRoomIsRefused) {
  Connection connection;
  // The announced length is 0x0a, or 10, against a room of 8. The length is still reported before
  // the refusal, and code 90 is EMSGSIZE on Linux.
  send_raw(connection.peer, std::string("\x0a\x00\x00\x00", 4) + "0123456789");
  char room[8];
  // The filler shows that a refused block leaves the room untouched, with no partial copy.
  std::memset(room, '#', sizeof room);
  data_t block{sizeof room, room};
  ConsoleCapture capture;
  EXPECT_EQ(getbytes_tcp(&connection.client, &block, 0), -1);
  EXPECT_EQ(std::string(room, sizeof room), std::string(8, '#'));
  EXPECT_EQ(capture.out(), "recv size: 10\n");
  EXPECT_EQ(capture.err(), "recv msg failed: 90\n");
}

// The bytes are a std::string because they hold zeros that a plain C string would cut off. The
// last field is the expected standard output, filled only when the whole length arrived.
struct TruncatedCase {
  const char *name;
  std::string sent_before_close;
  const char *out;
};

const TruncatedCase kTruncated[] = {
    {"ClosedBeforeTheLength", "", ""},
    {"ClosedInsideTheLength", std::string("\x0a\x00", 2), ""},
    {"ClosedInsideTheBody", std::string("\x0a\x00\x00\x00", 4) + "abc", "recv size: 10\n"},
};

class GetBytesTruncated : public ::testing::TestWithParam<TruncatedCase> {};

TEST_P(GetBytesTruncated, FailsWithTheClosedLineAndFreesWhatItAllocated) {
  Connection connection;
  if (!GetParam().sent_before_close.empty()) send_raw(connection.peer, GetParam().sent_before_close);
  // Closing after the bytes lets the receiver read what was sent and then meet the end of the
  // stream.
  close_tcp(&connection.peer);
  data_t block{0, nullptr};
  ConsoleCapture capture;
  EXPECT_EQ(getbytes_tcp(&connection.client, &block, 1), -1);
  // Matters most for the case cut inside the body, where the length of 10 was already known and
  // only 3 bytes followed.
  EXPECT_EQ(block.data, nullptr);
  EXPECT_EQ(capture.out(), GetParam().out);
  EXPECT_EQ(capture.err(), "connection already closed\n");
}

INSTANTIATE_TEST_SUITE_P(Peers, GetBytesTruncated, ::testing::ValuesIn(kTruncated),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
