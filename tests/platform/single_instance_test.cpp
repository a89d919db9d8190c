// The single-instance lock is the user's: only another running process of the same user and
// title refuses a start; a lock that cannot be made lets the program run and says why.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console_capture.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kTitle = "Tarnwick work";

// A fresh lock folder for one test: $XDG_RUNTIME_DIR, or with shared set a temporary folder
// open to everyone (mode 1777, as /tmp is) with $XDG_RUNTIME_DIR unset.
class LockFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void share() {
    ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", folder_.c_str(), 1);
  }

  fs::path folder_;
};

// A child process that runs hold (as user when given) and keeps running until the object ends;
// ready() tells whether hold succeeded.
class Holder {
 public:
  explicit Holder(std::function<bool()> hold, std::optional<uid_t> user = std::nullopt) {
    int ready[2];
    int stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      const bool as_user = !user || (::setgid(*user) == 0 && ::setuid(*user) == 0);
      const char answer = as_user && hold() ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(stop[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char answer = 'n';
    ready_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~Holder() {
    if (stop_ >= 0) ::close(stop_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool ready_ = false;
};

// In the child: takes the lock of kTitle and keeps it for the child's life.
bool hold_title() {
  static SingleInstance* held = nullptr;
  held = new SingleInstance(kTitle);
  return held->acquired();
}

TEST_F(LockFolder, NameCarriesTheUser) {
  const fs::path path = single_instance_lock_path(kTitle);
  EXPECT_EQ(path.parent_path(), folder_);
  EXPECT_EQ(path.filename().string(),
            "tarnwick-" + std::to_string(::geteuid()) + "-Tarnwick%20work.lock");
}

TEST_F(LockFolder, AnotherProcessOfTheUserHoldingTheTitleRefuses) {
  Holder other(hold_title);
  ASSERT_TRUE(other.ready());
  tarnwick::test::ConsoleCapture capture;
  SingleInstance second(kTitle);
  EXPECT_FALSE(second.acquired());
  EXPECT_TRUE(second.heldElsewhere());
  EXPECT_EQ(second.problem(), "");
  EXPECT_EQ(capture.err(), "") << "a refused start says nothing";
}

struct Unmakeable {
  const char* description;
  std::function<void(const fs::path& folder)> prepare;
  const char* reason;  // part of the line on stderr
};

void PrintTo(const Unmakeable& c, std::ostream* out) { *out << c.description; }

// The folder of our own in the temporary folder (the test's, shared as /tmp is).
fs::path own_temporary_folder(const fs::path& temporary) {
  return temporary / ("tarnwick-" + std::to_string(::geteuid()));
}

const Unmakeable kUnmakeable[] = {
    {"LinkAtTheOwnTemporaryFolder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "elsewhere");
       unsetenv("XDG_RUNTIME_DIR");
       setenv("TMPDIR", folder.c_str(), 1);
       ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), own_temporary_folder(folder).c_str()), 0);
     },
     "is a link"},
    {"LinkAtTheLockPath",
     [](const fs::path& folder) {
       ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), single_instance_lock_path(kTitle).c_str()), 0);
     },
     "cannot open"},
    {"FolderAtTheLockPath",
     [](const fs::path&) { fs::create_directory(single_instance_lock_path(kTitle)); },
     "cannot open"},
};

class LockCannotBeMade : public LockFolder, public testing::WithParamInterface<Unmakeable> {};

