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
#include <thread>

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
// is set; with server-time and message-tags on, when tagged is); nullptr after SkipWithError.
std::unique_ptr<Session> start_client(benchmark::State &state, bool tls = false, bool tagged = false) {
  auto session = std::make_unique<Session>(tls ? &flood_certificate() : nullptr);
  const std::string keys = tls ? "tls=1\ntls_fingerprint=" + certificate_fingerprint(flood_certificate()) + "\n" : "";
  session->client = std::make_unique<ClientProcess>(client_binary(), session->server.port(), kOwnNick, keys);
  const std::string offer = tagged ? "server-time message-tags" : "";
  if (!session->server.accept_and_register(kOwnNick, 30s, offer)) {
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
// argument is 1; each line with server-time and msgid tags (and those capabilities on) when the
// third is.
void BM_ChannelFlood(benchmark::State &state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const bool tagged = state.range(2) != 0;
  auto session = start_client(state, state.range(1) != 0, tagged);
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
    if (tagged) burst = with_tags(burst);
    state.ResumeTiming();
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  }
  report(state, *session, static_cast<double>(lines), seconds, cpu);
}
BENCHMARK(BM_ChannelFlood)->Args({100000, 0, 0})->Args({100000, 1, 0})->Args({100000, 0, 1})->ArgNames({"lines", "tls", "tags"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times a burst that lists 10,000 members and reports the window thread's share per 1,000.
void time_big_names(benchmark::State &state, Session &session, const std::string &burst) {
  double cpu = 0, seconds = 0;
  const double window_before = session.client->window_thread_cpu_seconds();
  for (auto _ : state)
    if (!timed_burst(state, session, burst, cpu, seconds)) return;
  report(state, session, 10000, seconds, cpu);
  const double window_ms = (session.client->window_thread_cpu_seconds() - window_before) * 1e3;
  state.counters["window_ms_per_1000"] = window_ms / 10.0 / static_cast<double>(state.iterations());
}

// A NAMES reply of 10,000 members: first 353 to the PONG after the 366.
void BM_BigNames(benchmark::State &state) {
  auto session = start_client(state);
  if (!session) return;
  const std::string join = join_with_names("#big", numbered_nicks("member", 10000));
  // The own JOIN opens the tab before the clock starts; the names follow it.
  const auto names_start = join.find("\r\n") + 2;
  if (session->server.burst(join.substr(0, names_start), 30s).count() < 0)
    return state.SkipWithError("the channel was not joined");
  time_big_names(state, *session, join.substr(names_start));
}
BENCHMARK(BM_BigNames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the user waits for on joining a big channel: the own JOIN, which opens the channel's
// window and tab, and the same 10,000-member NAMES, from the JOIN to the PONG after the 366.
void BM_JoinBigNames(benchmark::State &state) {
  auto session = start_client(state);
  if (!session) return;
  time_big_names(state, *session, join_with_names("#big", numbered_nicks("member", 10000)));
}
BENCHMARK(BM_JoinBigNames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// What a hostile server can ask of the window thread: every figure must grow with the input, no
// faster. Each run also times the client's exit with everything it opened still open.

std::string prefix_of(const std::string &nick) { return ":" + nick + "!" + nick + "@host.flood.test"; }

void report_exit(benchmark::State &state, Session &session) {
  state.counters["exit_s"] = session.client->stop();
}

// N private messages, each from a nick never seen before: N new tabs.
void BM_PrivateTabs(benchmark::State &state) {
  const int tabs = static_cast<int>(state.range(0));
  auto session = start_client(state);
  if (!session) return;
  std::string burst;
  for (const std::string &nick : numbered_nicks("stranger", tabs))
    burst += prefix_of(nick) + " PRIVMSG " + kOwnNick + " :hello, do you have a minute?\r\n";
  double cpu = 0, seconds = 0;
  for (auto _ : state)
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  report(state, *session, tabs, seconds, cpu);
  report_exit(state, *session);
}
BENCHMARK(BM_PrivateTabs)->Arg(1000)->Arg(4000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// N own JOINs (a server joining the user to channels unasked), each with a one-line NAMES.
void BM_OwnJoins(benchmark::State &state) {
  const int joins = static_cast<int>(state.range(0));
  auto session = start_client(state);
  if (!session) return;
  std::string burst;
  for (int c = 0; c < joins; ++c) burst += join_with_names("#forced" + std::to_string(c), {"someone"});
  double cpu = 0, seconds = 0;
  for (auto _ : state)
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  report(state, *session, joins, seconds, cpu);
  report_exit(state, *session);
}
BENCHMARK(BM_OwnJoins)->Arg(1000)->Arg(4000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One nick joined N times to an open channel (a server may repeat itself); then that nick leaves
// 100 times (PARTs and rejoins, then QUITs): the time is that of the removals.
void BM_EqualEntries(benchmark::State &state) {
  const int copies = static_cast<int>(state.range(0));
  auto session = start_client(state);
  if (!session) return;
  std::string joins = join_with_names("#mirror", {"someone"});
  for (int i = 0; i < copies; ++i) joins += prefix_of("twin") + " JOIN #mirror\r\n";
  if (session->server.burst(joins, 120s).count() < 0)
    return state.SkipWithError("the channel was not joined");
  std::string burst;
  for (int i = 0; i < 50; ++i) {
    burst += prefix_of("twin") + " PART #mirror :bye\r\n";
    burst += prefix_of("twin") + " JOIN #mirror\r\n";
  }
  for (int i = 0; i < 50; ++i) burst += prefix_of("twin") + " QUIT :gone\r\n";
  double cpu = 0, seconds = 0;
  for (auto _ : state)
    if (!timed_burst(state, *session, burst, cpu, seconds)) return;
  report(state, *session, 150, seconds, cpu);
  state.counters["ms_per_removal"] = seconds * 1000 / 100;
}
BENCHMARK(BM_EqualEntries)->Arg(4000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A connected client with 20 channel tabs and nothing arriving for N seconds: its CPU share of
// one core and its wake-ups (context switches of all its threads) per second.
void BM_Idle(benchmark::State &state) {
  const auto quiet = std::chrono::seconds(state.range(0));
  auto session = start_client(state);
  if (!session) return;
  std::string joins;
  for (int c = 0; c < 20; ++c)
    joins += join_with_names("#idle" + std::to_string(c), numbered_nicks("i" + std::to_string(c) + "m", 100));
  if (session->server.burst(joins, 60s).count() < 0) return state.SkipWithError("the channels were not joined");
  // Whatever the joins left to do (painting, deferred layouts) settles first.
  std::this_thread::sleep_for(2s);
  for (auto _ : state) {
    const ClientUsage before = session->client->usage();
    const ThreadSwitches switches_before = session->client->thread_switches();
    std::this_thread::sleep_for(quiet);
    const ClientUsage after = session->client->usage();
    const ThreadSwitches switches_after = session->client->thread_switches();
    const double seconds = std::chrono::duration<double>(quiet).count();
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = 100 * (after.cpu_seconds - before.cpu_seconds) / seconds;
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups_between(switches_before, switches_after)) / seconds;
    state.counters["threads"] = static_cast<double>(switches_after.size());
    state.counters["peak_MiB"] = after.peak_mib;
  }
}
BENCHMARK(BM_Idle)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarnwick::flood
