// Where profiles live: beside a program whose folder the user can write, else in the XDG config
// folder. The unwritable case runs in a child process as the user nobody when the tests run as
// root (root may write any folder), else in a folder made read-only.
#include "config/profile_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/module_path.h"
#include "config/profile.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::u16string wide(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class EnvVar {
 public:
  EnvVar(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }

 private:
  const char *name_;
  std::optional<std::string> old_;
};

struct XdgCase {
  const char *description;
  std::optional<std::string> config_home;
  std::optional<std::string> home;
  std::string expected;
};

void PrintTo(const XdgCase &c, std::ostream *out) { *out << c.description; }

class XdgFolder : public testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolder, FollowsTheBaseDirectoryRules) {
  const XdgCase &c = GetParam();
  EnvVar config_home("XDG_CONFIG_HOME", c.config_home);
  EnvVar home("HOME", c.home);
  EXPECT_EQ(profile_folder_xdg(), wide(c.expected));
}

const XdgCase kXdgCases[] = {
    {"ConfigHomeNamesTheBase", "/cfg", "/home/u", "/cfg/tarnwick/"},
    {"TrailingSlashesAreFolded", "/cfg//", "/home/u", "/cfg/tarnwick/"},
    {"UnsetConfigHomeMeansHomeConfig", std::nullopt, "/home/u", "/home/u/.config/tarnwick/"},
    {"EmptyConfigHomeMeansHomeConfig", "", "/home/u", "/home/u/.config/tarnwick/"},
    {"RelativeConfigHomeIsIgnored", "cfg", "/home/u", "/home/u/.config/tarnwick/"},
    {"NeitherUsableGivesNothing", "cfg", std::nullopt, ""},
};

INSTANTIATE_TEST_SUITE_P(Environment, XdgFolder, testing::ValuesIn(kXdgCases),
                         [](const auto &info) { return std::string(info.param.description); });