TEST_P(LockCannotBeMade, RunsWithoutALockAndSaysWhyOnOneLine) {
  GetParam().prepare(folder_);
  tarnwick::test::ConsoleCapture capture;
  SingleInstance lock(kTitle);
  const std::string err = capture.err();
  EXPECT_FALSE(lock.acquired());
  EXPECT_FALSE(lock.heldElsewhere()) << "the start goes on";
  EXPECT_NE(lock.problem().find(GetParam().reason), std::string::npos) << lock.problem();
  EXPECT_EQ(err, "tarnwick: " + lock.problem() + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere" / fs::path(lock.lockPath()).filename()))
      << "no link was followed";
}

INSTANTIATE_TEST_SUITE_P(Causes, LockCannotBeMade, testing::ValuesIn(kUnmakeable),
                         [](const auto& info) { return std::string(info.param.description); });

struct PassedOver {
  const char* description;
  std::function<std::string(const fs::path& folder)> runtime;  // $XDG_RUNTIME_DIR to set
  const char* reason;
};

void PrintTo(const PassedOver& c, std::ostream* out) { *out << c.description; }

// A folder of root's where the test runs as another user; as root, one chowned to nobody.
std::string folder_of_another_user(const fs::path& folder) {
  if (::geteuid() != 0) return "/";
  fs::create_directory(folder / "theirs");
  return ::chown((folder / "theirs").c_str(), kNobody, kNobody) == 0 ? (folder / "theirs").string() : "";
}

const PassedOver kPassedOver[] = {
    {"Missing", [](const fs::path& folder) { return (folder / "gone").string(); },
     "No such file or directory"},
    {"WritableByOthers",
     [](const fs::path& folder) {
       fs::create_directory(folder / "open");
       fs::permissions(folder / "open", fs::perms::all, fs::perm_options::replace);
       return (folder / "open").string();
     },
     "can be written by other users"},
    {"OfAnotherUser", folder_of_another_user, "belongs to another user"},
};

class RuntimeFolderPassedOver : public LockFolder, public testing::WithParamInterface<PassedOver> {};

// Regression: the lock was made in any folder $XDG_RUNTIME_DIR named, where another user could
// hold it and keep the program from starting.
TEST_P(RuntimeFolderPassedOver, LockGoesToAPrivateTemporaryFolderAndSaysWhy) {
  const std::string runtime = GetParam().runtime(folder_);
  ASSERT_FALSE(runtime.empty());
  const fs::path temporary = folder_ / "tmp";
  fs::create_directory(temporary);
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  setenv("TMPDIR", temporary.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  tarnwick::test::ConsoleCapture capture;
  SingleInstance lock(kTitle);
  const std::string err = capture.err();
  EXPECT_TRUE(lock.acquired()) << err;
  EXPECT_EQ(fs::path(lock.lockPath()).parent_path(), own_temporary_folder(temporary));
  struct stat info {};
  ASSERT_EQ(::lstat(own_temporary_folder(temporary).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(err.rfind("tarnwick: XDG_RUNTIME_DIR is not used for the lock: " + runtime, 0), 0u) << err;
  EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Causes, RuntimeFolderPassedOver, testing::ValuesIn(kPassedOver),
                         [](const auto& info) { return std::string(info.param.description); });

// As root a second user is at hand: its processes share the temporary folder, and neither its
// own lock of the same title nor a file it planted under this user's lock name keeps this
// user's program from starting.
TEST_F(LockFolder, AnotherUsersLockOfTheSameTitleDoesNotRefuse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as a second user";
  share();
  Holder other(hold_title, kNobody);
  ASSERT_TRUE(other.ready()) << "the other user holds its own lock";
  SingleInstance mine(kTitle);
  EXPECT_TRUE(mine.acquired());
  EXPECT_FALSE(mine.heldElsewhere());
}

TEST_F(LockFolder, AnotherUsersFolderUnderThisUsersNameDoesNotRefuse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as a second user";
  share();
  const std::string path = single_instance_lock_path(kTitle);
  Holder planter(
      [path] {
        // The lock's folder is made by the user, mode 0700: to plant a file there, the other user
        // must make the folder first.
        if (::mkdir(fs::path(path).parent_path().c_str(), 0777) != 0) return false;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // kept open and locked
      },
      kNobody);
  ASSERT_TRUE(planter.ready());
  tarnwick::test::ConsoleCapture capture;
  SingleInstance mine(kTitle);
  EXPECT_FALSE(mine.heldElsewhere());
  EXPECT_NE(mine.problem().find("belongs to another user"), std::string::npos) << mine.problem();
  EXPECT_EQ(capture.err(), "tarnwick: " + mine.problem() + "\n");
}

}  // namespace
