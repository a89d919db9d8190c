// Tarnwick installed as a desktop program: what `cmake --install` puts where, checked by the
// desktop's own validators, and the installed program run by a user who cannot write its folder,
// keeping profiles in the XDG config folder.
#include "ngircd_server.h"
#include "program_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Width and height from a PNG file's IHDR chunk; {0, 0} when it is no PNG.
std::pair<int, int> png_size(const fs::path& file) {
  unsigned char header[24] = {};
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {word(16), word(20)};
}

// A prefix that the build was installed into, in a folder every user may enter. When the tests
// run as root, the program is run as nobody: root may write any folder.
class InstalledTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-install-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    ASSERT_EQ(run(std::string(CMAKE_COMMAND) + " --install " + TARNWICK_BINARY_DIR + " --prefix " +
                  prefix().string()),
              0);
    fs::permissions(prefix() / "bin", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  fs::path prefix() const { return root_ / "prefix"; }
  fs::path share() const { return prefix() / "share"; }

  // A folder of the user who runs the program (nobody under root).
  fs::path user_folder(const std::string& name) const {
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown";
    return folder;
  }

  ProgramLaunch launch(std::vector<std::string> arguments) const {
    ProgramLaunch start;
    start.program = prefix() / "bin" / "tarnwick";
    start.arguments = std::move(arguments);
    if (::geteuid() == 0)
      start.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    start.work_folder = user_folder("work");
    fs::permissions(user_folder("work/run"), fs::perms::owner_all, fs::perm_options::replace);
    // The user's own base folder, as $HOME/.config is; the program makes tarnwick/ in it.
    user_folder("config");
    start.environment = {"XDG_CONFIG_HOME=" + config_home().string(), "HOME=" + root_.string()};
    return start;
  }
  fs::path config_home() const { return root_ / "config"; }
  fs::path profiles() const { return config_home() / "tarnwick"; }

  fs::path root_;
};

TEST_F(InstalledTest, DesktopEntryIconsAndMetadataPassTheValidators) {
  const fs::path entry = share() / "applications" / "tarnwick.desktop";
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(run("desktop-file-validate " + entry.string()), 0);
  const fs::path metainfo = share() / "metainfo" / "org.tarnwick.tarnwick.metainfo.xml";
  ASSERT_TRUE(fs::exists(metainfo));
  EXPECT_EQ(run("appstreamcli validate --no-net " + metainfo.string()), 0);

  EXPECT_TRUE(fs::exists(share() / "icons/hicolor/scalable/apps/tarnwick.svg"));
  EXPECT_EQ(png_size(share() / "icons/hicolor/48x48/apps/tarnwick.png"), std::make_pair(48, 48));
  EXPECT_EQ(png_size(share() / "icons/hicolor/256x256/apps/tarnwick.png"), std::make_pair(256, 256));

  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  for (const char* line : {"Name=Tarnwick\n", "GenericName=IRC Client\n",
                           "Categories=Network;Chat;IRCClient;\n", "Exec=tarnwick\n", "Icon=tarnwick\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(InstalledTest, ManagerOfAReadOnlyInstallMakesAPrivateProfileFolder) {
  RunningProgram manager(launch({}));
  const auto dump = manager.wait_dump([](const WindowDump& d) { return d.value("title").has_value(); });
  ASSERT_TRUE(dump.has_value()) << "no window appeared";
  EXPECT_EQ(dump->value("title"), "Tarnwick Profile Manager");
  struct stat info {};
  ASSERT_EQ(::stat(profiles().c_str(), &info), 0) << "no profile folder";
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  manager.signal(SIGTERM);
  EXPECT_EQ(manager.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(prefix() / "bin" / "work.ini"));
}

// The manager's labels in the dump.
std::vector<std::string> labels_of(const WindowDump& dump) {
  std::vector<std::string> labels;
  for (const auto& row : dump.rows)
    if (row.size() == 2 && row[0] == "label") labels.push_back(row[1]);
  return labels;
}

struct NoFolderCase {
  const char* description;
  // Prepares $XDG_CONFIG_HOME (not yet there) and returns why it cannot hold profiles.
  std::string (*prepare)(const fs::path& config_home);
};

void PrintTo(const NoFolderCase& c, std::ostream* out) { *out << c.description; }

const NoFolderCase kNoFolder[] = {
    {"ConfigHomeIsAFile",
     [](const fs::path& config_home) {
       std::ofstream(config_home) << "not a folder";
       return config_home.string() + " is not a folder";
     }},
    // Root's folder, seen by nobody; without root, root's own "/" behind a link.
    {"AnotherUsersFolderWithAPlantedProfile",
     [](const fs::path& config_home) {
       fs::create_directory(config_home);
       if (::geteuid() == 0) {
         fs::create_directory(config_home / "tarnwick");
         std::ofstream(config_home / "tarnwick" / "planted.ini") << "[server]\nhost=evil.example\n";
       } else {
         fs::create_directory_symlink("/", config_home / "tarnwick");
       }
       return (config_home / "tarnwick").string() + " belongs to another user";
     }},
};

class InstalledWithoutAFolder : public InstalledTest, public testing::WithParamInterface<NoFolderCase> {};

// Regression: the manager opened empty with the reason on stderr alone, and another user's
// planted profile was listed and could be launched.
TEST_P(InstalledWithoutAFolder, ManagerListsNothingAndSaysWhy) {
  ProgramLaunch start = launch({});
  fs::remove_all(config_home());
  const std::string reason = GetParam().prepare(config_home());
  RunningProgram manager(start);
  const std::string notice = "No folder for profiles: " + reason + ".";
  const auto dump = manager.wait_dump([&](const WindowDump& d) {
    const auto labels = labels_of(d);
    return std::find(labels.begin(), labels.end(), notice) != labels.end();
  });
  ASSERT_TRUE(dump.has_value()) << "no window appeared";
  EXPECT_EQ(labels_of(*dump), (std::vector<std::string>{"Profiles", "Selected", notice})) << dump->text;
  for (const auto& row : dump->rows) EXPECT_NE(row.front(), "row") << dump->text;
  manager.signal(SIGTERM);
  EXPECT_EQ(manager.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstalledWithoutAFolder, testing::ValuesIn(kNoFolder),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(InstalledTest, ClientOfAReadOnlyInstallReadsItsProfileFromTheXdgFolder) {
  NgircdServer server;
  const fs::path folder = user_folder("config/tarnwick");
  std::ofstream(folder / "work.ini") << profile_text(server.port_text(), {{"connection/connect_on_startup", "1"}});
  if (::geteuid() == 0 && ::chown((folder / "work.ini").c_str(), kNobody, kNobody) != 0) FAIL() << "chown";

  RunningProgram client(launch({"work.ini"}));
  const auto dump = client.wait_dump([](const WindowDump& d) {
    for (const std::string& line : d.lines_of(".status"))
      if (line == "CONNECTED") return true;
    return false;
  }, 15s);
  ASSERT_TRUE(dump.has_value());
  EXPECT_EQ(dump->value("title"), "Tarnwick work");
  EXPECT_EQ(dump->value("connected"), "1") << dump->text << server.log();
  client.signal(SIGTERM);
  EXPECT_EQ(client.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick::test
