/*
 * Checks how TCP endpoints are opened, accepted and closed, using real loopback sockets and
 * comparing the console text exactly. The tests start with the walk over a prepared address list,
 * go on to connecting by host and service text, and then cover binding, accepting and closing. A
 * common rule runs through them: a failed call returns -1 and leaves its network_t record zeroed,
 * while a successful one fills it and the test releases it with close_tcp.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "loopback.h"
#include "net/tcp.h"
#include "net/tcp_connect.h"

namespace {

using tarnwick::net::connect_first_address;
using tarnwick::test::AddressList;
using tarnwick::test::ConsoleCapture;
using tarnwick::test::Listener;
using tarnwick::test::RefusingPort;

// A socket value of 0 stands for no socket, so a zeroed record counts as empty even though 0 is
// also a valid descriptor number.
bool empty_record(const network_t &net) { return net.host == nullptr && net.port == 0 && net.socket == 0; }

// The refusal must leave no trace in the output. The record keeps the host and service texts
// passed in, so its port is 6667 although the connection went to the listener's own port.
TEST(ConnectWalk, FirstAddressRefusingSecondListeningConnectsToTheSecondAndSaysSoOnce) {
  RefusingPort refusing;
  Listener listening;
  const AddressList addresses({{refusing.port}, {listening.port}});
  network_t net{};
  ConsoleCapture capture;
  ASSERT_EQ(connect_first_address(&net, addresses.head(), "irc.example.org", "6667"), 0);
  EXPECT_EQ(capture.out(), "connect...done\n");
  EXPECT_EQ(capture.err(), "");
  EXPECT_STREQ(net.host, "irc.example.org");
  EXPECT_EQ(net.port, 6667);
  // The listener never accepts here; a pending connection is enough to prove that the second
  // address was reached.
  EXPECT_TRUE(tarnwick::test::connection_pending(listening.net.socket));
  close_tcp(&net);
}

// The recorded port is parsed from the service text, not taken from the connected address. Text
// that is not wholly decimal gives 0, so "6667x" does not become 6667, and the connection still
// succeeds.
struct ServiceCase {
  const char *name;
  const char *service;
  int port;
};

const ServiceCase kServiceCases[] = {
    {"DecimalService", "6667", 6667},
    {"NamedServiceGivesZero", "ircd", 0},
    {"TrailingLettersGiveZero", "6667x", 0},
    {"EmptyServiceGivesZero", "", 0},
};

class ConnectedPort : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ConnectedPort, IsTheDecimalValueOfTheServiceText) {
  Listener listening;
  const AddressList addresses(std::vector<AddressList::Entry>{{listening.port}});
  network_t net{};
  ASSERT_EQ(connect_first_address(&net, addresses.head(), "127.0.0.1", GetParam().service), 0);
  EXPECT_EQ(net.port, GetParam().port);
  close_tcp(&net);
}

INSTANTIATE_TEST_SUITE_P(Services, ConnectedPort, ::testing::ValuesIn(kServiceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two refusals still give one error line, because failure is reported for the whole walk and not
// per address.
TEST(ConnectWalk, EveryAddressRefusingFailsWithOneLineAndLeavesTheRecordEmpty) {
  RefusingPort first;
  RefusingPort second;
  const AddressList addresses({{first.port}, {second.port}});
  network_t net{};
  ConsoleCapture capture;
  EXPECT_EQ(connect_first_address(&net, addresses.head(), "127.0.0.1", "1"), -1);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "connect to all address failed\n");
  EXPECT_TRUE(empty_record(net));
}

// A null head is the empty list, and it has to end in the same message and the same empty record
// as a list of refusals.
TEST(ConnectWalk, AnEmptyAddressListFailsLikeOneThatRefuses) {
  network_t net{};
  ConsoleCapture capture;
  EXPECT_EQ(connect_first_address(&net, nullptr, "127.0.0.1", "1"), -1);
  EXPECT_EQ(capture.err(), "connect to all address failed\n");
  EXPECT_TRUE(empty_record(net));
}

// Unlike a refused connection, a failed socket creation stops the walk. The second entry names a
// listening port, yet nothing may arrive there and nothing is printed.
TEST(ConnectWalk, ASocketThatCannotBeCreatedEndsTheWalkSilently) {
  Listener listening;
  const AddressList addresses({{listening.port, 0}, {listening.port}});
  network_t net{};
  ConsoleCapture capture;
  EXPECT_EQ(connect_first_address(&net, addresses.head(), "127.0.0.1", "1"), -1);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "");
  EXPECT_TRUE(empty_record(net));
  EXPECT_FALSE(tarnwick::test::connection_pending(listening.net.socket));
}

TEST(ConnectTcp, LoopbackByNumberConnectsAndKeepsTheHostTextGiven) {
  Listener listening;
  const std::string service = std::to_string(listening.port);
  network_t net{};
  ConsoleCapture capture;
  ASSERT_EQ(connect_tcp(&net, "127.0.0.1", service.c_str()), 0);
  EXPECT_EQ(capture.out(), "getting address info...done\nconnect...done\n");
  EXPECT_EQ(capture.err(), "");
  EXPECT_STREQ(net.host, "127.0.0.1");
  EXPECT_EQ(net.port, listening.port);
  network_t accepted{};
  // Connecting first and accepting later works on one thread because the kernel completes the
  // handshake for a listening socket by itself.
  ASSERT_EQ(accept_tcp(&listening.net, &accepted), 0);
  EXPECT_STREQ(accepted.host, "127.0.0.1");
  // The accepted record describes the remote side, so its port is the one the system gave the
  // client, not the listening port.
  EXPECT_EQ(accepted.port, tarnwick::test::local_port(net.socket));
  close_tcp(&accepted);
  close_tcp(&net);
}

TEST(ConnectTcp, AnUnresolvableNameFailsAndEmptiesTheRecord) {
  char stale[] = "stale";
  // The record starts with nonzero leftovers to prove that failure clears them. The host points at
  // a local array, so connect_tcp must overwrite the old pointer and not free it.
  network_t net{stale, 7, 42};
  ConsoleCapture capture;
  // The .invalid top-level domain is reserved and never resolves, which makes the lookup fail on
  // purpose.
  EXPECT_EQ(connect_tcp(&net, "nonexistent.invalid", "6667"), -1);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "getting address info failed\n");
  EXPECT_TRUE(empty_record(net));
}

// Separates the two stages: the lookup line appears on standard output, then the connection
// failure on standard error.
TEST(ConnectTcp, ARefusingPortResolvesThenFailsToConnect) {
  RefusingPort refusing;
  network_t net{};
  ConsoleCapture capture;
  EXPECT_EQ(connect_tcp(&net, "127.0.0.1", std::to_string(refusing.port).c_str()), -1);
  EXPECT_EQ(capture.out(), "getting address info...done\n");
  EXPECT_EQ(capture.err(), "connect to all address failed\n");
  EXPECT_TRUE(empty_record(net));
}

TEST(BindTcp, ListensAndReportsEachStep) {
  network_t net{};
  ConsoleCapture capture;
  // Port "0" lets the system choose a free port. The record keeps the 0 that was asked for, so the
  // real number has to be read from the socket.
  ASSERT_EQ(bind_tcp(&net, "127.0.0.1", "0"), 0);
  EXPECT_EQ(capture.out(), "create socket...done\nbind socket...done\nlisten...done\n");
  EXPECT_EQ(capture.err(), "");
  EXPECT_STREQ(net.host, "127.0.0.1");
  EXPECT_EQ(net.port, 0);
  EXPECT_GT(tarnwick::test::local_port(net.socket), 0);
  close_tcp(&net);
}

// Counterpart to binding port 0: with a definite number, the record and the socket must agree. The
// inner scope ends before the bind so that the probe's listener has let go of the port.
TEST(BindTcp, TheDecimalPortIsKeptInTheRecord) {
  int port = 0;
  {
    Listener probe;  // finds a free port number and releases it again
    port = probe.port;
  }
  network_t net{};
  // Another process may take the port in between; only then is this inconclusive.
  if (bind_tcp(&net, "127.0.0.1", std::to_string(port).c_str()) != 0) {
    GTEST_SKIP() << "port taken meanwhile";
  }
  EXPECT_EQ(net.port, port);
  EXPECT_EQ(tarnwick::test::local_port(net.socket), port);
  close_tcp(&net);
}

// The flag selects the occupying listener's port in place of "0", so the first two cases fail on
// the address alone and the third on the port.
struct BindFailureCase {
  const char *name;
  const char *address;
  bool port_in_use;
};

const BindFailureCase kBindFailures[] = {
    {"NotADottedAddress", "irc.example.org", false},
    {"OctetOutOfRange", "256.1.1.1", false},
    {"PortAlreadyListening", "127.0.0.1", true},
};

class BindFailure : public ::testing::TestWithParam<BindFailureCase> {};

TEST_P(BindFailure, ClosesTheSocketAndLeavesTheRecordEmpty) {
  Listener occupying;
  const std::string port = GetParam().port_in_use ? std::to_string(occupying.port) : "0";
  network_t net{};
  // The capture is set up before the descriptor number is probed, since anything opened between
  // the probe and the bind could take that number.
  ConsoleCapture capture;
  // The lowest free descriptor is the one the failed bind's socket gets.
  const int next_descriptor = ::open("/dev/null", O_RDONLY);
  ::close(next_descriptor);
  EXPECT_EQ(bind_tcp(&net, GetParam().address, port.c_str()), -1);
  // The socket is created before the address is rejected, so each of these failures has a
  // descriptor to give back.
  EXPECT_EQ(capture.out(), "create socket...done\n");
  EXPECT_EQ(capture.err(), "bind socket failed\n");
  EXPECT_TRUE(empty_record(net));
  // If the probe had failed with -1, the next check would pass without proving anything, as -1 is
  // never an open descriptor.
  EXPECT_GE(next_descriptor, 0);
  EXPECT_FALSE(tarnwick::test::descriptor_open(next_descriptor));
}

INSTANTIATE_TEST_SUITE_P(Addresses, BindFailure, ::testing::ValuesIn(kBindFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// The expected lines carry Linux error codes: 22 is EINVAL, from accepting on a socket that is not
// listening, and 9 is EBADF, for the record without a socket.
struct AcceptFailureCase {
  const char *name;
  bool from_connected_socket;  // else from an empty record
  const char *line;
};

const AcceptFailureCase kAcceptFailures[] = {
    {"OnASocketThatDoesNotListen", true, "accept failed: 22\n"},
    {"OnAnEmptyRecord", false, "accept failed: 9\n"},
};

class AcceptFailure : public ::testing::TestWithParam<AcceptFailureCase> {};

TEST_P(AcceptFailure, ReportsTheErrorCodeAndFillsNothing) {
  tarnwick::test::Connection connection;
  network_t zeroed{};
  network_t *server = GetParam().from_connected_socket ? &connection.client : &zeroed;
  network_t accepted{};
  ConsoleCapture capture;
  EXPECT_EQ(accept_tcp(server, &accepted), -1);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), GetParam().line);
  // The output record must stay empty on failure, so a caller never finds a half-filled client in
  // it.
  EXPECT_TRUE(empty_record(accepted));
}

INSTANTIATE_TEST_SUITE_P(Servers, AcceptFailure, ::testing::ValuesIn(kAcceptFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CloseTcp, AZeroedRecordClosesNothingNotEvenDescriptorZero) {
  // Make sure descriptor 0 is open, so that closing it by mistake would show.
  if (!tarnwick::test::descriptor_open(0)) {
    // open returns the lowest free descriptor, so with 0 closed it must return 0; the assertion
    // confirms that.
    ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
  }
  network_t net{};
  close_tcp(&net);
  EXPECT_TRUE(tarnwick::test::descriptor_open(0));
  EXPECT_TRUE(empty_record(net));
}

TEST(CloseTcp, ClosesTheSocketFreesTheHostAndEmptiesTheRecord) {
  tarnwick::test::Connection connection;
  // The number is saved first because closing resets the field, and it is needed afterwards to ask
  // whether the descriptor is really closed.
  const int fd = connection.client.socket;
  close_tcp(&connection.client);
  EXPECT_TRUE(empty_record(connection.client));
  EXPECT_FALSE(tarnwick::test::descriptor_open(fd));
  close_tcp(&connection.client);  // a second close is a no-op
  // The peer reads an immediate end of stream, so closing sent no bytes of its own.
  EXPECT_EQ(tarnwick::test::read_to_end(connection.peer.socket), "");
}

// Start and stop are paired here, and neither may write to the console, since other tests compare
// captured output exactly.
TEST(SocketLibrary, StartsAndStopsSilently) {
  ConsoleCapture capture;
  EXPECT_EQ(WSAinit_tcp(), 0);
  WSAdestroy_tcp();
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "");
}

}  // namespace
