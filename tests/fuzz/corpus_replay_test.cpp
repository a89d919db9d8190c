// Replays fuzz/corpus/<target>/ (the seeds) and fuzz/faults/<target>/ (every input that once showed
// a fault, named after the fault) through the fuzz checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/checks.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::fuzz::Input;

struct Target {
  const char *name;
  std::string (*check)(Input);
};

const Target kTargets[] = {
    {"buffer_framing", tarnwick::fuzz::check_buffer_framing},
    {"irc_line", tarnwick::fuzz::check_irc_line},
    {"name_rules", tarnwick::fuzz::check_name_rules},
    {"ini_file", tarnwick::fuzz::check_ini_file},
    {"irc_format", tarnwick::fuzz::check_irc_format},
};

// Names the target in test names and failure messages.
void PrintTo(const Target &target, std::ostream *out) { *out << target.name; }

std::vector<std::uint8_t> read_bytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replays every file of folder; the number replayed.
int replay(const Target &target, const fs::path &folder) {
  if (!fs::is_directory(folder)) return 0;
  int replayed = 0;
  for (const fs::directory_entry &file : fs::directory_iterator(folder)) {
    if (!file.is_regular_file()) continue;
    const std::vector<std::uint8_t> bytes = read_bytes(file.path());
    EXPECT_EQ(target.check(Input(bytes.data(), bytes.size())), "") << file.path();
    ++replayed;
  }
  return replayed;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFoundFaultsPassTheirCheck) {
  const fs::path fuzz = TARNWICK_FUZZ_DIR;
  EXPECT_GT(replay(GetParam(), fuzz / "corpus" / GetParam().name), 0) << "the seed corpus is missing";
  replay(GetParam(), fuzz / "faults" / GetParam().name);
}

TEST_P(FuzzReplay, EmptyInputPassesItsCheck) {
  EXPECT_EQ(GetParam().check(Input()), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
