/*
 * Exercises the INI store through its C functions, with real files in a temporary folder as input
 * and output. Loading turns text into a flat list of blank, comment, section and key entries.
 * Getters and setters search that list by section and key name, and storing writes it back as
 * text. The tests compare the list, the console output, the return codes and the bytes and mode
 * bits on disk. A load that fails leaves the store empty, while a store that fails leaves both the
 * list and the old file as they were.
 */
#include "config/iniparser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "scratch_mount.h"
#include "temp_folder.h"

namespace {

// Console line expected once for a header that is refused. The keys below such a header then bring
// kNoSection, one line per key.
const std::string kBadSection = "erro a ver a section\n";
// Expected for a key that has no accepted section above it. The \xE9 bytes are single-byte text,
// not UTF-8, and the console is compared byte for byte. The space after each of them also ends the
// hex escape.
const std::string kNoSection =
    "linha, nao \xE9 coment, nao \xE9 section, nao \xE9 branca, provavelmente section invalida "
    "detectada\n";
// Expected for a line inside a section in which no equals sign is left once the part from the
// first semicolon on is dropped, such as "junk" or "k;=v".
const std::string kNoKey = "linha com texto mas sem ser key=data\n";

// An entry copied into std::string members, so that whole vectors compare with == and a failure
// can show them. Name and value stay empty where the kind does not use them.
struct Entry {
  int kind;
  std::string name;
  std::string value;
  bool operator==(const Entry &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry;
// without it a mismatch would print raw bytes.
void PrintTo(const Entry &entry, std::ostream *os) {
  *os << "{" << entry.kind << ", \"" << entry.name << "\", \"" << entry.value << "\"}";
}

Entry blank() { return {INIPARSER_BLANK, "", ""}; }
// The text is what follows the semicolon, blanks included: "; note" becomes comment(" note"),
// which is how the line can be written back unchanged.
Entry comment(std::string text) { return {INIPARSER_COMMENT, "", std::move(text)}; }
Entry section(std::string name) { return {INIPARSER_SECTION, std::move(name), ""}; }
Entry key(std::string name, std::string value) {
  return {INIPARSER_KEY, std::move(name), std::move(value)};
}

// Walks the list by index and copies each entry, so the result stays valid and unchanged when the
// store is modified or destroyed later.
std::vector<Entry> entries_of(iniparser_t *ini) {
  std::vector<Entry> entries;
  for (int i = 0; i < list_size(&ini->entries); ++i) {
    const auto *entry =
        static_cast<const iniparser_entry_t *>(list_get_index(&ini->entries, i, nullptr, 0));
    entries.push_back({entry->kind, entry->name, entry->value});
  }
  return entries;
}

// A store for one test, destroyed at the end whatever happened.
class Store {
 public:
  // EXPECT and not ASSERT, because a constructor cannot contain the return statement that ASSERT
  // expands to.
  Store() { EXPECT_EQ(iniparser_init(&ini_), 0); }
  // Also runs after a test has destroyed the store itself, so iniparser_destroy has to accept a
  // store that is already destroyed.
  ~Store() { iniparser_destroy(&ini_); }
  iniparser_t *operator->() { return &ini_; }
  iniparser_t *get() { return &ini_; }

 private:
  iniparser_t ini_;
};

// 580 is 4 + 64 + 512: the kind, a name of up to 63 bytes and a value of up to 511 bytes, the two
// texts with their terminating zero. Changing one of these sizes also moves the cutting limits
// that the tests below expect.
TEST(IniparserLayout, EntryIs580Bytes) {
  EXPECT_EQ(sizeof(iniparser_entry_t), 580u);
  // The store is its entry list and nothing more; no count, file name or error state is kept
  // beside it.
  EXPECT_EQ(sizeof(iniparser_t), sizeof(list_t));
}

// One input file with all that follows from it. The description doubles as the test's name, so it
// may hold letters, digits and underscores and must be unique in the table.
struct ReadCase {
  const char *description;
  // A std::string rather than a C string, since one case has a NUL byte in the middle of the file.
  std::string file;
  std::vector<Entry> entries;
  // Differs from the input where reading normalises: blanks around the equals sign, inline
  // comments, CR characters, refused lines and the parts cut from long texts do not come back.
  std::string written;
  std::string console;
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.description; }

class IniparserRead : public testing::TestWithParam<ReadCase> {};

// File text -> entries and console lines -> the text written back.
TEST_P(IniparserRead, ReadsAndWritesBack) {
  const ReadCase &c = GetParam();
  TempFolder folder;
  folder.write("in.ini", c.file);
  Store ini;
  std::string console;
  {
    tarnwick::test::ConsoleCapture capture;
    // Expected to be 0 in every case of the table: refused lines are reported on the console and
    // left out, but they do not make the load fail.
    ASSERT_EQ(iniparser_load(ini.get(), folder.file("in.ini").c_str()), 0);
    // Copied out while the capture still exists, because the comparison comes after its scope has
    // closed.
    console = capture.out();
  }
  EXPECT_EQ(entries_of(ini.get()), c.entries);
  EXPECT_EQ(console, c.console);
  // Stored under a second name, so what is compared is the writer's output and cannot be the
  // untouched input.
  ASSERT_EQ(iniparser_store(ini.get(), folder.file("out.ini").c_str()), 0);
  EXPECT_EQ(folder.read("out.ini"), c.written);
}

// With "k=" in front the line has 1500 characters, more than the 1023 that are read in one piece.
// The first piece gives the key, cut to 511 bytes; the rest has no equals sign and so brings one
// kNoKey line.
const std::string kLongValue(1498, 'a');

// Cutting keeps UTF-8 characters whole: 510 letters and a two-byte character make 512 bytes, one
// over the limit, so the whole character goes and 510 remain. Bytes that are not UTF-8 are cut at
// exactly 511. A refused header also ends the section before it: in "[ok] a=1 [abc k=v" the key k
// is dropped, not added to ok. The NUL case gives its length, 18, because a plain literal would
// end at the NUL.
const ReadCase kReadCases[] = {
    {"empty_file", "", {}, "", ""},
    {"comments_and_blanks_kept_in_order", ";top\n\n[s]\n; note\nk=v\n\n;end\n",
     {comment("top"), blank(), section("s"), comment(" note"), key("k", "v"), blank(), comment("end")},
     ";top\n\n[s]\n; note\nk=v\n\n;end\n", ""},
    {"inline_comment_and_blanks_around_equals_dropped", "[s]\nkey = value ; note\n",
     {section("s"), key("key", "value")}, "[s]\nkey=value\n", ""},
    {"value_ends_at_first_semicolon", "[s]\nkey=a;b\n", {section("s"), key("key", "a")},
     "[s]\nkey=a\n", ""},
    {"crlf_and_leading_blanks", "  [s]\r\n\t k=v \r\n", {section("s"), key("k", "v")},
     "[s]\nk=v\n", ""},
    {"header_with_semicolon_refused_with_its_keys", "[a;b]\nk=v\nj=w\n[c]\nx=y\n",
     {section("c"), key("x", "y")}, "[c]\nx=y\n", kBadSection + kNoSection + kNoSection},
    {"unclosed_header_refused", "[ok]\na=1\n[abc\nk=v\n", {section("ok"), key("a", "1")},
     "[ok]\na=1\n", kBadSection + kNoSection},
    {"key_before_first_header_refused", ";c\n\nk=v\n[s]\n", {comment("c"), blank(), section("s")},
     ";c\n\n[s]\n", kNoSection},
    {"blanks_inside_brackets_kept_text_after_ignored", "[ x ]tail\nk=v\n",
     {section(" x "), key("k", "v")}, "[ x ]\nk=v\n", ""},
    {"line_without_equals_refused", "[s]\njunk\nk;=v\n", {section("s")}, "[s]\n",
     kNoKey + kNoKey},
    {"empty_key_and_empty_value_accepted", "[s]\n=x\ny=\n", {section("s"), key("", "x"), key("y", "")},
     "[s]\n=x\ny=\n", ""},
    {"line_of_1000_characters_read_whole", "[s]\nk=" + std::string(998, 'b') + "\n",
     {section("s"), key("k", std::string(511, 'b'))}, "[s]\nk=" + std::string(511, 'b') + "\n", ""},
    {"line_of_1023_characters_read_whole_without_a_blank_after_it",
     "[s]\nk=" + std::string(1021, 'b') + "\r\nn=1\n",
     {section("s"), key("k", std::string(511, 'b')), key("n", "1")},
     "[s]\nk=" + std::string(511, 'b') + "\nn=1\n", ""},
    {"line_of_1500_characters_arrives_in_two_pieces", "[s]\nk=" + kLongValue + "\n",
     {section("s"), key("k", std::string(511, 'a'))}, "[s]\nk=" + std::string(511, 'a') + "\n",
     kNoKey},
    {"blank_line_after_a_line_holding_a_nul_byte_is_kept",
     std::string("[s]\na=b\0junk\n\nc=d\n", 18), {section("s"), key("a", "b"), blank(), key("c", "d")},
     "[s]\na=b\n\nc=d\n", ""},
    {"utf8_byte_order_mark_at_the_start_skipped", "\xEF\xBB\xBF[server]\nhost=h\n",
     {section("server"), key("host", "h")}, "[server]\nhost=h\n", ""},
    {"long_value_cut_before_the_character_it_would_split",
     "[s]\nk=" + std::string(510, 'a') + "\xC3\xA9\n",
     {section("s"), key("k", std::string(510, 'a'))}, "[s]\nk=" + std::string(510, 'a') + "\n", ""},
    {"long_value_cut_before_a_four_byte_character",
     "[s]\nk=" + std::string(509, 'a') + "\xF0\x9F\x98\x80\n",
     {section("s"), key("k", std::string(509, 'a'))}, "[s]\nk=" + std::string(509, 'a') + "\n", ""},
    {"long_value_of_bytes_that_are_not_utf8_cut_at_511",
     "[s]\nk=" + std::string(600, '\xE9') + "\n",
     {section("s"), key("k", std::string(511, '\xE9'))}, "[s]\nk=" + std::string(511, '\xE9') + "\n", ""},
    {"long_names_cut_to_63_bytes", "[" + std::string(70, 's') + "]\n" + std::string(70, 'k') + "=v\n",
     {section(std::string(63, 's')), key(std::string(63, 'k'), "v")},
     "[" + std::string(63, 's') + "]\n" + std::string(63, 'k') + "=v\n", ""},
};

// Names the tests by their descriptions instead of by index, so reordering the table does not
// rename them.
INSTANTIATE_TEST_SUITE_P(Lines, IniparserRead, testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.description); });

// A loaded store for the lookup tests.
class IniparserLookup : public testing::Test {
 protected:
  void SetUp() override {
    // Section a is interrupted by b and starts again with "late", which gives the lookups a second
    // stretch to ignore. The values of a cover a duplicate, an empty text, signs, trailing letters
    // and a word without digits.
    folder_.write("f.ini",
                  "[a]\ndup=first\ndup=second\nport=\nneg=-1\nmixed=12abc\nplus= +7\nword=abc\n"
                  "real=2.5x\nexp=-1e3\n[b]\nonly_b=1\n[a]\nlate=1\n[Server]\nhost=h\n");
    // A fatal failure in SetUp keeps the test body from running, so no lookup is judged against a
    // store that was not filled.
    ASSERT_EQ(iniparser_load(ini_.get(), folder_.file("f.ini").c_str()), 0);
  }
  TempFolder folder_;
  Store ini_;
};

TEST_F(IniparserLookup, FirstOfDuplicateKeysIsReadAndChanged) {
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "a", "dup", "def"), "first");
  ASSERT_EQ(iniparser_setstring(ini_.get(), "a", "dup", "changed"), 0);
  // Index 0 is the header [a]; the two dup keys follow at 1 and 2. The set changes the first in
  // place and adds no entry, which matches the one the getter reads.
  const auto entries = entries_of(ini_.get());
  EXPECT_EQ(entries[1], key("dup", "changed"));
  EXPECT_EQ(entries[2], key("dup", "second"));
}

