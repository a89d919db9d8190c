// Splits one fuzz input into choices and payload bytes. Choices come from the back of the input,
// payload from the front, so a plain capture of server traffic or a plain file is already a
// useful input: its bytes are the payload, and only its last few bytes steer the choices.
#ifndef TARNWICK_FUZZ_BYTE_READER_H
#define TARNWICK_FUZZ_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnwick::fuzz {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> input) : input_(input) {}

  bool empty() const { return input_.empty(); }

  // A number in [low, high] (low when the input is used up), from one or two bytes at the back.
  std::uint32_t choice(std::uint32_t low, std::uint32_t high) {
    const std::uint32_t range = high - low;
    std::uint32_t value = 0;
    for (std::uint32_t seen = 0; seen < range && !input_.empty(); seen = (seen << 8) | 0xff) {
      value = (value << 8) | input_.back();
      input_ = input_.first(input_.size() - 1);
    }
    return range == UINT32_MAX ? value : low + value % (range + 1);
  }

  bool flag() { return choice(0, 1) == 1; }

  // Up to count bytes from the front.
  std::string_view payload(std::size_t count) {
    if (count > input_.size()) count = input_.size();
    const std::string_view taken(reinterpret_cast<const char *>(input_.data()), count);
    input_ = input_.subspan(count);
    return taken;
  }

  // Everything not yet taken.
  std::string_view rest() { return payload(input_.size()); }

 private:
  std::span<const std::uint8_t> input_;
};

}  // namespace tarnwick::fuzz

#endif
