/*
 * Makes one temporary folder on the first call and removes it when the static object is destroyed
 * at a normal exit.
 */
#include "fuzz/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarnwick::fuzz {

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwick-fuzz-XXXXXX";
    // mkdtemp writes the final name into pattern, so path_ is set afterwards and stays empty on
    // failure.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string &scratch_folder() {
  static const ScratchFolder folder;
  return folder.path();
}

}  // namespace tarnwick::fuzz