// A key that is present with no text counts as found. The integer getter treats the same key
// differently: there is no number to read, so it returns the default.
TEST_F(IniparserLookup, EmptyValueIsEmptyNotDefault) {
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "a", "port", "6667"), "");
}

// The search for a section ends at the next header. "late" stands under the second [a] and is
// therefore not found, and "only_b" shows that a search in a does not run on into b.
TEST_F(IniparserLookup, OnlyFirstStretchOfSectionCounts) {
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "b", "only_b", "none"), "1");
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "a", "late", "none"), "none");
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "a", "only_b", "none"), "none");
}

TEST_F(IniparserLookup, NamesAreCaseSensitive) {
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "server", "host", "none"), "none");
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "Server", "host", "none"), "h");
  EXPECT_STREQ(iniparser_getstring(ini_.get(), "Server", "HOST", "none"), "none");
}

// Leading digits count and what follows is ignored: "12abc" gives 12 and "2.5x" gives 2.5. Where
// no number can be read, as in "word" or the empty "port", the caller's default is returned, just
// as for a missing key.
TEST_F(IniparserLookup, NumbersReadAsScanfWould) {
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "neg", 0), -1);
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "mixed", 0), 12);
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "plus", 0), 7);
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "word", 99), 99);
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "port", 99), 99);
  EXPECT_EQ(iniparser_getint(ini_.get(), "a", "missing", 42), 42);
  EXPECT_DOUBLE_EQ(iniparser_getdouble(ini_.get(), "a", "real", 0), 2.5);
  EXPECT_DOUBLE_EQ(iniparser_getdouble(ini_.get(), "a", "exp", 0), -1000.0);
  EXPECT_DOUBLE_EQ(iniparser_getdouble(ini_.get(), "a", "word", 0.25), 0.25);
}

