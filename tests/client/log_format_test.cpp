// The logs' file names and lines: names a server could choose to leave the logs folder, hide a
// file or collide after folding; texts full of controls; stamps and lines read back as written.
#include "client/log_format.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <set>

namespace {

using namespace std::chrono;

// One row of the folder table. The name becomes the suffix of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct FolderCase {
  const char* name;
  QString conversation;
  CaseMapping mapping;
  std::string folder;
};

// 301 ASCII characters, so 301 bytes in UTF-8: past the limit of 200, and already in lower case,
// so folding leaves it as it is.
const QString kLong = QString(u'#') + QString(300, u'a');

// The name is folded first and its UTF-8 bytes are escaped after that: under Rfc1459 a tilde folds
// to ^ and stays plain, while StrictRfc1459 leaves it and it comes out as %7E. A bare ~ stands for
// the empty name and marks the start of a hash. Of the dots only a leading one is escaped. The
// word status belongs to .status, so a nick that folds to it has its s written as %73.
const FolderCase kFolderCases[] = {
    {"plain_channel", u"#tarnwick"_qs, CaseMapping::Rfc1459, "#tarnwick"},
    {"folded_rfc1459", u"#Tarn[Wick]~\\"_qs, CaseMapping::Rfc1459, "#tarn{wick}^|"},
    {"folded_strict_keeps_tilde_escaped", u"#A~"_qs, CaseMapping::StrictRfc1459, "#a%7E"},
    {"ascii_keeps_brackets", u"#A[b]"_qs, CaseMapping::Ascii, "#a[b]"},
    {"unicode_folds_letters", u"#ÄBC"_qs, CaseMapping::Unicode, "#%C3%A4bc"},
    {"slashes_and_dots", u"#../../x"_qs, CaseMapping::Rfc1459, "#..%2F..%2Fx"},
    {"leading_dot", u".hidden"_qs, CaseMapping::Rfc1459, "%2Ehidden"},
    {"dot_dot", u".."_qs, CaseMapping::Rfc1459, "%2E."},
    {"lone_dot", u"."_qs, CaseMapping::Rfc1459, "%2E"},
    {"status_conversation", u".status"_qs, CaseMapping::Rfc1459, "status"},
    {"nick_called_status", u"Status"_qs, CaseMapping::Rfc1459, "%73tatus"},
    {"percent_escaped", u"#50%"_qs, CaseMapping::Rfc1459, "#50%25"},
    {"controls_and_blank", QString::fromUtf8("#a b\x01\x7f"), CaseMapping::Rfc1459, "#a%20b%01%7F"},
    {"nul", QString(QChar(0)), CaseMapping::Rfc1459, "%00"},
    {"empty", QString(), CaseMapping::Rfc1459, "~"},
    {"nick", u"Alice"_qs, CaseMapping::Ascii, "alice"},
};

class FolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderTest, FoldsAndEscapes) {
  EXPECT_EQ(log_conversation_folder(GetParam().conversation, GetParam().mapping), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Names, FolderTest, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogFolder, LongNamesEndInTheirHashAndStayApart) {
  const std::string folder = log_conversation_folder(kLong, CaseMapping::Rfc1459);
  ASSERT_EQ(folder.size(), kLogNameLimit);
  // 32 hex digits are the first 16 bytes of the SHA-256. The digest is taken of kLong itself,
  // which equals its folded form; the upper-case check below holds only if the folded name is what
  // gets hashed.
  const std::string hash =
      QCryptographicHash::hash(kLong.toUtf8(), QCryptographicHash::Sha256).toHex().left(32).toStdString();
  // The parts add up to the limit: 1 for the #, 166 letters, 1 for the tilde and 32 digits make
  // 200 bytes.
  EXPECT_EQ(folder, "#" + std::string(166, 'a') + "~" + hash);
  // Same first 200 bytes, different ends: different folders.
  EXPECT_NE(folder, log_conversation_folder(kLong + u'b', CaseMapping::Rfc1459));
  // Case differences fold to one folder even when hashed.
  EXPECT_EQ(folder, log_conversation_folder(kLong.toUpper(), CaseMapping::Rfc1459));
  // A name of exactly the limit is kept whole.
  const QString exact = QString(u'#') + QString(199, u'b');
  EXPECT_EQ(log_conversation_folder(exact, CaseMapping::Rfc1459), exact.toStdString());
}

// Each slash takes three bytes as %2F, and 200 - 33 leaves 167 bytes before the tilde. With 160
// letters two escapes reach 166 and a third would end at 169, so the cut has to fall back to 166.
// The ten lengths move the cut through each position within an escape.
TEST(LogFolder, CutNeverSplitsAnEscape) {
  for (int lead = 160; lead < 170; ++lead) {
    const QString name = QString(lead, u'a') + QString(100, u'/');
    const std::string folder = log_conversation_folder(name, CaseMapping::Rfc1459);
    ASSERT_LE(folder.size(), kLogNameLimit) << lead;
    // With no tilde found, substr keeps the whole folder name, which the next check reports as not
    // cut.
    const std::string kept = folder.substr(0, folder.find('~'));
    ASSERT_NE(kept.size(), folder.size()) << lead << " was not cut";
    for (std::size_t at = kept.find('%'); at != std::string::npos; at = kept.find('%', at + 1))
      EXPECT_LE(at + 3, kept.size()) << lead << " " << folder;
  }
}

TEST(LogFolder, HostileNamesNeverLeaveTheFolderNorCollide) {
  // Some of these would meet if escapes were ambiguous: "#a/b" gives #a%2Fb, so the literal
  // "#a%2Fb" has to become #a%252Fb. The two long names share the part that is kept and differ
  // only in their hash.
  const QString names[] = {u"#a/b"_qs, u"#a%2Fb"_qs, u"../x"_qs, u"/etc"_qs, u"#A"_qs, u"#b"_qs,
                           u"x\u0000y"_qs, u"#a~"_qs, u"#a%7E"_qs, u"status"_qs, u".status"_qs, kLong,
                           kLong + u"x"_qs};
  std::set<std::string> folders;
  for (const QString& name : names) {
    const std::string folder = log_conversation_folder(name, CaseMapping::Rfc1459);
    EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
    EXPECT_NE(folder.front(), '.') << folder;
    EXPECT_LE(folder.size(), kLogNameLimit);
    EXPECT_TRUE(folders.insert(folder).second) << "collision: " << folder;
  }
}

TEST(LogPath, ProfileConversationAndMonth) {
  EXPECT_EQ(log_file_path(u"/home/u/logs/", u"work.ini", u"#Chan", CaseMapping::Rfc1459, 2027, 1),
            u"/home/u/logs/work/#chan/2027-01.log"_qs);
  // A profile without .ini is taken as it is, and the year 987 is padded to four digits, which
  // keeps file names in date order when sorted as text.
  EXPECT_EQ(log_file_path(u"/l/", u"home", u".status", CaseMapping::Ascii, 987, 12),
            u"/l/home/status/0987-12.log"_qs);
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

// Backslashes are doubled, CR and LF get their letters, other controls and DEL become \x with two
// lower-case digits, and bytes from 0x80 up pass unchanged even where they are not valid UTF-8.
// Literals are split, as in "\x02" "bold", because the hex escape would otherwise take the b as a
// further digit.
const EscapeCase kEscapeCases[] = {
    {"plain", "hello world", "hello world"},
    {"formatting_codes", "\x02" "bold\x03" "4red\x0f", "\\x02bold\\x034red\\x0f"},
    {"backslash", "a\\b\\\\", "a\\\\b\\\\\\\\"},
    {"cr_lf", "one\r\ntwo", "one\\r\\ntwo"},
    {"nul_and_del", std::string("\0\x7f", 2), "\\x00\\x7f"},
    {"utf8_and_broken_bytes", "\xc3\xa4 \xff\xfe", "\xc3\xa4 \xff\xfe"},
    {"every_utf8_length", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\x01", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\\x01"},
    {"escape_look_alike", "\\x41", "\\\\x41"},
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, EscapesAndReadsBack) {
  std::string out;
  log_append_escaped(out, GetParam().text);
  EXPECT_EQ(out, GetParam().escaped);
  EXPECT_EQ(log_unescape(out), GetParam().text);
  // From the session's UTF-16 the same bytes, where the text is UTF-8 at all.
  const QString wide = QString::fromStdString(GetParam().text);
  // fromStdString puts U+FFFD in place of bytes that are not UTF-8, so the row with \xff\xfe does
  // not survive the round trip and ends here.
  if (wide.toStdString() != GetParam().text) return;
  // The text already in the string shows that the function appends and leaves what was there.
  std::string from_wide = "kept:";
  log_append_escaped(from_wide, wide);
  EXPECT_EQ(from_wide, "kept:" + GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogEscape, EveryControlOfA512ByteLineStaysOnOneLine) {
  std::string hostile;
  // i % 33 runs from 0 to 31 and then reaches 32, a space, which is replaced by DEL.
  for (int i = 0; i < 512; ++i) hostile += static_cast<char>(i % 33 == 32 ? 0x7f : i % 33);
  std::string out;
  log_append_escaped(out, hostile);
  for (char c : out) ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  EXPECT_EQ(log_unescape(out), hostile);
}

TEST(LogEscape, LoneSurrogatesOfTheSessionBecomeReplacementCharacters) {
  std::string out;
  // An array without a terminating zero, so the view below is given its length.
  const char16_t units[] = {u'a', 0xD800, u'b', 0xDC00};
  log_append_escaped(out, QStringView(units, 4));
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// A backslash that starts no complete escape stays, and reading goes on behind it: \xZZ is kept
// and the \x4A after it still gives J. Upper-case digits are read although the writer uses
// lower-case ones.
TEST(LogEscape, BrokenEscapesAreKept) {
  EXPECT_EQ(log_unescape("a\\"), "a\\");
  EXPECT_EQ(log_unescape("\\q\\x4"), "\\q\\x4");
  EXPECT_EQ(log_unescape("\\xZZ\\x4A"), "\\xZZJ");
}

TEST(LogStamp, FormatsTheWallClockWithItsOffset) {
  const auto time = sys_days(year(2027) / 1 / 4) + hours(15) + minutes(14) + seconds(57) + milliseconds(123);
  // A stamp holds the UTC time and the offset apart, and its text shows their sum: 15:14:57 and
  // one hour give 16:14:57.
  const LogStamp plus{time, hours(1)};
  EXPECT_EQ(log_format_stamp(plus), "2027-01-04T16:14:57.123+01:00");
  // The minus covers hours and minutes together: 15:14 less 9:30 is 05:44.
  const LogStamp minus{time, -(hours(9) + minutes(30))};
  EXPECT_EQ(log_format_stamp(minus), "2027-01-04T05:44:57.123-09:30");
  EXPECT_EQ(log_format_stamp({time, seconds(0)}), "2027-01-04T15:14:57.123+00:00");
  for (const LogStamp& stamp : {plus, minus}) EXPECT_EQ(log_parse_stamp(log_format_stamp(stamp)), stamp);
  // Near midnight the month of the file is the wall clock's, not UTC's.
  const LogStamp new_year{sys_days(year(2026) / 12 / 31) + hours(23) + minutes(30), hours(1)};
  EXPECT_EQ(new_year.year(), 2027);
  EXPECT_EQ(new_year.month(), 1u);
  EXPECT_EQ(log_stamp_of(time, false), (LogStamp{time, seconds(0)}));
}

TEST(LogStamp, RefusesAnythingElse) {
  // Each text after the empty one has a single fault. 30 February passes a plain check of digit
  // ranges and is refused only by the calendar.
  const char* bad[] = {"", "2027-01-04T16:14:57.123+01:0", "2027-01-04 16:14:57.123+01:00",
                       "2027-13-04T16:14:57.123+01:00", "2027-02-30T16:14:57.123+01:00",
                       "2027-01-04T24:14:57.123+01:00", "2027-01-04T16:14:57.123*01:00",
                       "2027-01-04T16:14:57.1x3+01:00", "202a-01-04T16:14:57.123+01:00"};
  for (const char* text : bad) EXPECT_FALSE(log_parse_stamp(text).has_value()) << text;
}

TEST(LogLine, WritesAndReadsBackEveryKind) {
  const LogStamp stamp{sys_days(year(2027) / 1 / 4) + hours(15), hours(1)};
  // Counts through the kinds by number up to Mode, so a kind added after Mode would not be tested
  // until this bound is moved.
  for (int k = 0; k <= static_cast<int>(LogKind::Mode); ++k) {
    const auto kind = static_cast<LogKind>(k);
    EXPECT_EQ(log_kind_of_word(log_kind_word(kind)), kind);
    for (const std::string& text : {std::string(), std::string("a \\ b\r\n\x01 c")}) {
      const LogLine line{stamp, kind, "alice", text};
      std::string out;
      log_append_line(out, line);
      // The first newline must also be the last byte, so the one inside the text has to come out
      // escaped.
      ASSERT_EQ(out.find('\n'), out.size() - 1) << out;
      EXPECT_EQ(log_parse_line(std::string_view(out).substr(0, out.size() - 1)), line) << out;
    }
  }
  std::string out;
  log_append_line(out, {stamp, LogKind::Notice, "", "*** Looking up"});
  EXPECT_EQ(out, "2027-01-04T16:00:00.000+01:00 notice - *** Looking up\n");
  out.clear();
  // A nick with a blank or a newline would break the split into fields, so the whole nick is
  // replaced by a dash, as an empty one is.
  log_append_line(out, {stamp, LogKind::Message, "bad nick\n", "x"});
  EXPECT_EQ(out, "2027-01-04T16:00:00.000+01:00 msg - x\n");
  // The same fields from the session's UTF-16.
  for (const auto& [nick, text, line] :
       {std::tuple{u"bob"_qs, u"h\u00e9 \\"_qs, "msg bob h\xc3\xa9 \\\\\n"}, {u""_qs, u"t"_qs, "msg - t\n"},
        {u"a b"_qs, u""_qs, "msg -\n"}}) {
    out.clear();
    // Here the stamp comes as ready text and is written as given. An empty text leaves no blank
    // after the nick.
    log_append_fields(out, "S", LogKind::Message, QStringView(nick), QStringView(text));
    EXPECT_EQ(out, std::string("S ") + line);
  }
  EXPECT_FALSE(log_kind_of_word("privmsg").has_value());
}

TEST(LogLine, HandEditedLinesParseOrAreRefused) {
  const auto parsed = log_parse_line("2027-01-04T16:00:00.000+01:00 msg bob broken \xff\xfe utf8\r");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->nick, "bob");
  EXPECT_EQ(parsed->text, "broken \xff\xfe utf8");
  // In the row with two blanks after msg the nick is empty, which is refused; an absent nick has
  // to be written as a dash.
  const char* bad[] = {"", "2027-01-04T16:00:00.000+01:00", "2027-01-04T16:00:00.000+01:00 msg",
                       "2027-01-04T16:00:00.000+01:00 shout bob hi", "2027-01-04T16:00:00.000+01:00 msg  hi",
                       "2027-01-04T16:00:00.000+01:00msg bob hi", "garbage msg bob hi"};
  for (const char* line : bad) EXPECT_FALSE(log_parse_line(line).has_value()) << line;
  EXPECT_EQ(log_parse_line("2027-01-04T16:00:00.000+01:00 join bob")->text, "");
}

}  // namespace
