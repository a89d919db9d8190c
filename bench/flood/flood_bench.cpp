// The end-to-end flood: the real client program, started offscreen with a profile that connects
// to a local server, works through bursts of server lines; the time from the burst's first byte
// to the client's answer to the PING behind it is the time it took. Each repetition starts a fresh
// client, so its peak memory is that of one run.
// Run: build-dir/bench/flood/flood_bench --benchmark_repetitions=5
//      (TARNWICK_CLIENT=path picks another client binary)
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <memory>
#include <string>

#include "client_process.h"
#include "flood_lines.h"
#include "flood_server.h"

namespace tarnwick::flood {
namespace {

using namespace std::chrono_literals;

struct Session {
  explicit Session(const ServerCertificate *tls) : server(tls) {}
  FloodServer server;
  std::unique_ptr<ClientProcess> client;
};

// The server's certificate of the TLS runs, made once in a folder of its own.
const ServerCertificate &flood_certificate() {
  static const ServerCertificate made = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "tarnwick-flood-tls-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("flood: mkdtemp failed");
    return make_server_certificate(folder);
  }();
  return made;
}

// A running client that has registered (over TLS, pinned to the server's certificate, when tls
// is set); nullptr after SkipWithError.
std::unique_ptr<Session> start_client(benchmark::State &state, bool tls = false) {
  auto session = std::make_unique<Session>(tls ? &flood_certificate() : nullptr);
  const std::string keys = tls ? "tls=1\ntls_fingerprint=" + certificate_fingerprint(flood_certificate()) + "\n" : "";
  session->client = std::make_unique<ClientProcess>(client_binary(), session->server.port(), kOwnNick, keys);
  if (!session->server.accept_and_register(kOwnNick, 30s)) {
    state.SkipWithError("the client did not connect and register");
    return nullptr;
  }
  return session;
}

// Plays the burst as the timed part of one iteration and adds the client's CPU time for it and
// the wall time until its PONG; false after SkipWithError.
bool timed_burst(benchmark::State &state, Session &session, const std::string &burst, double &cpu,
                 double &seconds) {
  const double cpu_before = session.client->usage().cpu_seconds;
  const auto took = session.server.burst(burst, 300s);
  if (took.count() < 0) {
    state.SkipWithError("the client never answered the PING after the burst");
    return false;
  }
  cpu += session.client->usage().cpu_seconds - cpu_before;
  const double wall = std::chrono::duration<double>(took).count();
  seconds += wall;
  state.SetIterationTime(wall);
  return true;
}

void report(benchmark::State &state, Session &session, double lines, double seconds, double cpu) {
  const ClientUsage usage = session.client->usage();
  state.counters["lines_per_s"] = seconds > 0 ? lines * static_cast<double>(state.iterations()) / seconds : 0;
  state.counters["client_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = usage.peak_mib;
}

// N channel lines from 50 nicks in one channel, then the PING; over TLS when the second
// argument is 1.
void BM_ChannelFlood(benchmark::State &state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  auto session = start_client(state, state.range(1) != 0);
  if (!session) return;
  const auto speakers = numbered_nicks("talker", 50);
  if (session->server.burst(join_with_names("#flood", speakers), 30s).count() < 0)
    return state.SkipWithError("the channel was not joined");
  Talk talk({"#flood"}, speakers);
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string burst;
    talk.append(lines, burst);
    state.ResumeTiming();
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  }
  report(state, *session, static_cast<double>(lines), seconds, cpu);
}
BENCHMARK(BM_ChannelFlood)->Args({100000, 0})->Args({100000, 1})->ArgNames({"lines", "tls"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A NAMES reply of 10,000 members: first 353 to the PONG after the 366.
void BM_BigNames(benchmark::State &state) {
  auto session = start_client(state);
  if (!session) return;
  const std::string join = join_with_names("#big", numbered_nicks("member", 10000));
  // The own JOIN opens the tab before the clock starts; the names follow it.
  const auto names_start = join.find("\r\n") + 2;
  if (session->server.burst(join.substr(0, names_start), 30s).count() < 0)
    return state.SkipWithError("the channel was not joined");
  double cpu = 0, seconds = 0;
  for (auto _ : state)
    if (!timed_burst(state, *session, join.substr(names_start), cpu, seconds)) return;
  report(state, *session, 10000, seconds, cpu);
}
BENCHMARK(BM_BigNames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 channels of 200 members joined, then 20,000 lines spread over them.
void BM_HundredChannels(benchmark::State &state) {
  auto session = start_client(state);
  if (!session) return;
  std::string burst;
  std::vector<std::string> channels;
  for (int c = 0; c < 100; ++c) {
    channels.push_back("#room" + std::to_string(c));
    burst += join_with_names(channels.back(), numbered_nicks("r" + std::to_string(c) + "m", 200));
  }
  Talk talk(channels, numbered_nicks("r0m", 200));
  talk.append(20000, burst);
  double cpu = 0, seconds = 0;
  for (auto _ : state)
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  report(state, *session, 20000, seconds, cpu);
}
BENCHMARK(BM_HundredChannels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick::flood