// An empty file is a successful load with no entries, not an error, so a caller cannot tell it
// from a file without the wanted keys.
TEST(IniparserEmpty, EveryGetterReturnsItsDefault) {
  TempFolder folder;
  folder.write("empty.ini", "");
  Store ini;
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("empty.ini").c_str()), 0);
  EXPECT_STREQ(iniparser_getstring(ini.get(), "s", "k", "def"), "def");
  EXPECT_EQ(iniparser_getint(ini.get(), "s", "k", -3), -3);
  EXPECT_DOUBLE_EQ(iniparser_getdouble(ini.get(), "s", "k", 1.5), 1.5);
}

// A new key is inserted directly behind its header, so a, b, c end up as c, b, a. Setting b again
// replaces its value where it stands and does not move it. Doubles are written with six decimals,
// which is why 1.5 comes back as 1.500000.
TEST(IniparserSet, KeysOfANewSectionAreWrittenInReverseOrder) {
  TempFolder folder;
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "a", "1"), 0);
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "b", "2"), 0);
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "c", "3"), 0);
  ASSERT_EQ(iniparser_setint(ini.get(), "t", "n", -5), 0);
  ASSERT_EQ(iniparser_setdouble(ini.get(), "t", "d", 1.5), 0);
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "b", "two"), 0);
  ASSERT_EQ(iniparser_store(ini.get(), folder.file("set.ini").c_str()), 0);
  EXPECT_EQ(folder.read("set.ini"), "[s]\nc=3\nb=two\na=1\n[t]\nd=1.500000\nn=-5\n");
}

