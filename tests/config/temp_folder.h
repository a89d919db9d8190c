// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#ifndef TARNWICK_TESTS_CONFIG_TEMP_FOLDER_H
#define TARNWICK_TESTS_CONFIG_TEMP_FOLDER_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Creates a uniquely named folder on construction and deletes the whole tree on destruction;
// copying is deleted, since a second owner would remove the folder under the first.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string. When it fails, path_
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // Takes up file system errors that remove_all would otherwise throw out of a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::string file(const std::string &name) const { return (path_ / name).string(); }

  void write(const std::string &name, const std::string &text) const { write_to(file(name), text); }
  static void write_to(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

#endif
