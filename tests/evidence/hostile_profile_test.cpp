// Profile names that try to leave the program's folder: '/', '..', a NUL inside the name, names
// too long for a path. Only a plain file name beside the program may ever be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/module_path.h"
#include "client/profile_session.h"
#include "irc/irc.h"
#include "temp_folder.h"

namespace tarnwick::test {
namespace {

// Loads profiles by name from a temporary folder tree and tells from the nick left in the session
// which file was read. The three files share the text below, which stops right after "nick=" so
// that each can add its own value. SetUp has to set the module path before load() runs, because
// names are resolved against the program's folder. The kEscapes rows go both to program_dir_path
// and through load() to profile_load.
constexpr char kProfile[] =
    "[server]\nhost=127.0.0.1\nport=6667\n[client]\nuser=u\nname=n\nnick=";

class ProfileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = temp_.path() / "program";
    std::filesystem::create_directories(program_ / "sub");
    // A profile outside the program's folder, one beside it and one in a folder below it.
    temp_.write("outside.ini", std::string(kProfile) + "outsider\n");
    temp_.write("program/good.ini", std::string(kProfile) + "insider\n");
    temp_.write("program/sub/below.ini", std::string(kProfile) + "below\n");
    const std::string exe = (program_ / "tarnwick").string();
    program_module_path_set(std::u16string(exe.begin(), exe.end()));
  }
  void TearDown() override {
    if (loaded_) irc_destroy(&session_);
    // The module path is not held by the fixture, so it would otherwise still name this test's
    // temporary folder in the next test.
    program_module_path_set(u"");
  }

  int load(const std::u16string &name) {
    settings_ = {};
    const int result = profile_load(&session_, &settings_, name.c_str());
    // Stays true after one success, so a later failing load does not cancel the irc_destroy in
    // TearDown.
    loaded_ = loaded_ || result == 0;
    return result;
  }

  TempFolder temp_;
  std::filesystem::path program_;
  irc_t session_{};
  ProfileSettings settings_{};
  bool loaded_ = false;
};

struct NameCase {
  const char *name;
  std::u16string file;
};
void PrintTo(const NameCase &c, std::ostream *out) { *out << c.name; }

// "sub/../good.ini" leads back to a profile that exists beside the program, so its refusal shows
// that the form of the name decides, not where it ends.
const NameCase kEscapes[] = {
    {"parent_folder", u"../outside.ini"},
    {"parent_of_parent", u"../../outside.ini"},
    {"absolute_path", u"/etc/passwd"},
    {"into_a_subfolder", u"sub/below.ini"},
    {"down_and_up_again", u"sub/../good.ini"},
    {"dot_dot_alone", u".."},
    {"dot_alone", u"."},
    {"trailing_slash", u"good.ini/"},
    {"empty", u""},
    {"longer_than_a_path", std::u16string(300, u'a') + u".ini"},
};

class EscapingName : public ProfileNames, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EscapingName, IsRefusedAndNothingOutsideIsRead) {
  // Left uninitialised, so the check for an empty path shows that the refusing call wrote the
  // terminator itself.
  char16_t path[kProfilePathSize];
  EXPECT_EQ(program_dir_path(GetParam().file.c_str(), path), -1);
  EXPECT_EQ(path[0], u'\0');
  EXPECT_EQ(load(GetParam().file), -1);
  EXPECT_STRNE(session_.nick, "outsider");
  EXPECT_STRNE(session_.nick, "below");
}

INSTANTIATE_TEST_SUITE_P(Names, EscapingName, ::testing::ValuesIn(kEscapes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileNames, NulInsideTheNameEndsItThere) {
  std::u16string name = u"good.ini";
  // Added as a single character because a literal converted to a string would end at the NUL.
  // load() passes c_str(), so the reader sees only "good.ini".
  name += u'\0';
  name += u"../outside.ini";
  ASSERT_EQ(load(name), 0);
  EXPECT_STREQ(session_.nick, "insider");
}

TEST_F(ProfileNames, PlainNameBesideTheProgramLoads) {
  ASSERT_EQ(load(u"good.ini"), 0);
  EXPECT_STREQ(session_.nick, "insider");
}

TEST_F(ProfileNames, NamesWithSeparatorsOrDotsFailTheNameRule) {
  // This rule is narrower than what load() takes: "a.b" fails here, while "good.ini" loads.
  for (const char16_t *name : {u"../x", u"a/b", u"..", u"a.b", u"a\\b"})
    EXPECT_EQ(profile_name_check(name), -1) << std::string(name, name + std::char_traits<char16_t>::length(name));
  EXPECT_EQ(profile_name_check(u"plain`Name09"), 0);
}

}  // namespace
}  // namespace tarnwick::test