// With two [a] headers the new key lands at index 1, before x and inside the first stretch. In the
// second stretch a later lookup would not find it.
TEST(IniparserSet, NewKeyGoesAfterTheFirstHeaderOfItsSection) {
  TempFolder folder;
  folder.write("f.ini", "[a]\nx=1\n[b]\n[a]\n");
  Store ini;
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("f.ini").c_str()), 0);
  ASSERT_EQ(iniparser_setstring(ini.get(), "a", "y", "2"), 0);
  EXPECT_EQ(entries_of(ini.get()),
            (std::vector<Entry>{section("a"), key("y", "2"), key("x", "1"), section("b"), section("a")}));
}

// Loading does not clear the store first. A caller that wants just the new file's contents has to
// start from an empty store.
TEST(IniparserLoad, SecondLoadAppendsBehindTheFirst) {
  TempFolder folder;
  folder.write("one.ini", "[a]\nk=1\n");
  folder.write("two.ini", ";two\n");
  Store ini;
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("one.ini").c_str()), 0);
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("two.ini").c_str()), 0);
  EXPECT_EQ(entries_of(ini.get()), (std::vector<Entry>{section("a"), key("k", "1"), comment("two")}));
}

// The failed load also drops values that were set by hand before it, so nothing of an earlier
// state can be mistaken for the file's contents.
TEST(IniparserLoad, MissingFileFailsAndEmptiesTheStore) {
  TempFolder folder;
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "k", "v"), 0);
  EXPECT_EQ(iniparser_load(ini.get(), folder.file("missing.ini").c_str()), -1);
  EXPECT_EQ(list_size(&ini->entries), 0);
  iniparser_destroy(ini.get());  // and once more by Store: both harmless
}

