/*
 * Builds the table of named hostile server lines that the parameterised engine and client tests
 * replay one row at a time. hostile_lines() starts with an empty vector and hands it by reference
 * through six add_ functions, which append rows and share nothing else. The tests add the closing
 * CR LF themselves, so a row does not end with one, and a single line has to stay within 510 bytes
 * to reach the parser instead of being refused for its length. Row names become gtest parameter
 * names, so they must be unique and hold only letters, digits and underscores.
 */
#include "hostile_lines.h"

#include <ostream>
#include <string_view>

namespace tarnwick::test {
namespace {

// What a server may put after each command word, and the prefixes it may claim to come from.
struct Command {
  const char *name;  // for the row's name
  const char *word;  // on the wire
};
// Crossed with the 17 forms below, these 15 words give 255 rows; a new entry here adds one row per
// form.
constexpr Command kCommands[] = {
    {"join", "JOIN"},     {"kick", "KICK"},   {"mode", "MODE"},       {"nick", "NICK"},
    {"notice", "NOTICE"}, {"part", "PART"},   {"privmsg", "PRIVMSG"}, {"quit", "QUIT"},
    {"topic", "TOPIC"},   {"welcome", "001"}, {"isupport", "005"},    {"topic_is", "332"},
    {"names", "353"},     {"nick_in_use", "433"}, {"motd", "372"},
};

// A frame pasted around a command word with no separator added, so any blank on either side has to
// be in the strings themselves.
struct Form {
  const char *name;
  const char *before;  // text before the command word
  const char *after;   // text after it
};
// The first forms starve a command of parameters, the later ones damage the sender. With JOIN,
// "bare" gives ":a!u@h JOIN", while "no_sender" gives "JOIN #c me :text", where the command word
// opens the line.
constexpr Form kForms[] = {
    {"bare", ":a!u@h ", ""},
    {"trailing_blank", ":a!u@h ", " "},
    {"blanks_only", ":a!u@h ", "      "},
    {"empty_trailing", ":a!u@h ", " :"},
    {"one_word", ":a!u@h ", " #c"},
    {"word_then_empty_trailing", ":a!u@h ", " #c :"},
    {"two_words", ":a!u@h ", " #c me"},
    {"colon_words", ":a!u@h ", " : : :"},
    {"server_bare", ":srv ", ""},
    {"server_one_word", ":srv ", " me"},
    {"nick_only_prefix", ":a ", " #c"},
    {"no_sender", "", " #c me :text"},
    {"empty_prefix", ": ", " #c me :text"},
    {"prefix_bang_at_only", ":!@ ", " #c me :text"},
    {"prefix_empty_host", ":a!u@ ", " #c me :text"},
    {"prefix_empty_nick", ":!u@h ", " #c me :text"},
    {"prefix_at_before_bang", ":a@h!u ", " #c me :text"},
};

// Zero times gives an empty string. Callers choose times so that the head plus the repeated piece
// stays within 510 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Characters for long mode and symbol lists: every printable byte but blank.
std::string cycle_of_printables(std::size_t length, char first) {
  std::string text;
  // Steps through the 94 codes from '!' to '~' and wraps, so first must be '!' or above. From 'a'
  // (offset 64), index 29 is '~' and index 30 is '!' again.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('!' + (first - '!' + i) % 94);
  return text;
}

// Row names are command and form joined by an underscore, as in "kick_two_words", so a name
// repeated within either table would produce duplicate test names.
void add_missing_parameter_lines(std::vector<HostileLine> &lines) {
  for (const Command &command : kCommands)
    for (const Form &form : kForms)
      lines.push_back({std::string(command.name) + "_" + form.name,
                       std::string(form.before) + command.word + form.after});
}

void add_server_sizes(std::vector<HostileLine> &lines) {
  // Starting at 'a', the cycle reaches '(' at index 37 and ')' at index 38, so the mode list holds
  // a closing parenthesis long before the one that ends it.
  const std::string modes = cycle_of_printables(199, 'a');
  const std::string symbols = cycle_of_printables(199, '!');
  lines.push_back({"isupport_prefix_400_bytes", ":srv 005 me PREFIX=(" + modes + ")" + symbols});
  // 199 modes against 150 symbols: the two lists cannot be paired one to one.
  lines.push_back({"isupport_prefix_400_bytes_unequal",
                   ":srv 005 me PREFIX=(" + modes + ")" + symbols.substr(0, 150)});
  // The value does not open with a parenthesis, though the cycle brings some further in.
  lines.push_back({"isupport_prefix_without_parenthesis", ":srv 005 me PREFIX=" + modes});
  lines.push_back({"isupport_prefix_empty", ":srv 005 me PREFIX= PREFIX=() PREFIX=( PREFIX=)"});
  lines.push_back({"isupport_chantypes_400_bytes", ":srv 005 me CHANTYPES=" + repeat("#&!+", 100)});
  lines.push_back({"isupport_chantypes_empty", ":srv 005 me CHANTYPES= :are supported"});
  // The first number is too big for 64 bits, the second is 2^32, which becomes 0 if cut to 32
  // bits, and the third is negative.
  lines.push_back({"isupport_lengths_overflow",
                   ":srv 005 me NICKLEN=99999999999999999999999 CHANNELLEN=4294967296 "
                   "MAXNICKLEN=-7 :ok"});
  lines.push_back({"isupport_lengths_zero", ":srv 005 me NICKLEN=0 CHANNELLEN=0 :ok"});
  // Twelve bytes of head and 40 words of 12 bytes make 492, so the number of words is tested
  // without the line being too long.
  lines.push_back({"isupport_forty_words", ":srv 005 me " + repeat("CHANTYPES=& ", 40)});
  lines.push_back({"isupport_equals_only", ":srv 005 me = == === :x"});

  std::string names;
  const std::string head = ":srv 353 me = #c :";
  // The check leaves room for the two bytes about to be added. With a head of 18 bytes the loop
  // runs 246 times, and 18 + 492 fills the 510 bytes exactly.
  for (int i = 0; head.size() + names.size() + 2 <= 510; ++i) names += std::string(1, 'a' + i % 26) + " ";
  lines.push_back({"names_as_many_as_fit", head + names});
  lines.push_back({"names_prefix_symbols_only", ":srv 353 me = #c :@ + @+ +@ @@@@ ~&%"});
  lines.push_back({"names_list_of_blanks", ":srv 353 me = #c :" + std::string(480, ' ')});
  lines.push_back({"names_one_300_byte_name", ":srv 353 me = #c :@" + std::string(300, 'n')});
  lines.push_back({"names_without_list", ":srv 353 me = #c"});
  lines.push_back({"names_without_channel", ":srv 353 me = :a b c"});

  const std::string nick300(300, 'n');
  const std::string channel300 = "#" + std::string(299, 'c');
  lines.push_back({"nick_300_bytes_privmsg", ":" + nick300 + "!u@h PRIVMSG #c :hi"});
  lines.push_back({"nick_300_bytes_private", ":" + nick300 + "!u@h PRIVMSG me :hi"});
  lines.push_back({"nick_300_bytes_join", ":" + nick300 + "!u@h JOIN :#c"});
  lines.push_back({"nick_change_to_300_bytes", ":a!u@h NICK :" + nick300});
  // "me" is the nick the tests log in with, so this row changes the client's own nick and not
  // another user's.
  lines.push_back({"own_nick_change_to_300_bytes", ":me!u@h NICK :" + nick300});
  lines.push_back({"kick_300_byte_nick", ":a!u@h KICK #c " + nick300 + " :out"});
  lines.push_back({"channel_300_bytes_join", ":a!u@h JOIN :" + channel300});
  lines.push_back({"channel_300_bytes_privmsg", ":a!u@h PRIVMSG " + channel300 + " :hi"});
  lines.push_back({"channel_300_bytes_mode", ":a!u@h MODE " + channel300 + " +o a"});
  lines.push_back({"topic_450_bytes", ":srv 332 me #c :" + std::string(450, 't')});
  // 19 is the length of the text before the x's. This is the longest line that must still be
  // taken; one byte more belongs with the refused lines of the engine test.
  lines.push_back({"line_of_510_bytes", ":a!u@h PRIVMSG #c :" + std::string(510 - 19, 'x')});
  // Far more arguments than mode letters, so pairing them off leaves most of the arguments over.
  lines.push_back({"mode_many_arguments", ":a!u@h MODE #c +oooooooooo " + repeat("a ", 200)});
}

void add_ctcp_forms(std::vector<HostileLine> &lines) {
  lines.push_back({"ctcp_byte_alone", ":a!u@h PRIVMSG #c :\x01"});
  lines.push_back({"ctcp_byte_alone_private", ":a!u@h PRIVMSG me :\x01"});
  lines.push_back({"ctcp_two_bytes", ":a!u@h PRIVMSG #c :\x01\x01"});
  // The literal is split because a hex escape takes every hex digit that follows: joined up, the A
  // and C of ACTION would become part of \x01. VERSION needs no split, as V is not a hex digit.
  lines.push_back({"ctcp_action_unclosed", ":a!u@h PRIVMSG #c :\x01" "ACTION waves"});
  lines.push_back({"ctcp_action_empty_text", ":a!u@h PRIVMSG #c :\x01" "ACTION \x01"});
  lines.push_back({"ctcp_action_without_blank", ":a!u@h PRIVMSG #c :\x01" "ACTION\x01"});
  lines.push_back({"ctcp_action_unclosed_short", ":a!u@h PRIVMSG #c :\x01" "ACTION"});
  lines.push_back({"ctcp_action_private_empty", ":a!u@h PRIVMSG me :\x01" "ACTION \x01"});
  lines.push_back({"ctcp_version_private", ":a!u@h PRIVMSG me :\x01VERSION\x01"});
  lines.push_back({"ctcp_in_notice", ":a!u@h NOTICE me :\x01VERSION\x01"});
  lines.push_back({"ctcp_many_bytes", ":a!u@h PRIVMSG #c :" + std::string(300, '\x01')});
}

void add_encoding_forms(std::vector<HostileLine> &lines) {
  // The bytes are read up to the first NUL, so a sample cannot contain one; the NUL row is built
  // separately after the loop.
  const struct {
    const char *name;
    const char *bytes;
  } kBytes[] = {
      {"truncated_sequence", "ok\xC3"},
      {"overlong_slash", "\xC0\xAF"},
      {"lone_high_surrogate", "\xED\xA0\x80"},
      {"lone_low_surrogate", "\xED\xB0\x80"},
      {"surrogate_pair_as_utf8", "\xED\xA0\xBD\xED\xB8\x80"},
      {"noncharacter_fffe", "\xEF\xBF\xBE"},
      {"noncharacter_ffff", "\xEF\xBF\xBF"},
      {"noncharacter_fdd0", "\xEF\xB7\x90"},
      {"last_code_point", "\xF4\x8F\xBF\xBF"},
      {"beyond_last_code_point", "\xF4\x90\x80\x80"},
      {"five_byte_form", "\xF8\x88\x80\x80\x80"},
      {"bare_continuations", "\x80\x80\x80"},
      {"byte_order_mark", "\xEF\xBB\xBF" "x"},
      {"control_and_colour_codes", "\x03" "4,5x\x02y\x0f\x16\x1f\x1d\x7f"},
  };
  // Each of the 14 samples goes into six places, giving 84 rows.
  for (const auto &b : kBytes) {
    const std::string text = b.bytes;
    const std::string name = b.name;
    lines.push_back({"utf8_" + name + "_in_text", ":a!u@h PRIVMSG #c :" + text + " me"});
    lines.push_back({"utf8_" + name + "_in_nick", ":" + text + "!u@h PRIVMSG #c :hi"});
    lines.push_back({"utf8_" + name + "_in_channel", ":a!u@h PRIVMSG #" + text + " :hi"});
    lines.push_back({"utf8_" + name + "_in_topic", ":a!u@h TOPIC #c :" + text});
    // Three lines in one row, for PART, QUIT and KICK. The first two carry their own CR LF, and
    // the last gets the one the test appends.
    lines.push_back({"utf8_" + name + "_in_reasons",
                     ":a!u@h PART #c :" + text + "\r\n:b!u@h QUIT :" + text + "\r\n:c!u@h KICK #c d :" +
                         text});
    lines.push_back({"utf8_" + name + "_in_nick_change", ":a!u@h NICK :" + text});
  }
  // The explicit length carries the string past the NUL; built from the literal alone it would end
  // at x.
  lines.push_back({"nul_byte_inside_text", std::string(":a!u@h PRIVMSG #c :x\0y me", 24)});
  lines.push_back({"carriage_return_inside_text", ":a!u@h PRIVMSG #c :x\ry"});
  lines.push_back({"line_feed_alone_inside", ":a!u@h PRIVMSG #c :x\ny"});
}

void add_markup_and_links(std::vector<HostileLine> &lines) {
  lines.push_back({"markup_in_text", ":a!u@h PRIVMSG #c :<img src=x onerror=alert(1)> <b>bold</b>"});
  lines.push_back({"markup_in_nick", ":<img!u@h PRIVMSG #c :<a href=\"http://evil\">x</a>"});
  lines.push_back({"markup_in_topic", ":srv 332 me #c :<a href=http://evil>click</a> &amp; &lt;"});
  lines.push_back({"markup_in_topic_change", ":a!u@h TOPIC #c :<img src=file:///etc/passwd>"});
  lines.push_back({"markup_in_names", ":srv 353 me = #c :<b>x</b> @<i>y</i> +&lt;z"});
  lines.push_back({"markup_in_action", ":a!u@h PRIVMSG #c :\x01" "ACTION <script>x</script>\x01"});
  lines.push_back({"links_www_repeated", ":a!u@h PRIVMSG #c :" + repeat("www.", 120)});
  // 19 + 70 * 7 = 509 bytes; one more repeat would pass the limit.
  lines.push_back({"links_scheme_repeated", ":a!u@h PRIVMSG #c :" + repeat("http://", 70)});
  lines.push_back({"links_many_dots", ":a!u@h PRIVMSG #c :http://" + repeat("a.", 240)});
  // 200 brackets on each side of a tiny link, so trimming or balancing them has to cope with long
  // runs.
  lines.push_back({"links_brackets", ":a!u@h PRIVMSG #c :" + repeat("(", 200) + "http://x" +
                                         repeat(")", 200)});
  lines.push_back({"links_punctuation_tail", ":a!u@h PRIVMSG #c :www.x" + repeat(".,;:!?'", 60)});
  lines.push_back({"links_mailto_repeated", ":a!u@h PRIVMSG #c :" + repeat("mailto:", 65)});
  lines.push_back({"links_many_short", ":a!u@h PRIVMSG #c :" + repeat("www.a ", 80)});
}

void add_ping_forms(std::vector<HostileLine> &lines) {
  lines.push_back({"ping_with_prefix", ":srv PING :x"});
  // The parameter is present but empty. A PING with no parameter at all is among the lines the
  // engine must refuse, so it does not belong here.
  lines.push_back({"ping_empty_parameter", "PING :"});
  // Starts with PING but is a different word, which a comparison of the first four letters would
  // mistake for one.
  lines.push_back({"ping_glued_word", "PINGPONG :x"});
  lines.push_back({"pong_without_parameters", ":srv PONG"});
  lines.push_back({"error_without_prefix", "ERROR :Closing link"});
  // With the CR LF added by the test, this is a line end and nothing else on the wire.
  lines.push_back({"empty_line", ""});
  lines.push_back({"blank_line", "   "});
}

}  // namespace

std::vector<HostileLine> hostile_lines() {
  std::vector<HostileLine> lines;
  add_missing_parameter_lines(lines);
  add_server_sizes(lines);
  add_ctcp_forms(lines);
  add_encoding_forms(lines);
  add_markup_and_links(lines);
  add_ping_forms(lines);
  return lines;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of HostileLine.
// It prints the name because the line itself may hold control bytes or broken UTF-8.
void PrintTo(const HostileLine &line, std::ostream *out) { *out << line.name; }

}  // namespace tarnwick::test
