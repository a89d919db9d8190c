// Profiles in a temporary program folder whose name is not ASCII, so that paths are shown to
// reach the file functions as UTF-8.
#ifndef TARNWICK_TESTS_CONFIG_PROFILE_FIXTURE_H
#define TARNWICK_TESTS_CONFIG_PROFILE_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/module_path.h"
#include "base/codepage.h"
#include "temp_folder.h"

inline std::u16string wide(const std::string &utf8) {
  // UTF-8 never takes fewer bytes than the UTF-16 units it becomes, so the byte count plus one is
  // room enough: é is two bytes but one unit.
  std::u16string text(utf8.size() + 1, u'\0');
  text.resize(codepage_to_wide(CODE_PAGE_UTF8, utf8, text.data(), text.size()));
  return text;
}

class ProfileFolder : public testing::Test {
 protected:
  void SetUp() override {
    program_folder_ = temp_.path() / kFolderName;
    std::filesystem::create_directory(program_folder_);
    // Only the path is set; no file named tarnwick is created here.
    program_module_path_set(wide((program_folder_ / "tarnwick").string()));
  }
  // The module path outlives the fixture object, so clearing it keeps this folder from leaking
  // into later tests.
  void TearDown() override { program_module_path_set(u""); }

  std::string file(const std::string &name) const { return (program_folder_ / name).string(); }
  void write(const std::string &name, const std::string &text) const {
    temp_.write(kFolderName + "/" + name, text);
  }
  std::string read(const std::string &name) const { return temp_.read(kFolderName + "/" + name); }

  // A hex escape runs on through hex digits, so a letter from a to f straight after \xA9 would
  // need a split literal; t ends it.
  inline static const std::string kFolderName = "programme \xC3\xA9t\xC3\xA9";
  TempFolder temp_;
  std::filesystem::path program_folder_;
};

#endif
