// File systems that refuse to write, for the tests of failed saves and removals. As root every
// permission check passes, so a folder without write permission proves nothing: the folder is
// made read-only for real (a read-only bind mount of itself, else the immutable flag), and a
// full disk is a tmpfs of a few pages. Where the machine allows neither, why_not() says so and
// the test skips with that reason.
#ifndef TARNWICK_TESTS_CONFIG_SCRATCH_MOUNT_H
#define TARNWICK_TESTS_CONFIG_SCRATCH_MOUNT_H

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

// A tmpfs of size bytes mounted on folder (which must exist) for the object's life.
class ScratchMount {
 public:
  ScratchMount(const std::filesystem::path &folder, std::size_t size) : folder_(folder) {
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    if (::mount("tarnwick-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount &) = delete;
  ScratchMount &operator=(const ScratchMount &) = delete;

  bool mounted() const { return mounted_; }
  const std::string &why_not() const { return why_not_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

// Makes a folder refuse new, changed and removed entries, even for root, until the object ends.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path &folder) : folder_(folder) {
    if (::geteuid() != 0) {
      // A plain user is held by the permission bits.
      std::filesystem::permissions(folder_, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_exec);
      plain_bits_ = true;
      return;
    }
    if (bind_read_only()) {
      bound_ = true;
      return;
    }
    if (set_immutable(true)) {
      immutable_ = true;
      return;
    }
    why_not_ = "the folder can be made neither read-only (bind mount) nor immutable (chattr)";
  }
  ~ReadOnlyFolder() {
    if (bound_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (immutable_) set_immutable(false);
    if (plain_bits_) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  ReadOnlyFolder(const ReadOnlyFolder &) = delete;
  ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

  bool ready() const { return bound_ || immutable_ || plain_bits_; }
  const std::string &why_not() const { return why_not_; }

 private:
  // The folder mounted on itself, then that mount made read-only: its files stay in view.
  bool bind_read_only() {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
      return true;
    ::umount2(folder_.c_str(), MNT_DETACH);
    return false;
  }

  // The immutable flag of ext2/3/4, XFS, Btrfs (tmpfs lacks it).
  bool set_immutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path folder_;
  bool bound_ = false;
  bool immutable_ = false;
  bool plain_bits_ = false;
  std::string why_not_;
};

#endif
