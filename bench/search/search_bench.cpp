// The search over a profile's logs on a generated gigabyte: 200 conversations of 36 months each,
// lines of chat-like length over a vocabulary of Zipf-distributed words. The corpus is made once
// in $TARNWICK_SEARCH_CORPUS (default /tmp/tarnwick-search-corpus) and kept for later runs; every
// run reads it warm. grep -c -F over the same files runs beside the search as the yardstick.
#include "client/log_search.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kConversations = 200;
constexpr int kMonths = 36;
constexpr std::uint64_t kCorpusBytes = std::uint64_t(1) << 30;
constexpr int kVocabulary = 4096;
// The query: the first word of at least three syllables from this rank on, which (counting the
// longer words it is part of) is in a few lines of a thousand, as a user's rarer word is.
constexpr int kQueryRank = 100;

fs::path corpus_folder() {
  const char* chosen = std::getenv("TARNWICK_SEARCH_CORPUS");
  return chosen != nullptr ? fs::path(chosen) : fs::path("/tmp/tarnwick-search-corpus");
}

std::vector<std::string> vocabulary() {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "shi", "dra", "ex",
                                           "ion", "or", "pel", "qua", "ste", "wy", "zen", "bri", "co", "fu"};
  std::mt19937 random(7);
  std::vector<std::string> words;
  while (words.size() < kVocabulary) {
    std::string word;
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) word += kSyllables[random() % 20];
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

const std::string& query_word() {
  static const std::string word = [] {
    const std::vector<std::string> words = vocabulary();
    return *std::find_if(words.begin() + kQueryRank, words.end(), [](const std::string& w) { return w.size() >= 7; });
  }();
  return word;
}

// One month of one conversation: its share of the gigabyte, a line every few minutes.
std::string month_text(std::mt19937& random, const std::vector<std::string>& words,
                       const std::vector<double>& zipf, int month, int conversation) {
  const std::uint64_t share = kCorpusBytes / (kConversations * kMonths);
  const auto start = sys_days(std::chrono::year(2024) / 1 / 1) + months(month);
  const auto span = duration_cast<milliseconds>(sys_days(std::chrono::year(2024) / 1 / 1) + months(month + 1) - start);
  std::string out;
  std::uint64_t line = 0;
  const std::uint64_t lines = share / 100;
  while (out.size() < share) {
    LogLine entry;
    entry.stamp = {time_point_cast<system_clock::duration>(start + span * line / lines), hours(1)};
    ++line;
    entry.kind = random() % 50 == 0 ? LogKind::Join : random() % 30 == 0 ? LogKind::Action : LogKind::Message;
    entry.nick = "user" + std::to_string((random() % 40) + conversation);
    // Chat-like lengths: mostly short, now and then a long paste.
    const int count = random() % 20 == 0 ? 40 : 2 + static_cast<int>(random() % 14);
    for (int w = 0; entry.kind != LogKind::Join && w < count; ++w) {
      const double u = std::uniform_real_distribution<double>(0, zipf.back())(random);
      const std::size_t rank = std::lower_bound(zipf.begin(), zipf.end(), u) - zipf.begin();
      if (w > 0) entry.text += ' ';
      entry.text += words[std::min<std::size_t>(rank, words.size() - 1)];
      if (w == 0 && random() % 4 == 0) entry.text[0] = static_cast<char>(entry.text[0] - 32);
    }
    log_append_line(out, entry);
  }
  return out;
}

void make_corpus(const fs::path& profile) {
  if (fs::exists(profile / "complete")) return;
  const std::vector<std::string> words = vocabulary();
  std::vector<double> zipf;
  double sum = 0;
  for (int rank = 1; rank <= kVocabulary; ++rank) zipf.push_back(sum += 1.0 / rank);
  std::mt19937 random(29);
  for (int c = 0; c < kConversations; ++c) {
    const fs::path folder = profile / (c == 0 ? std::string("status") : "#channel" + std::to_string(c));
    fs::create_directories(folder);
    for (int m = 0; m < kMonths; ++m)
      std::ofstream(folder / log_month_file(2024 + m / 12, static_cast<unsigned>(m % 12 + 1)), std::ios::binary)
          << month_text(random, words, zipf, m, c);
  }
  std::ofstream(profile / "complete") << "ok\n";
}

const fs::path& profile_logs() {
  static const fs::path profile = [] {
    const fs::path p = corpus_folder() / "work";
    make_corpus(p);
    return p;
  }();
  return profile;
}

void BM_SearchFirstPage(benchmark::State& state) {
  state.SetLabel(query_word());
  for (auto _ : state) {
    LogSearch search(profile_logs(), log_query_parse(query_word()));
    std::vector<LogHit> page;
    search.next(page, 100);
    benchmark::DoNotOptimize(page.data());
    state.counters["hits"] = static_cast<double>(page.size());
  }
}
BENCHMARK(BM_SearchFirstPage)->Unit(benchmark::kMillisecond);

void BM_SearchWholeCorpus(benchmark::State& state) {
  for (auto _ : state) {
    LogSearch search(profile_logs(), log_query_parse(query_word()));
    std::vector<LogHit> page;
    std::size_t hits = 0;
    for (bool more = true; more; hits += page.size()) {
      page.clear();
      more = search.next(page, 1000);
    }
    state.counters["hits"] = static_cast<double>(hits);
  }
}
BENCHMARK(BM_SearchWholeCorpus)->Unit(benchmark::kMillisecond);

// grep -c -F over the same files, case as typed (-i: grep -c -F -i). Its counts go to a file:
// with its output on /dev/null, GNU grep stops at each file's first match.
void BM_GrepCountFixed(benchmark::State& state) {
  profile_logs();
  const std::string command = std::string("grep -r -c -F ") + (state.range(0) ? "-i " : "") + query_word() + " '" +
                              profile_logs().string() + "' > '" + (corpus_folder() / "grep-counts").string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) < 0) state.SkipWithError("grep did not run");
}
BENCHMARK(BM_GrepCountFixed)->ArgName("i")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
