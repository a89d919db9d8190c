// The receive buffer against a plain model of the byte stream: every byte that goes in comes out
// once, in order, in CR LF-terminated messages of at most 512 bytes, and the capacity follows the
// growth and halving rule exactly.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "containers/buffer.h"
#include "fuzz/byte_reader.h"
#include "fuzz/checks.h"
#include "fuzz/findings.h"

namespace tarnwick::fuzz {

namespace {

// The IRC engine's settings (one protocol line is at most 512 bytes with its CR LF).
constexpr int kInitialCapacity = 8192;
constexpr int kLineLimit = 512;
constexpr std::int64_t kBase = 262144;
// Repeated chunks let a short input push the buffer through its growth steps (past 262144 bytes
// stored, where the factor-4 step and the halving happen). Every take moves the rest of the
// stored bytes, so the bytes fed and the takes are capped to keep one input quick.
constexpr std::size_t kMostBytesFed = 320u << 10;
constexpr int kMostTakes = 4096;

// What the buffer should hold, and the capacity the rule gives.
struct Model {
  std::string bytes;
  std::int64_t capacity = kInitialCapacity;

  int data_size() const {
    const std::size_t at = bytes.find("\r\n");
    if (at != std::string::npos) return static_cast<int>(at + 2);
    return bytes.size() > static_cast<std::size_t>(kLineLimit) ? -1 : 0;
  }

  static std::int64_t grown(std::int64_t need, std::int64_t factor) {
    std::int64_t capacity = kBase;
    while (capacity <= need) capacity *= factor;
    return capacity;
  }

  void adjust(std::int64_t adding) {
    const std::int64_t need = static_cast<std::int64_t>(bytes.size()) + adding;
    if (need > capacity)
      capacity = grown(need, 2);
    else if (need == capacity)
      capacity = grown(need, 4);
    else if (capacity > kBase && need < capacity / 2)
      capacity /= 2;
  }
};

class FramingRun {
 public:
  explicit FramingRun(Input input) : reader_(input) { open(); }
  ~FramingRun() { buffer_destroy(&buffer_); }
  FramingRun(const FramingRun &) = delete;
  FramingRun &operator=(const FramingRun &) = delete;

  std::string run() {
    while (!reader_.empty() && findings_.clean() && fed_ < kMostBytesFed && takes_ < kMostTakes)
      step();
    return findings_.fault();
  }

 private:
  void open() {
    const int result = buffer_init(&buffer_, "\r\n", 2, kInitialCapacity, kLineLimit);
    findings_.expect(result == 0, "buffer_init failed");
    model_ = Model{};
  }

  // The reader treats an over-long line as a lost connection and starts a new buffer on reconnect.
  void reconnect() {
    buffer_destroy(&buffer_);
    open();
  }

  // Floods are rarer than single receives: every call searches the stored bytes from the front,
  // so a flood costs far more than it usually teaches.
  void step() {
    switch (reader_.choice(0, 7)) {
      case 0: case 1: receive_once(reader_.payload(reader_.choice(0, 1500))); break;
      case 2: append_once(reader_.payload(reader_.choice(0, 700))); break;
      case 3: flood(); break;
      case 4: case 5: take_all(); break;
      default: stamp_delimiter(); break;
    }
    compare();
  }

  // A peer that floods sends the same bytes again and again: received, they fill the buffer to
  // its last byte; appended, they push it through the growth steps.
  void flood() {
    const bool receiving = reader_.flag();
    const std::string_view burst = reader_.payload(reader_.choice(0, 1500));
    const std::uint32_t repeats = reader_.choice(1, 256);
    for (std::uint32_t i = 0; i < repeats && findings_.clean() && fed_ < kMostBytesFed; ++i)
      receiving ? receive_once(burst) : append_once(burst);
  }

  // As the transport receives: straight into the free area, at most what is free.
  void receive_once(std::string_view chunk) {
    while (!chunk.empty() && findings_.clean()) {
      const int free = buffer_get_avaiable_write_size(&buffer_);
      if (!findings_.expect(free > 0, "no free byte left for the next receive")) return;
      const std::size_t count = std::min(chunk.size(), static_cast<std::size_t>(free));
      std::memcpy(buffer_get_avaiable_write_buffer(&buffer_), chunk.data(), count);
      model_.bytes.append(chunk.substr(0, count));
      model_.adjust(0);
      fed_ += count;
      const int size = buffer_write_size_after(&buffer_, static_cast<int>(count));
      findings_.expect(size == model_.data_size(), "buffer_write_size_after: wrong data size");
      compare_size();
      chunk.remove_prefix(count);
    }
  }

