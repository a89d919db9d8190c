/*
 * Opens a TCP connection to a VNC server on the loopback, walks through the RFB 3.3 handshake in
 * the constructor, and afterwards only writes input events. Each event is packed into a byte
 * vector, high byte first, and handed to the member send. The members send and receive loop until
 * the full count has moved, which keeps both sides at the same place in the stream. After the
 * handshake nothing is read from the server.
 */
#include "rfb_keyboard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarnwick::test {

namespace {

constexpr unsigned kKeysymReturn = 0xff0d;
constexpr std::uint8_t kKeyEvent = 4;
constexpr std::uint8_t kPointerEvent = 5;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// High half first: 0xff0d goes out as 00 00 ff 0d.
void put32(std::vector<std::uint8_t>& out, unsigned value) {
  put16(out, value >> 16);
  put16(out, value & 0xffff);
}

}  // namespace

RfbKeyboard::RfbKeyboard(int port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // A socket whose connect failed is in an unspecified state, so each attempt starts with a new
    // one.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    ::close(fd_);
    fd_ = -1;
    // Looked at after a failed attempt, so at least one connect is tried.
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no VNC server");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // version, security (3.3: the server names it; 1 = none), ClientInit (shared), ServerInit
  char version[12];
  receive(version, sizeof version);
  // Twelve bytes, newline included; the literal's terminating null must stay out of the stream.
  send("RFB 003.003\n", 12);
  std::uint8_t security[4];
  receive(security, sizeof security);
  // The type is a big-endian 32-bit number, so 1 arrives as 00 00 00 01.
  if (security[3] != 1) throw std::runtime_error("VNC server asks for authentication");
  const std::uint8_t shared = 1;
  send(&shared, 1);
  std::uint8_t init[24];
  receive(init, sizeof init);
  // The name's length fills the last four of the 24 fixed bytes. The name is read and dropped,
  // which finishes ServerInit.
  const std::uint32_t name_length = (init[20] << 24) | (init[21] << 16) | (init[22] << 8) | init[23];
  std::vector<std::uint8_t> name(name_length);
  if (name_length > 0) receive(name.data(), name.size());
}

RfbKeyboard::~RfbKeyboard() {
  if (fd_ >= 0) ::close(fd_);
}

void RfbKeyboard::tap(int x, int y) {
  // The button mask: 1 holds the first button down, 0 lets it go at the same point.
  for (unsigned buttons : {1u, 0u}) {
    std::vector<std::uint8_t> event{kPointerEvent, static_cast<std::uint8_t>(buttons)};
    put16(event, static_cast<unsigned>(x));
    put16(event, static_cast<unsigned>(y));
    send(event.data(), event.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Latin-1 keysyms equal the character codes ('A' is 0x41). The unsigned type keeps a byte above
// 0x7f from turning into a huge keysym.
void RfbKeyboard::type(const std::string& text) {
  for (unsigned char c : text) key(c);
}

void RfbKeyboard::press_return() { key(kKeysymReturn); }

void RfbKeyboard::key(unsigned keysym) {
  for (std::uint8_t down : {1, 0}) {
    // Message type, down flag and two padding bytes; the keysym makes it eight bytes.
    std::vector<std::uint8_t> event{kKeyEvent, down, 0, 0};
    put32(event, keysym);
    send(event.data(), event.size());
  }
}

void RfbKeyboard::send(const void* bytes, std::size_t size) {
  const auto* cursor = static_cast<const char*>(bytes);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed connection into an error return, where SIGPIPE would end the
    // test process.
    const ssize_t sent = ::send(fd_, cursor, size, MSG_NOSIGNAL);
    if (sent <= 0) throw std::runtime_error("VNC connection lost");
    cursor += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

void RfbKeyboard::receive(void* bytes, std::size_t size) {
  auto* cursor = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t got = ::recv(fd_, cursor, size, 0);
    // Zero means the server closed the connection, even in the middle of a message.
    if (got <= 0) throw std::runtime_error("VNC connection lost");
    cursor += got;
    size -= static_cast<std::size_t>(got);
  }
}

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose; getsockname then reads the choice back. If either call fails, 0
  // is returned.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

}  // namespace tarnwick::test
