/*
 * Writes small INI files into a test folder, loads them with profile_load and checks both the
 * result code and the two records it fills, the irc_t session and the ProfileSettings. Two
 * parameterized suites take their files from tables, one row per test: ProfileLoad covers
 * defaults, overrides and refusals, StampsKey the clock for stamps. The other tests cover single
 * cases such as overlong texts, secure settings and a profile written by profile_values_write and
 * read back. The ProfileFolder fixture supplies write, read and file, and the load then finds the
 * same file by its bare name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "client/profile_session.h"
#include "config/profile_values.h"
#include "irc/irc.h"
#include "irc/secure.h"
#include "irc/session_side.h"
#include "base/codepage.h"
#include "profile_fixture.h"

namespace {

// All three refusals return -1, so only the contents of the two records tell them apart. They
// follow the order of the load: file, session, settings. A record is not touched before its step
// is reached.
enum class Outcome {
  loaded,
  file_refused,      // nothing to read: session and settings untouched
  session_refused,   // irc_init said no: session zeroed, settings untouched
  settings_refused,  // profile_settings_init said no: both zeroed
};

// The last three fields default to what a file without those keys loads as, so a row names only
// what differs. Rows are filled by position: one that sets port must also spell out code_page.
// Refused rows never have these three fields looked at.
struct LoadCase {
  const char *description;
  std::optional<std::string> file;  // nullopt: no file at all
  Outcome outcome;
  uint32_t code_page = CODE_PAGE_UTF8;
  const char *port = "6667";
  int32_t led_number = -1;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside LoadCase; without
// it a failing row would be printed as raw bytes.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.description; }

class ProfileLoad : public ProfileFolder, public testing::WithParamInterface<LoadCase> {};

template <typename Record>
bool all_bytes(const Record &record, unsigned char byte) {
  // Looks at the raw bytes, padding included, which works because memset fills the padding too. A
  // single stray write anywhere in the record is therefore noticed.
  const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
  for (size_t i = 0; i < sizeof record; ++i)
    if (bytes[i] != byte) return false;
  return true;
}

TEST_P(ProfileLoad, FillsSessionAndSettingsOrRefuses) {
  const LoadCase &c = GetParam();
  // An empty string still creates a file, which loads as all defaults; only nullopt leaves the
  // folder without one.
  if (c.file) write("p.ini", *c.file);
  irc_t session;
  ProfileSettings settings;
  // The filler must not be zero, or a record left untouched could not be told from one that was
  // zeroed.
  std::memset(&session, 0x55, sizeof session);
  std::memset(&settings, 0x55, sizeof settings);
  const int result = profile_load(&session, &settings, u"p.ini");

  switch (c.outcome) {
    case Outcome::file_refused:
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(all_bytes(session, 0x55));
      EXPECT_TRUE(all_bytes(settings, 0x55));
      return;
    case Outcome::session_refused:
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(all_bytes(session, 0));
      EXPECT_TRUE(all_bytes(settings, 0x55));
      return;
    case Outcome::settings_refused:
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(all_bytes(session, 0));
      EXPECT_TRUE(all_bytes(settings, 0));
      return;
    case Outcome::loaded:
      break;
  }
  // Stops here on failure: the records may still hold the 0x55 filler, whose strings have no
  // terminator for the comparisons below to stop at.
  ASSERT_EQ(result, 0);
  // Fields compared with a literal must come out the same for every loaded row. A new row that
  // changes one of them needs a field in LoadCase, as port has.
  EXPECT_STREQ(session.host, "irc.libera.chat");
  EXPECT_STREQ(session.port, c.port);
  EXPECT_STREQ(session.user, "user");
  EXPECT_STREQ(session.realname, "Real Name");
  EXPECT_STREQ(session.nick, "change_me");
  EXPECT_STREQ(session.channels, "#tarnwick");
  EXPECT_EQ(session.autojoin_delay, 5000);
  EXPECT_EQ(settings.connect_on_startup, 1);
  EXPECT_EQ(settings.reconnect_retries, 5);
  EXPECT_STREQ(settings.quit, "Tarnwick IRC client");
  EXPECT_EQ(settings.code_page, c.code_page);
  EXPECT_EQ(settings.bubble, 0);
  EXPECT_EQ(settings.sounds, 0);
  EXPECT_EQ(settings.led_number, c.led_number);
  EXPECT_EQ(settings.led_interval, 500);
}

// A key that is absent takes its default, but one that is present and empty is refused: no port
// line gives 6667, while "port=" fails. Negative numbers are not refused alike: led_number=-5
// loads as it stands, led_interval=-1 does not.
const LoadCase kLoadCases[] = {
    {"empty_file_is_all_defaults", "", Outcome::loaded},
    {"missing_miscellaneous_section", "[server]\nport=7000\n[client]\nnick=change_me\n",
     Outcome::loaded, CODE_PAGE_UTF8, "7000"},
    {"encoding_2_selects_utf8", "[miscellaneous]\nencoding=2\n", Outcome::loaded},
    {"encoding_0_selects_local_page", "[miscellaneous]\nencoding=0\n", Outcome::loaded,
     CODE_PAGE_LOCAL},
    {"negative_led_number_loads", "[miscellaneous]\nled_number=-5\n", Outcome::loaded,
     CODE_PAGE_UTF8, "6667", -5},
    {"missing_file", std::nullopt, Outcome::file_refused},
    // Regression: the mark made the first header unreadable, so the server fell back to the
    // defaults while the rest of the profile (its perform, say) was still used.
    {"utf8_byte_order_mark_skipped", "\xEF\xBB\xBF[server]\nport=7000\n", Outcome::loaded,
     CODE_PAGE_UTF8, "7000"},
    {"empty_port", "[server]\nport=\n", Outcome::session_refused},
    {"empty_host", "[server]\nhost=\n", Outcome::session_refused},
    {"empty_nick", "[client]\nnick=\n", Outcome::session_refused},
    {"negative_delay", "[autojoin]\ndelay=-1\n", Outcome::session_refused},
    // A login the client does not know must not turn into a connect without one.
    {"unknown_sasl_word", "[server]\nsasl=scram\n", Outcome::session_refused},
    {"negative_reconnect_retries", "[connection]\nreconnect_retries=-1\n", Outcome::settings_refused},
    {"negative_bubble", "[miscellaneous]\nbubble=-1\n", Outcome::settings_refused},
    {"negative_led_interval", "[miscellaneous]\nled_interval=-1\n", Outcome::settings_refused},
};

// The description becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ProfileLoad, testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.description); });

// A folder read as an empty file would load as all defaults, with irc.libera.chat as host. The
// empty host shows that this did not happen.
TEST_F(ProfileFolder, FolderNamedLikeAProfileIsNoProfile) {
  std::filesystem::create_directory(file("x.ini"));
  irc_t session{};
  ProfileSettings settings{};
  EXPECT_EQ(profile_load(&session, &settings, u"x.ini"), -1);
  EXPECT_STREQ(session.host, "") << "no profile of defaults";
}

// A hand-edited text longer than the client keeps is cut before the character that would not
// fit whole, so it stays UTF-8 instead of being shown and sent as another code page.
TEST_F(ProfileFolder, OverlongTextsAreCutAtACharacter) {
  std::string accents;
  for (int i = 0; i < 128; ++i) accents += "\xC3\xA9";  // 256 bytes
  write("p.ini", "[server]\nhost=" + accents + "\n[messages]\nquit=" + accents + "\n");
  irc_t session;
  ProfileSettings settings;
  ASSERT_EQ(profile_load(&session, &settings, u"p.ini"), 0);
  // 254 bytes are 127 whole characters of two bytes each. A 255th byte would be the first half of
  // the 128th character, so the cut falls one byte earlier.
  const std::string kept = accents.substr(0, 254);
  EXPECT_EQ(std::string(settings.quit), kept);
  EXPECT_EQ(std::string(session.host), kept);
  irc_destroy(&session);
}

TEST_F(ProfileFolder, ProfileSavedAndLoadedInTheProgramFolder) {
  ProfileValues values = kProfileDefaults;
  std::strcpy(values.host, "irc.example.net");
  std::strcpy(values.pass, "pw");
  // 300 characters are more than host and quit keep, so this shows that perform has a longer
  // limit, in the file as well as in the session.
  std::strcpy(values.perform, std::string(300, 'p').c_str());
  // Encoding 0 and sounds 1 both differ from the defaults, so a load that ignored the file could
  // not pass.
  values.encoding = 0;
  values.sounds = 1;
  ASSERT_EQ(profile_values_write(u"work.ini", &values), 0);
  ASSERT_FALSE(read("work.ini").empty());

  irc_t session;
  ProfileSettings settings;
  ASSERT_EQ(profile_load(&session, &settings, u"work.ini"), 0);
  EXPECT_STREQ(session.host, "irc.example.net");
  EXPECT_STREQ(session.password, "pw");
  EXPECT_EQ(std::string(session.perform), std::string(300, 'p'));
  EXPECT_EQ(settings.code_page, CODE_PAGE_LOCAL);
  EXPECT_EQ(settings.sounds, 1);
  irc_destroy(&session);
}

}  // namespace

namespace {

TEST_F(ProfileFolder, SecureSettingsReachTheSession) {
  write("secure.ini",
        "[server]\ntls=1\ntls_verify=0\ntls_fingerprint=AB:CD\ntls_cert=me.pem\nsasl=external\n"
        "sasl_user=renee\nsasl_pass=pw\n");
  irc_t session{};
  ProfileSettings settings{};
  ASSERT_EQ(profile_load(&session, &settings, u"secure.ini"), 0);
  const irc_tls_t tls = tarnwick::irc::session_tls(session);
  EXPECT_EQ(tls.enabled, 1);
  EXPECT_EQ(tls.verify, 0);
  EXPECT_STREQ(tls.fingerprint, "AB:CD");
  // A certificate given by bare name is looked for in the program's folder. The expected path is
  // built the same way and turned into UTF-8, the form in which the session hands it out.
  char16_t beside[kProfilePathSize];
  ASSERT_EQ(program_dir_path(u"me.pem", beside), 0);
  char expected[1024];
  ASSERT_GT(codepage_from_wide(CODE_PAGE_UTF8, beside, expected, sizeof expected), 0);
  EXPECT_STREQ(tls.client_cert, expected);
  const irc_sasl_t sasl = tarnwick::irc::session_sasl(session);
  EXPECT_EQ(sasl.mechanism, IRC_SASL_EXTERNAL);
  EXPECT_STREQ(sasl.user, "renee");
  EXPECT_STREQ(sasl.password, "pw");
}

// Missing keys must mean no TLS and no login, so that a profile written without them goes on
// connecting as it did.
TEST_F(ProfileFolder, ProfileWithoutSecureKeysConnectsPlainWithoutLogin) {
  write("plain.ini", "[server]\nhost=irc.example.net\n");
  irc_t session{};
  ProfileSettings settings{};
  ASSERT_EQ(profile_load(&session, &settings, u"plain.ini"), 0);
  EXPECT_EQ(tarnwick::irc::session_tls(session).enabled, 0);
  EXPECT_EQ(tarnwick::irc::session_sasl(session).mechanism, IRC_SASL_NONE);
}

// There are two sets of defaults: profile_values_for_new fills a profile being created,
// kProfileDefaults stands in for keys a file lacks. Merging them would switch existing files
// without a tls key to TLS.
TEST(ProfileDefaults, NewProfileUsesTlsOnTheTlsPort) {
  const ProfileValues fresh = profile_values_for_new();
  EXPECT_EQ(fresh.tls, 1);
  EXPECT_EQ(fresh.tls_verify, 1);
  EXPECT_STREQ(fresh.port, "6697");
  EXPECT_STREQ(fresh.sasl, "none");
  EXPECT_EQ(kProfileDefaults.tls, 0) << "a file without the key stays plain";
}

}  // namespace

namespace {

struct StampsCase {
  const char *description;
  const char *file;
  int32_t local_stamps;
};

void PrintTo(const StampsCase &c, std::ostream *os) { *os << c.description; }

class StampsKey : public ProfileFolder, public testing::WithParamInterface<StampsCase> {};

TEST_P(StampsKey, ChoosesTheStampsClock) {
  const StampsCase &c = GetParam();
  write("p.ini", c.file);
  irc_t session{};
  ProfileSettings settings{};
  ASSERT_EQ(profile_load(&session, &settings, u"p.ini"), 0);
  EXPECT_EQ(settings.local_stamps, c.local_stamps);
  irc_destroy(&session);
}

// An unknown word here falls back to UTC and the profile still loads, unlike an unknown sasl word,
// which refuses the whole session.
const StampsCase kStampsCases[] = {
    {"FileWithoutTheKeyKeepsUtc", "[client]\nnick=me\n", 0},
    {"Local", "[client]\nstamps=local\n", 1},
    {"Utc", "[client]\nstamps=utc\n", 0},
    {"UnknownWordKeepsUtc", "[client]\nstamps=tokyo\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Stamps, StampsKey, testing::ValuesIn(kStampsCases),
                         [](const auto &info) { return std::string(info.param.description); });

TEST_F(ProfileFolder, NewProfileStampsInLocalTime) {
  const ProfileValues fresh = profile_values_for_new();
  EXPECT_STREQ(fresh.stamps, "local");
  EXPECT_STREQ(kProfileDefaults.stamps, "utc") << "a file without the key keeps UTC";
  // The key has to be written out: were it left out of the file, the load would fall back to "utc"
  // and the new profile would lose its local time.
  ASSERT_EQ(profile_values_write(u"new.ini", &fresh), 0);
  EXPECT_NE(read("new.ini").find("stamps=local\n"), std::string::npos) << read("new.ini");
  irc_t session{};
  ProfileSettings settings{};
  ASSERT_EQ(profile_load(&session, &settings, u"new.ini"), 0);
  EXPECT_EQ(settings.local_stamps, 1);
  irc_destroy(&session);
}

}  // namespace