  void append_once(std::string_view chunk) {
    model_.adjust(static_cast<std::int64_t>(chunk.size()));
    model_.bytes.append(chunk);
    fed_ += chunk.size();
    const int size = buffer_write_data(&buffer_, chunk.data(), static_cast<int>(chunk.size()));
    findings_.expect(size == model_.data_size(), "buffer_write_data: wrong data size");
    compare_size();
  }

  // The reader's loop: take messages until none is complete; an over-long one ends the link.
  void take_all() {
    const bool discard = reader_.flag();
    for (;;) {
      const int size = buffer_get_avaiable_data_size(&buffer_);
      if (!findings_.expect(size == model_.data_size(), "buffer_get_avaiable_data_size wrong"))
        return;
      if (size == 0) return;
      if (size < 0 || size > kLineLimit) {
        if (size > kLineLimit) refuse_long_message(size);
        return reconnect();
      }
      if (takes_ >= kMostTakes) return;
      take(size, discard);
      if (!findings_.clean()) return;
    }
  }

  void take(int size, bool discard) {
    ++takes_;
    char line[kLineLimit];
    const int taken = discard ? buffer_read_data(&buffer_) : buffer_read_get_data(&buffer_, line, kLineLimit);
    if (!findings_.expect(taken == size, "taking a message returned the wrong size")) return;
    if (!discard)
      findings_.expect(std::string_view(line, size) == std::string_view(model_.bytes).substr(0, size),
                       "buffer_read_get_data copied the wrong bytes");
    model_.bytes.erase(0, size);
    model_.adjust(0);
    compare_size();
  }

  // A message larger than the destination stays where it is.
  void refuse_long_message(int size) {
    char line[kLineLimit];
    findings_.expect(buffer_read_get_data(&buffer_, line, kLineLimit) == -1,
                     "a message over the destination size was taken");
    findings_.expect(buffer_get_avaiable_data_size(&buffer_) == size,
                     "a refused message did not stay in place");
  }

  // The sender's side: the delimiter goes over the NUL when the line still fits the limit.
  void stamp_delimiter() {
    std::string text(reader_.payload(reader_.choice(0, 600)));
    text.resize(std::strlen(text.c_str()));
    const std::size_t length = text.size();
    // The terminator, then the room for the delimiter filled with bytes that must be overwritten.
    text.push_back('\0');
    text.append("\xAA\xAA", 2);
    const int result = buffer_validate_data(&buffer_, text.data());
    if (length + 2 > static_cast<std::size_t>(kLineLimit)) {
      findings_.expect(result == -1 && text.compare(length, 3, std::string_view("\0\xAA\xAA", 3)) == 0,
                       "buffer_validate_data accepted or changed an over-long line");
      return;
    }
    findings_.expect(result == static_cast<int>(length + 2) &&
                         text.compare(length, 3, std::string_view("\r\n\xAA", 3)) == 0,
                     "buffer_validate_data stamped the wrong bytes");
  }

  // After every call: a growth that the next call halves again is only visible right away.
  void compare_size() {
    findings_.expect(buffer_.length == static_cast<std::int32_t>(model_.bytes.size()),
                     "length differs from the bytes fed minus the bytes taken");
    findings_.expect(buffer_.capacity == model_.capacity, "capacity does not follow the growth rule");
    findings_.expect(buffer_.length < buffer_.capacity, "no free byte after an adjustment");
  }

  void compare() {
    if (!findings_.clean()) return;
    compare_size();
    findings_.expect(std::string_view(buffer_.data, buffer_.length) == model_.bytes,
                     "stored bytes differ from the stream");
  }

  ByteReader reader_;
  Findings findings_;
  buffer_t buffer_{};
  Model model_;
  std::size_t fed_ = 0;
  int takes_ = 0;
};

}  // namespace

std::string check_buffer_framing(Input input) { return FramingRun(input).run(); }

}  // namespace tarnwick::fuzz
