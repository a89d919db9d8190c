#include <cerrno>
#include <cstdlib>

#include "net/tcp.h"
#include "net/tcp_io.h"

using namespace tarnwick::net;

namespace {

// The block mode that reads a length and allocates the body for it.
constexpr int kModeAllocate = 1;
// The block mode that reads exactly block->size bytes with no length before them.
constexpr int kModeBodyOnly = 2;

void encode_size(uint32_t size, unsigned char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(size >> (8 * i));
}

uint32_t decode_size(const unsigned char in[4]) {
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(in[i]) << (8 * i);
  return size;
}

// The four length bytes are read until all have arrived: a short read would otherwise turn the
// rest of the stream into garbage lengths.
int receive_size(int fd, uint32_t *size) {
  unsigned char prefix[4];
  if (recv_all(fd, reinterpret_cast<char *>(prefix), sizeof prefix, "recv size failed: %d\n") != 0) return -1;
  *size = decode_size(prefix);
  report_done_size("recv size: %u\n", *size);
  return 0;
}

int send_block(int fd, const data_t *block) {
  unsigned char prefix[4];
  encode_size(block->size, prefix);
  if (send_all(fd, reinterpret_cast<const char *>(prefix), sizeof prefix, "send size failed: %d\n") != 0) return -1;
  report_done_size("send size: %u\n", block->size);
  return send_all(fd, block->data, block->size, "send msg failed: %d\n");
}

}  // namespace

extern "C" {

int sendbytes_tcp(network_t *net, data_t *block, int free_after) {
  const int result = send_block(record_socket(net), block);
  if (free_after != 0) {
    std::free(block->data);
    block->data = nullptr;
  }
  return result;
}

int getbytes_tcp(network_t *net, data_t *block, int mode) {
  const int fd = record_socket(net);
  if (mode != kModeBodyOnly) {
    // Outside the allocating mode the caller's block->size says how much room data has; a peer
    // must not be able to announce more than that and write past it.
    const uint32_t room = block->size;
    if (receive_size(fd, &block->size) != 0) return -1;
    if (mode != kModeAllocate && block->size > room) {
      report_failure("recv msg failed: %d\n", EMSGSIZE);
      return -1;
    }
  }
  char *allocated = nullptr;
  if (mode == kModeAllocate) {
    allocated = static_cast<char *>(std::malloc(block->size > 0 ? block->size : 1));
    if (allocated == nullptr) return -1;
    block->data = allocated;
  }
  if (recv_all(fd, block->data, block->size, "recv msg failed: %d\n") != 0) {
    if (allocated != nullptr) {
      std::free(allocated);
      block->data = nullptr;
    }
    return -1;
  }
  return 0;
}

}  // extern "C"