// What cannot be a profile file is refused before it is read: a FIFO would block the reader for
// ever, a device like /dev/zero never ends, a huge file would take its size in entries.
struct UnreadableCase {
  const char *description;
  // Puts the object at path and tells whether that worked, so a failed setup is reported as such
  // and not as a wrong result of the load.
  std::function<bool(const TempFolder &, const std::string &path)> make;
};

void PrintTo(const UnreadableCase &c, std::ostream *os) { *os << c.description; }

// The size case writes 4 bytes of header, 65532 letters and a line break: 65537 bytes, one more
// than 64 KiB. It goes through the folder under the name x.ini, which is the same file as path.
const UnreadableCase kUnreadableCases[] = {
    {"folder", [](const TempFolder &, const std::string &path) {
       return std::filesystem::create_directory(path);
     }},
    {"fifo", [](const TempFolder &, const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }},
    {"link_to_dev_zero", [](const TempFolder &, const std::string &path) {
       return symlink("/dev/zero", path.c_str()) == 0;
     }},
    // A regular file to stat, whose first read fails (nothing is mapped at address 0).
    {"read_error", [](const TempFolder &, const std::string &path) {
       return symlink("/proc/self/mem", path.c_str()) == 0;
     }},
    {"larger_than_64_KiB", [](const TempFolder &folder, const std::string &) {
       folder.write("x.ini", "[s]\n" + std::string(64 * 1024 - 4, 'k') + "\n");
       return true;
     }},
};

class IniparserUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(IniparserUnreadable, IsRefusedAtOnceAndEmptiesTheStore) {
  TempFolder folder;
  const std::string path = folder.file("x.ini");
  ASSERT_TRUE(GetParam().make(folder, path));
  // Shared ownership, because the detached thread may outlive the test body. It holds its own
  // references to the store and the promise and its own copy of the path, so a late return touches
  // no dead stack object.
  auto ini = std::make_shared<Store>();
  ASSERT_EQ(iniparser_setstring(ini->get(), "s", "k", "v"), 0);
  // Loaded on a thread of its own, so that a reader that blocks or spins fails the test rather
  // than hanging it; such a thread is left behind.
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> loaded = result->get_future();
  const auto started = std::chrono::steady_clock::now();
  std::thread([ini, result, path] { result->set_value(iniparser_load(ini->get(), path.c_str())); }).detach();
  // Has to stop the test before loaded.get(), which would otherwise wait without limit for a
  // reader that is stuck.
  ASSERT_EQ(loaded.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "still reading";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(loaded.get(), -1);
  // Reading the store here is no data race: the thread sets its result after the load is finished,
  // and get() has already waited for that result.
  EXPECT_EQ(list_size(&(*ini)->entries), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, IniparserUnreadable, testing::ValuesIn(kUnreadableCases),
                         [](const auto &info) { return std::string(info.param.description); });

TEST(IniparserLoad, FileOfExactly64KiBIsRead) {
  TempFolder folder;
  // "[s]\nk=v" has 7 bytes and the filler 1 + 65527 + 1, together 65536. The filler is one long
  // comment, and since it consists of semicolons alone, a piece of it is a comment too.
  const std::string filler = "\n" + std::string(64 * 1024 - 9, ';') + "\n";
  folder.write("x.ini", "[s]\nk=v" + filler);
  ASSERT_EQ(std::filesystem::file_size(folder.file("x.ini")), 64u * 1024);
  Store ini;
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("x.ini").c_str()), 0);
  EXPECT_STREQ(iniparser_getstring(ini.get(), "s", "k", ""), "v");
}

