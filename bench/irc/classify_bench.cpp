// Lines per second through the line classifier for a channel's usual traffic: 80 % PRIVMSG with a
// user prefix, 15 % JOIN / PART / QUIT / NICK, 5 % numerics. Each line is copied into the receive
// line first, as the reading loop does, because classifying splits it in place.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "irc/parse.h"

namespace {

std::vector<std::string> traffic_mix() {
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i)
    lines.push_back(":user" + std::to_string(i % 17) + "!~u" + std::to_string(i) +
                    "@host-" + std::to_string(i * 7) + ".example.net PRIVMSG #tarnwick :message number " +
                    std::to_string(i) + " with some ordinary chat text in it");
  const char *membership[] = {
      ":newcomer!~n@198.51.100.7 JOIN :#tarnwick",
      ":leaver!~l@203.0.113.9 PART #tarnwick :see you tomorrow",
      ":gone!~g@192.0.2.44 QUIT :Ping timeout: 250 seconds",
      ":renamer!~r@host.example.org NICK :renamed",
  };
  for (int i = 0; i < 15; ++i) lines.push_back(membership[i % 4]);
  const char *numerics[] = {
      ":irc.example.net 353 bob = #tarnwick :@alice +carol dave erin frank",
      ":irc.example.net 332 bob #tarnwick :Topic of the day",
      ":irc.example.net 372 bob :- message of the day line",
      ":irc.example.net 366 bob #tarnwick :End of NAMES list",
      ":irc.example.net 001 bob :Welcome to the network bob",
  };
  for (int i = 0; i < 5; ++i) lines.push_back(numerics[i]);
  return lines;
}

void BM_ClassifyTrafficMix(benchmark::State &state) {
  const std::vector<std::string> lines = traffic_mix();
  irc_t irc;
  irc_init(&irc, "irc.example.net", "6667", "", "bob", "Bob", "bob", "", "", 0);
  char *params[6];
  int count = 0;
  char *ping = nullptr;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string &line = lines[next];
    next = next + 1 == lines.size() ? 0 : next + 1;
    std::memcpy(irc.recv_line, line.c_str(), line.size() + 1);
    benchmark::DoNotOptimize(tarnwick::irc::classify_line(&irc, irc.recv_line, params, &count, &ping));
    benchmark::DoNotOptimize(params);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyTrafficMix);

}  // namespace
