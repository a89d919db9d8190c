#include "config/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "config/profile_values.h"
#include "profile_fixture.h"

namespace {

// A result of 0 expects the folder and name joined; -1 expects an empty output.
struct PathCase {
  const char *description;
  std::u16string name;
  int result;
};

class ProgramDirPath : public ProfileFolder, public testing::WithParamInterface<PathCase> {};

TEST_P(ProgramDirPath, JoinsProgramFolderAndName) {
  const PathCase &c = GetParam();
  // Starts with old text in the buffer, so a refusal has to clear it and not just return -1.
  char16_t out[kProfilePathSize] = u"junk";
  EXPECT_EQ(program_dir_path(c.name.c_str(), out), c.result);
  // The folder path for an empty name already ends in its separator, so the name can be appended
  // directly.
  const std::u16string expected = c.result == 0 ? wide(file("")) + c.name : u"";
  EXPECT_EQ(std::u16string(out), expected);
}

// A name that carries a folder part or is itself dot-dot could lead out of the program folder, so
// such names are refused rather than shortened.
const PathCase kPathCases[] = {
    {"profile_file", u"work.ini", 0},
    {"sound_file", u"alert.wav", 0},
    {"empty_name_refused", u"", -1},
    {"name_with_folder_refused", u"../work.ini", -1},
    {"dot_dot_refused", u"..", -1},
};

INSTANTIATE_TEST_SUITE_P(Names, ProgramDirPath, testing::ValuesIn(kPathCases),
                         [](const auto &info) { return std::string(info.param.description); });

TEST_F(ProfileFolder, PathOf255CharactersFitsAndLongerIsRefused) {
  const size_t folder_length = wide(file("")).size();
  char16_t out[kProfilePathSize];
  // The limit is on the whole path, separator included. With a folder part of 40 characters, a
  // name of 215 fits and one of 216 is refused.
  const std::u16string fits(255 - folder_length, u'x');
  ASSERT_EQ(program_dir_path(fits.c_str(), out), 0);
  EXPECT_EQ(std::u16string(out).size(), 255u);
  const std::u16string too_long(256 - folder_length, u'x');
  EXPECT_EQ(program_dir_path(too_long.c_str(), out), -1);
  EXPECT_EQ(out[0], u'\0');
}

struct NameCase {
  const char *description;
  std::u16string name;
  int result;
};

class ProfileNameCheck : public testing::TestWithParam<NameCase> {};

TEST_P(ProfileNameCheck, AllowsDigitsLettersAndGraveAccent) {
  EXPECT_EQ(profile_name_check(GetParam().name.c_str()), GetParam().result);
}

// The brace, at sign and bracket are the direct ASCII neighbours of z, A and Z, so a range that is
// one too wide fails. The grave accent sits just before a and is allowed. Only characters are
// judged, so an empty name passes here and has to be refused by the caller, as the New Profile
// prompt does.
const NameCase kNameCases[] = {
    {"letters_and_digits", u"Home2", 0},
    {"grave_accent", u"a`b", 0},
    {"empty_passes", u"", 0},
    {"blank", u"my home", -1},
    {"dot", u"x.y", -1},
    {"u_umlaut", u"\u00fc", -1},
    {"underscore", u"a_b", -1},
    {"brace_after_z", u"z{", -1},
    {"at_before_A", u"@", -1},
    {"bracket_after_Z", u"Z[", -1},
    {"slash", u"a/b", -1},
};

INSTANTIATE_TEST_SUITE_P(Names, ProfileNameCheck, testing::ValuesIn(kNameCases),
                         [](const auto &info) { return std::string(info.param.description); });

// One set of numbers for profile_settings_init and the result it must give; the texts are the same
// in each row.
struct SettingsCase {
  const char *description;
  int32_t reconnect_retries;
  int32_t bubble;
  int32_t led_number;
  int32_t led_interval;
  int result;
};

class ProfileSettingsInit : public testing::TestWithParam<SettingsCase> {};

TEST_P(ProfileSettingsInit, RefusesNegativeCountsAndDurations) {
  const SettingsCase &c = GetParam();
  ProfileSettings settings;
  // A pattern of nonzero bytes, so the zeros expected after a refusal must have been written by
  // the call.
  std::memset(&settings, 0x55, sizeof settings);
  // Longer than the field. These letters are one byte each, so the cut falls at exactly 255 and
  // leaves room for the terminator.
  const std::string long_text(300, 'q');
  ASSERT_EQ(profile_settings_init(&settings, 1, c.reconnect_retries, "bye", "out", long_text.c_str(),
                                  65001, c.bubble, 1, c.led_number, c.led_interval),
            c.result);
  if (c.result != 0) {
    const ProfileSettings zero{};
    // Compares the whole record, so no text or number accepted before the bad value may remain.
    EXPECT_EQ(std::memcmp(&settings, &zero, sizeof settings), 0);
    return;
  }
  EXPECT_EQ(settings.connect_on_startup, 1);
  EXPECT_EQ(settings.reconnect_retries, c.reconnect_retries);
  EXPECT_STREQ(settings.part, "bye");
  EXPECT_STREQ(settings.kick, "out");
  EXPECT_EQ(std::string(settings.quit), std::string(255, 'q'));
  EXPECT_EQ(settings.code_page, 65001u);
  EXPECT_EQ(settings.bubble, c.bubble);
  EXPECT_EQ(settings.sounds, 1);
  EXPECT_EQ(settings.led_number, c.led_number);
  EXPECT_EQ(settings.led_interval, c.led_interval);
}

// Zero is accepted for the counts and the interval. The LED number is the one value that may be
// negative, and it is kept as given, -5 here, not turned into -1.
const SettingsCase kSettingsCases[] = {
    {"all_valid", 5, 3, 1, 500, 0},
    {"negative_led_number_means_no_led", 0, 0, -5, 0, 0},
    {"negative_reconnect_retries", -1, 0, 0, 500, -1},
    {"negative_bubble", 5, -1, 0, 500, -1},
    {"negative_led_interval", 5, 0, 0, -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Values, ProfileSettingsInit, testing::ValuesIn(kSettingsCases),
                         [](const auto &info) { return std::string(info.param.description); });

// Splits without the line ends; a newline at the end of the text adds no empty last entry.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Mixes values likely to be lost on the way: a two-byte letter in the nick, blanks, commas and a
// colon in perform, a negative LED number, and zeros where the default is not zero. A delay of 0
// written as the default 5000 would show up at once.
ProfileValues sample_values() {
  ProfileValues values = kProfileDefaults;
  std::strcpy(values.host, "irc.example.net");
  std::strcpy(values.pass, "s3cret");
  std::strcpy(values.nick, "ren\xC3\xA9");
  std::strcpy(values.perform, "MODE renee +i,PRIVMSG NickServ :identify x");
  values.delay = 0;
  values.reconnect_retries = 0;
  std::strcpy(values.kick, "bye");
  values.encoding = 0;
  values.led_number = -2;
  return values;
}

// Returns false and leaves values alone if the file cannot be loaded. Once initialised, the parser
// is destroyed on both paths.
bool read_values(const char16_t *file_name, ProfileValues *values) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return false;
  const bool loaded = profile_ini_load(&ini, file_name) == 0;
  if (loaded) profile_values_read(&ini, values);
  iniparser_destroy(&ini);
  return loaded;
}

TEST_F(ProfileFolder, CompleteProfileIsWrittenLineByLine) {
  write("work.ini", "; old comment\n[server]\nhost=old\n[extra]\nkey=1\n");
  ASSERT_EQ(chmod(file("work.ini").c_str(), 0644), 0);
  const ProfileValues values = sample_values();
  ASSERT_EQ(profile_values_write(u"work.ini", &values), 0);
  const std::vector<std::string> expected = {
      "[server]", "sasl_pass=", "sasl_user=", "sasl=none", "tls_cert=", "tls_fingerprint=", "tls_verify=1", "tls=0", "pass=s3cret", "port=6667",
      "host=irc.example.net",
      "[client]", "logging=0", "ignore=", "highlight=", "stamps=utc", "perform=MODE renee +i,PRIVMSG NickServ :identify x", "nick=ren\xC3\xA9",
      "name=Real Name", "user=user",
      "[autojoin]", "delay=0", "channels=#tarnwick",
      "[connection]", "reconnect_retries=0", "connect_on_startup=1",
      "[messages]", "quit=Tarnwick IRC client", "kick=bye", "part=",
      "[miscellaneous]", "led_interval=500", "led_number=-2", "sounds=0", "bubble_text=0", "bubble=0", "encoding=0",
  };
  EXPECT_EQ(lines_of(read("work.ini")), expected);
  struct stat status {};
  ASSERT_EQ(stat(file("work.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ProfileFolder, WrittenProfileReadsBackTheSameValues) {
  ProfileValues values = sample_values();
  const std::string channels(1000, 'c');  // longer than any older writer kept
  // The mark and 500 letters make 501 characters, so a channel list must survive well past the 255
  // that a quit text keeps.
  std::strcpy(values.channels, ("#" + channels.substr(0, 500)).c_str());
  ASSERT_EQ(profile_values_write(u"round.ini", &values), 0);
  ProfileValues read_back;
  ASSERT_TRUE(read_values(u"round.ini", &read_back));
  EXPECT_STREQ(read_back.host, values.host);
  EXPECT_STREQ(read_back.perform, values.perform);
  EXPECT_STREQ(read_back.channels, values.channels);
  EXPECT_STREQ(read_back.nick, values.nick);
  EXPECT_EQ(read_back.led_number, -2);
  EXPECT_EQ(read_back.encoding, 0);
}

TEST_F(ProfileFolder, MissingSectionsAndKeysTakeDefaults) {
  // Covers both kinds of gap: the port is missing from a section that is there, while the channels
  // and the LED values belong to sections that are missing altogether.
  write("short.ini", "[server]\nhost=h\n[client]\nnick=n\n");
  ProfileValues values;
  ASSERT_TRUE(read_values(u"short.ini", &values));
  EXPECT_STREQ(values.host, "h");
  EXPECT_STREQ(values.nick, "n");
  EXPECT_STREQ(values.port, "6667");
  EXPECT_STREQ(values.channels, "#tarnwick");
  EXPECT_EQ(values.encoding, 1);
  EXPECT_EQ(values.bubble, 0);
  EXPECT_EQ(values.sounds, 0);
  EXPECT_EQ(values.led_number, -1);
  EXPECT_EQ(values.led_interval, 500);
  EXPECT_STREQ(values.quit, "Tarnwick IRC client");
}

TEST_F(ProfileFolder, StoreAndLoadUseTheProgramFolder) {
  iniparser_t ini;
  ASSERT_EQ(iniparser_init(&ini), 0);
  ASSERT_EQ(iniparser_setstring(&ini, "client", "nick", "me"), 0);
  ASSERT_EQ(profile_ini_store(&ini, u"work.ini"), 0);
  iniparser_destroy(&ini);
  EXPECT_EQ(read("work.ini"), "[client]\nnick=me\n");
  ASSERT_EQ(iniparser_init(&ini), 0);
  // A missing file is an error at this level, not an empty profile. The parser was initialised
  // before the failed load and still has to be destroyed.
  EXPECT_EQ(profile_ini_load(&ini, u"missing.ini"), -1);
  iniparser_destroy(&ini);
}

}  // namespace

namespace {

TEST(ProgramModulePath, DefaultsToTheRunningExecutable) {
  program_module_path_set(u"/some/where/tarnwick");
  EXPECT_EQ(program_module_path(), u"/some/where/tarnwick");
  program_module_path_set(u"");
  const std::u16string path = program_module_path();
  // Only the end of the path is compared, since the build folder is not known. The test program
  // must therefore be named profile_test; renaming it breaks this check.
  const std::u16string name = u"/profile_test";
  ASSERT_GE(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

}  // namespace