// The missing parent folders are not created, and the entries stay in memory, so the caller can
// try again with another path.
TEST(IniparserStore, FileThatCannotBeCreatedFailsAndKeepsTheStore) {
  TempFolder folder;
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "k", "v"), 0);
  EXPECT_EQ(iniparser_store(ini.get(), folder.file("no/such/folder.ini").c_str()), -1);
  EXPECT_EQ(entries_of(ini.get()), (std::vector<Entry>{section("s"), key("k", "v")}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The mask removes the file type bits and keeps the nine permission bits. If stat fails, the
// zeroed struct makes the result 0 in addition to the recorded failure.
mode_t mode_of(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 0777;
}

TEST(IniparserStore, FilesAreOwnerOnlyWhenCreatedAndRewritten) {
  TempFolder folder;
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "server", "pass", "secret"), 0);
  const std::string created = folder.file("new.ini");
  ASSERT_EQ(iniparser_store(ini.get(), created.c_str()), 0);
  EXPECT_EQ(mode_of(created), 0600u);

  const std::string rewritten = folder.file("old.ini");
  folder.write("old.ini", "[old]\n");
  // Set explicitly, since the mode a newly written file gets depends on the umask of the process
  // running the tests.
  ASSERT_EQ(chmod(rewritten.c_str(), 0644), 0);
  ASSERT_EQ(iniparser_store(ini.get(), rewritten.c_str()), 0);
  EXPECT_EQ(mode_of(rewritten), 0600u);
  EXPECT_EQ(folder.read("old.ini"), "[server]\npass=secret\n");
  // Nothing of the temporary file is left beside the profile.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// A rewrite keeps the bits of the old file that lie within 0600 and never adds any; a file
// without write permission for its owner is not replaced. The owner's bits decide even for root.
struct ModeCase {
  const char *description;
  mode_t before;
  // An int and not a mode_t, so that -1 can stand for a refusal beside real mode values.
  int after;  // -1: the store refuses and the file stays as it was
};

void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.description; }

class IniparserRewriteMode : public testing::TestWithParam<ModeCase> {};

TEST_P(IniparserRewriteMode, NeverWidensAndSparesWhatMayNotBeWritten) {
  TempFolder folder;
  const std::string path = folder.file("old.ini");
  folder.write("old.ini", "[old]\n");
  ASSERT_EQ(chmod(path.c_str(), GetParam().before), 0);
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "server", "pass", "secret"), 0);
  const int stored = iniparser_store(ini.get(), path.c_str());
  if (GetParam().after < 0) {
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(mode_of(path), GetParam().before);
    EXPECT_EQ(folder.read("old.ini"), "[old]\n");
  } else {
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(mode_of(path), static_cast<mode_t>(GetParam().after));
    EXPECT_EQ(folder.read("old.ini"), "[server]\npass=secret\n");
  }
  // One entry in both outcomes: neither a rewrite nor a refusal leaves a second file in the
  // folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Where the owner may write, the result is the old mode masked with 0600: 0644 and 0660 give 0600,
// 0200 stays 0200. 0464 lets the group write but not the owner, so it is refused.
INSTANTIATE_TEST_SUITE_P(Modes, IniparserRewriteMode,
                         testing::Values(ModeCase{"OwnerOnlyStays", 0600, 0600},
                                         ModeCase{"WorldReadableNarrowed", 0644, 0600},
                                         ModeCase{"GroupWritableNarrowed", 0660, 0600},
                                         ModeCase{"WriteOnlyStaysWriteOnly", 0200, 0200},
                                         ModeCase{"ReadOnlyIsNotReplaced", 0400, -1},
                                         ModeCase{"NoBitsIsNotReplaced", 0000, -1},
                                         ModeCase{"GroupWriteAloneIsNotReplaced", 0464, -1}),
                         [](const auto &info) { return std::string(info.param.description); });

