// The real program given command-line arguments that point at a profile outside its own folder:
// a profile there that would connect on start-up must never be read, whatever the path's form.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "program_runner.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

struct ArgumentCase {
  const char *description;
  // The argument, with FOLDER standing for the program folder's own name and ROOT for its path.
  std::string argument;
};
void PrintTo(const ArgumentCase &c, std::ostream *out) { *out << c.description; }

const ArgumentCase kArguments[] = {
    {"IntoASubfolder", "sub/lure.ini"},
    {"DotSlashIntoASubfolder", "./sub/lure.ini"},
    {"UpAndBackDown", "../FOLDER/sub/lure.ini"},
    {"AbsolutePath", "ROOT/sub/lure.ini"},
    {"DownUpDown", "sub/../sub/lure.ini"},
};

std::string expand(std::string text, const ProgramFolder &folder) {
  for (const auto &[key, value] : {std::pair<std::string, std::string>{"FOLDER", folder.path().filename()},
                                   {"ROOT", folder.path().string()}})
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

class ArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTest, NeverReadsAProfileOutsideTheProgramFolder) {
  ProgramFolder folder;
  ScriptedServer lure;
  fs::create_directories(folder.path() / "sub");
  folder.write("sub/lure.ini", profile_text(lure.port_text(), {{"connection/connect_on_startup", "1"}}));
  RunningProgram program(folder, {expand(GetParam().argument, folder)});
  // Long enough for a client that did read it to connect: start-up takes a fraction of this.
  EXPECT_FALSE(lure.wait_for_connections(1, std::chrono::seconds(3))) << lure.dump();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentTest, ::testing::ValuesIn(kArguments),
                         [](const auto &info) { return std::string(info.param.description); });

// The same profile beside the program is read and connects: the lure above would be noticed.
TEST(ArgumentControl, TheProfileBesideTheProgramConnects) {
  ProgramFolder folder;
  ScriptedServer server;
  folder.write("lure.ini", profile_text(server.port_text(), {{"connection/connect_on_startup", "1"}}));
  RunningProgram program(folder, {"lure.ini"});
  EXPECT_TRUE(server.wait_for_connections(1, std::chrono::seconds(10))) << server.dump();
}

}  // namespace
}  // namespace tarnwick::test
