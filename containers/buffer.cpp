#include "containers/buffer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Growth base, default initial capacity and shrink floor at once: a quarter MiB holds hundreds of
// IRC lines, so a normal session grows at most once, while a flood still has a bounded footprint.
constexpr int64_t kBase = 262144;

std::string_view stored(const buffer_t *buffer) {
  return {buffer->data, static_cast<size_t>(buffer->length)};
}

// Offset of the first delimiter, or -1. Always searched from the front: the stored bytes are
// short and caching a position would have to survive every move of the data.
int64_t buffer_find_delimiter(const buffer_t *buffer) {
  if (buffer->data == nullptr) return -1;
  const size_t at = stored(buffer).find(
      std::string_view(buffer->delimiter, static_cast<size_t>(buffer->delimiter_length)));
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

int buffer_reallocate(buffer_t *buffer, int64_t capacity) {
  if (capacity > INT32_MAX) return -1;
  auto *data = static_cast<char *>(std::malloc(static_cast<size_t>(capacity)));
  if (data == nullptr) return -1;
  if (buffer->length > 0) std::memcpy(data, buffer->data, static_cast<size_t>(buffer->length));
  std::free(buffer->data);
  buffer->data = data;
  buffer->capacity = static_cast<int32_t>(capacity);
  return 0;
}

// The smallest base * factor^k strictly above need.
int buffer_grow(buffer_t *buffer, int64_t need, int64_t base, int64_t factor) {
  int64_t capacity = base;
  while (capacity <= need) {
    if (capacity > INT32_MAX) return -1;
    capacity *= factor;
  }
  return buffer_reallocate(buffer, capacity);
}

// Keeps at least one byte free for the next receive. Filling the buffer exactly (a receive that
// used every free byte) grows by 4 rather than 2: the peer is sending faster than we read.
int buffer_adjust_capacity(buffer_t *buffer, int64_t adding) {
  const int64_t need = buffer->length + adding;
  if (need > buffer->capacity) return buffer_grow(buffer, need, kBase, 2);
  if (need == buffer->capacity) return buffer_grow(buffer, need, kBase, 4);
  if (buffer->capacity > kBase && need < buffer->capacity / 2) {
    const int64_t half = buffer->capacity / 2;
    return buffer_reallocate(buffer, half < kBase ? kBase : half);
  }
  return 0;
}

// Removes the first complete message; its size, or the 0 / -1 of the data size when none.
int buffer_take(buffer_t *buffer, char *destination, int destination_size) {
  const int size = buffer_get_avaiable_data_size(buffer);
  if (size > destination_size) return -1;
  if (size <= 0) return size;
  if (destination != nullptr) std::memcpy(destination, buffer->data, static_cast<size_t>(size));
  std::memmove(buffer->data, buffer->data + size, static_cast<size_t>(buffer->length - size));
  buffer->length -= size;
  buffer_adjust_capacity(buffer, 0);  // a failed shrink leaves a larger, still usable block
  return size;
}

}  // namespace

extern "C" {

int buffer_init(buffer_t *buffer, const char *delimiter, int delimiter_length, int initial_capacity,
                int max_length) {
  std::memset(buffer, 0, sizeof *buffer);
  // Without a delimiter every query would report an empty message at offset 0.
  if (delimiter == nullptr || delimiter_length <= 0) return -1;
  const int32_t capacity = initial_capacity <= 0 ? static_cast<int32_t>(kBase) : initial_capacity;
  char *data = static_cast<char *>(std::malloc(static_cast<size_t>(capacity)));
  if (data == nullptr) return -1;
  char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(delimiter_length)));
  if (copy == nullptr) {
    std::free(data);
    return -1;
  }
  std::memcpy(copy, delimiter, static_cast<size_t>(delimiter_length));
  buffer->data = data;
  buffer->capacity = capacity;
  buffer->delimiter = copy;
  buffer->delimiter_length = delimiter_length;
  buffer->max_length = max_length;
  return 0;
}

void buffer_allow_long_messages(buffer_t *buffer, char lead, int max_length) {
  buffer->long_lead = lead;
  buffer->long_max_length = max_length;
}

void buffer_destroy(buffer_t *buffer) {
  std::free(buffer->data);
  std::free(buffer->delimiter);
  std::memset(buffer, 0, sizeof *buffer);
}

int buffer_get_avaiable_write_size(const buffer_t *buffer) { return buffer->capacity - buffer->length; }

char *buffer_get_avaiable_write_buffer(const buffer_t *buffer) { return buffer->data + buffer->length; }

int buffer_get_avaiable_data_size(const buffer_t *buffer) {
  const int64_t at = buffer_find_delimiter(buffer);
  if (at >= 0) return static_cast<int>(at + buffer->delimiter_length);
  // A peer that sends more than the limit without a delimiter is not speaking our protocol.
  const bool long_message = buffer->long_max_length > 0 && buffer->length > 0 && buffer->data[0] == buffer->long_lead;
  const int32_t limit = long_message ? buffer->long_max_length : buffer->max_length;
  if (limit > 0 && buffer->length > limit) return -1;
  return 0;
}

char *buffer_get_avaiable_data_buffer(const buffer_t *buffer) { return buffer->data; }

int buffer_write_size_before(buffer_t *buffer, int count) {
  if (count < 0 || buffer_adjust_capacity(buffer, count) != 0) return -1;
  return buffer_get_avaiable_data_size(buffer);
}

int buffer_write_data(buffer_t *buffer, const char *source, int count) {
  if (count < 0 || (source == nullptr && count > 0)) return -1;
  if (buffer_adjust_capacity(buffer, count) != 0) return -1;
  if (count > 0) std::memcpy(buffer->data + buffer->length, source, static_cast<size_t>(count));
  buffer->length += count;
  return buffer_get_avaiable_data_size(buffer);
}

int buffer_write_size_after(buffer_t *buffer, int count) {
  // More than the free area was never written there; counting it would read past the block.
  if (count < 0 || count > buffer_get_avaiable_write_size(buffer)) return -1;
  buffer->length += count;
  buffer_adjust_capacity(buffer, 0);  // a failed growth shows up as no room for the next receive
  return buffer_get_avaiable_data_size(buffer);
}

int buffer_read_data(buffer_t *buffer) { return buffer_take(buffer, nullptr, INT_MAX); }

int buffer_read_get_data(buffer_t *buffer, char *destination, int destination_size) {
  if (destination == nullptr) return -1;
  return buffer_take(buffer, destination, destination_size);
}

int buffer_validate_data(const buffer_t *buffer, char *text) {
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  if (length + buffer->delimiter_length > buffer->max_length) return -1;
  std::memcpy(text + length, buffer->delimiter, static_cast<size_t>(buffer->delimiter_length));
  return static_cast<int>(length + buffer->delimiter_length);
}

void buffer_print(const buffer_t *buffer) {
  const int size = buffer_get_avaiable_data_size(buffer);
  std::printf("BUFFER_T size:%d ", size);
  for (int i = 0; i < size; ++i) std::printf("%c", buffer->data[i]);
  std::printf(".\n");
}

}  // extern "C"
