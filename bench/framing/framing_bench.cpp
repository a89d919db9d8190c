// Line framing as the receive thread meets it: 80-byte IRC lines arriving in 4 KiB receives,
// each receive followed by taking every complete line out of the buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "containers/buffer.h"

namespace {

constexpr int kLineSize = 80;
constexpr int kChunkSize = 4096;
// Enough lines that chunk boundaries fall at every offset within a line.
constexpr int kLinesInStream = 4096;

std::string irc_stream() {
  std::string stream;
  for (int i = 0; i < kLinesInStream; ++i) {
    std::string line = ":nick" + std::to_string(i % 97) + "!user@host.example PRIVMSG #channel :";
    line.resize(kLineSize - 2, 'x');
    stream += line + "\r\n";
  }
  return stream;
}

void BM_FrameLinesFrom4KiBChunks(benchmark::State &state) {
  const std::string stream = irc_stream();
  buffer_t buffer{};
  buffer_init(&buffer, "\r\n", 2, 8192, 512);
  char line[512];
  int64_t lines = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kChunkSize) {
      const int count = static_cast<int>(std::min<size_t>(kChunkSize, stream.size() - at));
      buffer_write_data(&buffer, stream.data() + at, count);
      while (buffer_get_avaiable_data_size(&buffer) > 0) {
        benchmark::DoNotOptimize(buffer_read_get_data(&buffer, line, sizeof line));
        ++lines;
      }
    }
  }
  buffer_destroy(&buffer);
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(lines * kLineSize);
}

BENCHMARK(BM_FrameLinesFrom4KiBChunks);

}  // namespace