// A program folder and an XDG config base side by side in a temporary folder that any user may
// enter, the program path pointing into the first.
class ProfileFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(root_.path(), fs::perms::all, fs::perm_options::replace);
    fs::create_directory(program_dir());
    program_module_path_set(wide((program_dir() / "tarnwick").string()));
  }
  void TearDown() override {
    fs::permissions(program_dir(), fs::perms::owner_all, fs::perm_options::replace);
    profile_folder_set(u"");
    program_module_path_set(u"");
  }
  fs::path program_dir() const { return root_.path() / "bin"; }
  fs::path config_home() const { return root_.path() / "config"; }

  // Runs check where the program's folder cannot be written: as nobody in a child process when we
  // are root, else here with the folder made read-only. The check's result, false on any failure.
  bool in_unwritable_program_folder(const std::function<bool()> &check) {
    if (::geteuid() != 0) {
      fs::permissions(program_dir(), fs::perms::owner_read | fs::perms::owner_exec,
                      fs::perm_options::replace);
      return check();
    }
    fs::permissions(root_.path(), fs::perms::all, fs::perm_options::replace);
    const pid_t child = ::fork();
    if (child == 0) {
      const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
      ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  TempFolder root_;
};

TEST_F(ProfileFolderTest, WritableProgramFolderKeepsProfilesBesideTheProgram) {
  EnvVar config_home_var("XDG_CONFIG_HOME", config_home().string());
  ASSERT_TRUE(profile_folder_decide());
  EXPECT_EQ(profile_folder(), wide(program_dir().string() + "/"));
  char16_t path[kProfilePathSize];
  ASSERT_EQ(program_dir_path(u"work.ini", path), 0);
  EXPECT_EQ(std::u16string(path), wide((program_dir() / "work.ini").string()));
  EXPECT_FALSE(fs::exists(config_home())) << "a portable copy makes no config folder";
}

struct LogsCase {
  const char *description;
  bool portable;
  std::optional<std::string> data_home;
  std::optional<std::string> home;
  std::string expected;  // under the program's folder when portable
};

const LogsCase kLogsCases[] = {
    {"PortableCopyLogsBesideTheProfiles", true, "/data", "/home/u", "logs/"},
    {"DataHomeNamesTheBase", false, "/data//", "/home/u", "/data/tarnwick/logs/"},
    {"UnsetDataHomeMeansHomeLocalShare", false, std::nullopt, "/home/u", "/home/u/.local/share/tarnwick/logs/"},
    {"RelativeDataHomeIsIgnored", false, "data", "/home/u", "/home/u/.local/share/tarnwick/logs/"},
    {"NeitherUsableGivesNothing", false, "", std::nullopt, ""},
};

TEST_F(ProfileFolderTest, LogsLieBesideAPortableCopysProfilesElseInTheXdgDataFolder) {
  for (const LogsCase &c : kLogsCases) {
    EnvVar data_home("XDG_DATA_HOME", c.data_home);
    EnvVar home("HOME", c.home);
    profile_folder_set(c.portable ? u"" : wide((config_home() / "tarnwick").string()));
    const std::string expected = c.portable ? program_dir().string() + "/" + c.expected : c.expected;
    EXPECT_EQ(logs_folder(), wide(expected)) << c.description;
  }
}

TEST_F(ProfileFolderTest, UnwritableProgramFolderMovesProfilesToAPrivateXdgFolder) {
  EnvVar config_home_var("XDG_CONFIG_HOME", config_home().string());
  const fs::path expected = config_home() / "tarnwick";
  const bool ok = in_unwritable_program_folder([&] {
    char16_t path[kProfilePathSize];
    return profile_folder_decide() && profile_folder() == wide(expected.string() + "/") &&
           program_dir_path(u"work.ini", path) == 0 &&
           std::u16string(path) == wide((expected / "work.ini").string());
  });
  EXPECT_TRUE(ok);
  ASSERT_TRUE(fs::is_directory(expected));
  struct stat info {};
  ASSERT_EQ(::stat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u) << "the folder may hold passwords";
  ASSERT_EQ(::stat(config_home().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// Regression: the program's folder was kept, so an installed program listed its own folder (or,
// with a refused XDG folder, another user's planted profiles).
TEST_F(ProfileFolderTest, NoUsableXdgFolderLeavesNoFolderAtAll) {
  EnvVar config_home_var("XDG_CONFIG_HOME", std::nullopt);
  EnvVar home("HOME", std::nullopt);
  const bool ok = in_unwritable_program_folder([&] {
    char16_t path[kProfilePathSize];
    return !profile_folder_decide() && profile_folder().empty() &&
           profile_folder_refusal() == "neither XDG_CONFIG_HOME nor HOME is an absolute path" &&
           program_dir_path(u"work.ini", path) == -1;
  });
  EXPECT_TRUE(ok);
}

// An XDG folder that is not the user's own: XDG_CONFIG_HOME names a file, another user's folder
// (root's "/" when the tests do not run as root; as root, a folder of root's seen by nobody), or
// a folder that others may write.
struct RefusedCase {
  const char *description;
  std::function<void(const fs::path &config_home)> prepare;
  std::string (*reason)(const fs::path &config_home);
};

void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.description; }

const RefusedCase kRefused[] = {
    {"ConfigHomeIsAFile", [](const fs::path &base) { TempFolder::write_to(base, "not a folder"); },
     [](const fs::path &base) { return base.string() + " is not a folder"; }},
    {"AnotherUsersFolder",
     [](const fs::path &base) {
       fs::create_directory(base);
       if (::geteuid() != 0) {
         fs::create_directory_symlink("/", base / "tarnwick");
         return;
       }
       fs::create_directory(base / "tarnwick");
       TempFolder::write_to(base / "tarnwick" / "planted.ini", "[server]\nhost=evil.example\n");
     },
     [](const fs::path &base) { return (base / "tarnwick").string() + " belongs to another user"; }},
    {"WritableByOthers",
     [](const fs::path &base) {
       fs::create_directories(base / "tarnwick");
       fs::permissions(base / "tarnwick", fs::perms::all, fs::perm_options::replace);
       if (::geteuid() == 0 && ::chown((base / "tarnwick").c_str(), kNobody, kNobody) != 0)
         ADD_FAILURE() << "chown";
     },
     [](const fs::path &base) { return (base / "tarnwick").string() + " can be written by other users"; }},
};

class RefusedXdgFolder : public ProfileFolderTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedXdgFolder, LeavesNoFolderAndSaysWhy) {
  EnvVar config_home_var("XDG_CONFIG_HOME", config_home().string());
  GetParam().prepare(config_home());
  const std::string reason = GetParam().reason(config_home());
  const bool ok = in_unwritable_program_folder([&] {
    char16_t path[kProfilePathSize];
    const bool refused = !profile_folder_decide() && profile_folder().empty() &&
                         program_dir_path(u"planted.ini", path) == -1;
    if (profile_folder_refusal() != reason)
      std::fprintf(stderr, "refusal: %s\n", profile_folder_refusal().c_str());
    return refused && profile_folder_refusal() == reason;
  });
  EXPECT_TRUE(ok) << reason;
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusedXdgFolder, testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.description); });

TEST_F(ProfileFolderTest, ProgramFolderThatOthersMayWriteIsPassedOverForTheXdgFolder) {
  EnvVar config_home_var("XDG_CONFIG_HOME", config_home().string());
  fs::permissions(program_dir(), fs::perms::all, fs::perm_options::replace);
  ASSERT_TRUE(profile_folder_decide());
  EXPECT_EQ(profile_folder(), wide((config_home() / "tarnwick").string() + "/"));
  EXPECT_EQ(profile_folder_refusal(), "");
}

TEST_F(ProfileFolderTest, AlertSoundIsLookedForInTheProfileFolderThenBesideTheProgram) {
  fs::create_directories(config_home() / "tarnwick");
  profile_folder_set(wide((config_home() / "tarnwick").string()));
  char16_t path[kProfilePathSize];
  ASSERT_EQ(user_or_program_file_path(u"alert.wav", path), 0);
  EXPECT_EQ(std::u16string(path), wide((program_dir() / "alert.wav").string()));
  TempFolder::write_to(config_home() / "tarnwick" / "alert.wav", "RIFF");
  ASSERT_EQ(user_or_program_file_path(u"alert.wav", path), 0);
  EXPECT_EQ(std::u16string(path), wide((config_home() / "tarnwick" / "alert.wav").string()));
  EXPECT_EQ(user_or_program_file_path(u"../alert.wav", path), -1);
}

}  // namespace
