// The soak: the real client program against a local server that sends a long run of channel
// lines over many channels with joins, parts, quits and nick changes mixed in. At each checkpoint
// the server waits for the client's answer to a PING (so every line before it has been handled)
// and prints the lines per second so far and the client's resident memory.
// Usage: tarnwick_soak [--lines N] [--channels C] [--members M] [--event-every E]
//        (TARNWICK_CLIENT=path picks another client binary)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client_process.h"
#include "flood_lines.h"
#include "flood_server.h"

namespace {

using namespace std::chrono_literals;
using tarnwick::flood::ChannelLife;
using tarnwick::flood::ClientProcess;
using tarnwick::flood::FloodServer;

struct Options {
  long lines = 1000000;
  int channels = 20;
  int members = 1000;
  int event_every = 20;
};

bool parse(int argc, char **argv, Options &options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) return false;
    if (std::strcmp(argv[i], "--lines") == 0) options.lines = value;
    else if (std::strcmp(argv[i], "--channels") == 0) options.channels = static_cast<int>(value);
    else if (std::strcmp(argv[i], "--members") == 0) options.members = static_cast<int>(value);
    else if (std::strcmp(argv[i], "--event-every") == 0) options.event_every = static_cast<int>(value);
    else return false;
  }
  return argc % 2 == 1;
}

// The checkpoints: 10% and 50% of the run and its end (100k, 500k and 1M for the default run).
std::vector<long> checkpoints(long lines) { return {lines / 10, lines / 2, lines}; }

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--lines N] [--channels C] [--members M] [--event-every E]\n", argv[0]);
    return 2;
  }
  FloodServer server;
  ClientProcess client(tarnwick::flood::client_binary(), server.port(), tarnwick::flood::kOwnNick);
  if (!server.accept_and_register(tarnwick::flood::kOwnNick, 30s)) {
    std::fprintf(stderr, "soak: the client did not connect and register\n");
    return 1;
  }
  ChannelLife life(options.channels, options.members, options.event_every);
  if (server.burst(life.joins(), 120s).count() < 0) {
    std::fprintf(stderr, "soak: the client did not take the joins\n");
    return 1;
  }
  std::printf("soak: %ld lines over %d channels of %d members, an event every %d lines\n", options.lines,
              options.channels, options.members, options.event_every);
  std::printf("%10s %12s %10s %10s %10s\n", "lines", "lines/s", "cpu_s", "VmHWM_MiB", "VmRSS_MiB");
  constexpr long kChunk = 10000;
  long sent = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const long checkpoint : checkpoints(options.lines)) {
    while (sent < checkpoint) {
      const long n = std::min(kChunk, checkpoint - sent);
      std::string bytes;
      life.append(static_cast<std::size_t>(n), bytes);
      if (!server.send(bytes)) {
        std::fprintf(stderr, "soak: the client went away after %ld lines\n", sent);
        return 1;
      }
      sent += n;
    }
    if (server.burst("", 300s).count() < 0) {
      std::fprintf(stderr, "soak: no answer to the PING after %ld lines\n", sent);
      return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto usage = client.usage();
    std::printf("%10ld %12.0f %10.2f %10.1f %10.1f\n", sent, static_cast<double>(sent) / seconds,
                usage.cpu_seconds, usage.peak_mib, usage.resident_mib);
    std::fflush(stdout);
  }
  if (!client.alive()) {
    std::fprintf(stderr, "soak: the client is no longer running\n");
    return 1;
  }
  return 0;
}