TEST(IniparserStore, FullFileSystemFailsAndKeepsTheOldFile) {
  TempFolder folder;
  const std::filesystem::path disk = folder.path() / "disk";
  std::filesystem::create_directory(disk);
  ScratchMount small(disk, 16 * 1024);
  if (!small.mounted()) GTEST_SKIP() << small.why_not();
  const std::string path = (disk / "p.ini").string();
  { std::ofstream(path) << "[old]\n"; }
  Store ini;
  // A hundred lines of a little over 500 bytes make about 50 KB, far more than the 16 KiB mounted
  // here, so the write has to run out of space. Values of 500 bytes are below the 511 limit and
  // are not shortened first.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(iniparser_setstring(ini.get(), "s", ("k" + std::to_string(i)).c_str(),
                                  std::string(500, 'v').c_str()),
              0);
  EXPECT_EQ(iniparser_store(ini.get(), path.c_str()), -1);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[old]\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1) << "no temporary left";
}

// The folder is what refuses here, not the mode of p.ini. Replacing a profile needs a new file
// beside it, so a folder that takes no new files makes the store fail.
TEST(IniparserStore, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  TempFolder folder;
  folder.write("p.ini", "[old]\n");
  ReadOnlyFolder read_only(folder.path());
  if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
  Store ini;
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "k", "v"), 0);
  EXPECT_EQ(iniparser_store(ini.get(), folder.file("p.ini").c_str()), -1);
  EXPECT_EQ(folder.read("p.ini"), "[old]\n");
}

class IniparserLongValue : public testing::TestWithParam<size_t> {};

// Regression: the writer used to cut values to 100 bytes, losing the tail of long channel lists.
TEST_P(IniparserLongValue, SurvivesStoreAndLoad) {
  TempFolder folder;
  std::string value;
  // A running alphabet instead of one repeated letter, so a lost, doubled or shifted piece shows
  // up and not just a wrong length.
  for (size_t i = 0; value.size() < GetParam(); ++i) value += static_cast<char>('a' + i % 26);
  // 63 bytes is the longest name kept whole. With a value of 511 the line has 63 + 1 + 511 = 575
  // bytes, still within one read.
  std::string key_name(63, 'k');
  {
    Store ini;
    ASSERT_EQ(iniparser_setstring(ini.get(), "autojoin", key_name.c_str(), value.c_str()), 0);
    EXPECT_EQ(iniparser_getstring(ini.get(), "autojoin", key_name.c_str(), ""), value);
    ASSERT_EQ(iniparser_store(ini.get(), folder.file("long.ini").c_str()), 0);
  }
  // A new store, so the value compared at the end can have come from the file alone.
  Store ini;
  ASSERT_EQ(iniparser_load(ini.get(), folder.file("long.ini").c_str()), 0);
  EXPECT_EQ(iniparser_getstring(ini.get(), "autojoin", key_name.c_str(), ""), value);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IniparserLongValue, testing::Values(150, 500, 511));

// The setter cuts silently and still returns 0. A caller that must not lose text has to check the
// length before it calls.
TEST(IniparserSet, ValueLongerThanAnEntryIsCutTo511Bytes) {
  Store ini;
  const std::string value(600, 'v');
  ASSERT_EQ(iniparser_setstring(ini.get(), "s", "k", value.c_str()), 0);
  EXPECT_EQ(std::string(iniparser_getstring(ini.get(), "s", "k", "")), std::string(511, 'v'));
}

}  // namespace

// C linkage makes this name match the function compiled as C; with C++ name mangling the link
// would fail.
extern "C" int iniparser_c_round_trip(const char *path);

namespace {

TEST(IniparserFromC, RoundTripThroughTheCInterface) {
  TempFolder folder;
  // A failure shows which stage went wrong: 1 for the first init, 2 for storing or the second
  // init, 3 for a failed load or a value that came back different.
  EXPECT_EQ(iniparser_c_round_trip(folder.file("c.ini").c_str()), 0);
}

}  // namespace
