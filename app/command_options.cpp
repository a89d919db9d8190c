#include "app/command_options.h"

#include "base/control_marks.h"
#include "client/log_search.h"
#include "config/profile_folder.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION names the program's version"
#endif

namespace {

// Exit codes of the search, as grep has them: a line found, none found, a wrong command line.
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kUsageError = 2;

// A page is printed as soon as it is found, so that the newest lines show at once.
constexpr std::size_t kPageLines = 100;

void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

int usage_error(std::string_view why) {
  print(stderr, why);
  print(stderr, "\n");
  print(stderr, resource_string(IDS_USAGE_TEXT));
  return kUsageError;
}

// The profile's folder under the logs folder, for a profile named by its file or a path to it.
std::filesystem::path profile_logs_of(std::string_view profile_argument) {
  profile_folder_decide();
  const QString logs = QString::fromStdU16String(logs_folder());
  if (logs.isEmpty()) return {};
  const std::string file = std::filesystem::path(profile_argument).filename().string();
  return std::filesystem::path(logs.toStdString()) /
         log_profile_folder(QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size()))).toStdString();
}

// "time conversation <nick> text": an action as "* nick text", a notice as "-nick- text", the
// other events with their kind's word after the nick.
void append_hit(std::string& out, const LogHit& hit) {
  out += log_format_stamp(hit.line.stamp);
  out += ' ';
  out += console_text(log_conversation_of_folder(hit.folder));
  out += ' ';
  const std::string nick = console_text(hit.line.nick);
  switch (hit.line.kind) {
    case LogKind::Message: out += '<' + nick + '>'; break;
    case LogKind::Action: out += "* " + nick; break;
    case LogKind::Notice: out += '-' + nick + '-'; break;
    default: out += '<' + nick + "> " + std::string(log_kind_word(hit.line.kind)); break;
  }
  if (!hit.line.text.empty()) out += ' ' + console_text(hit.line.text);
  out += '\n';
}

int search(int argc, char** argv) {
  if (argc < 4) return usage_error(resource_string(IDS_SEARCH_NEEDS_WORDS));
  std::string query_text;
  for (int i = 3; i < argc; ++i) query_text += std::string(i > 3 ? " " : "") + argv[i];
  const LogQuery query = log_query_parse(query_text);
  if (log_query_is_empty(query)) return usage_error(resource_string(IDS_SEARCH_NEEDS_WORDS));
  const std::filesystem::path folder = profile_logs_of(argv[2]);
  if (folder.empty()) return kNothingFound;
  LogSearch logs(folder, query);
  bool found = false;
  std::vector<LogHit> page;
  for (bool more = true; more;) {
    page.clear();
    more = logs.next(page, kPageLines);
    std::string text;
    for (const LogHit& hit : page) append_hit(text, hit);
    print(stdout, text);
    std::fflush(stdout);
    found |= !page.empty();
  }
  return found ? kFound : kNothingFound;
}

}  // namespace

std::optional<int> command_options_run(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).substr(0, 2) != "--") return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help") {
    print(stdout, resource_string(IDS_USAGE_TEXT));
    return kFound;
  }
  if (option == "--version") {
    print(stdout, std::string(resource_string(IDS_APP_NAME)) + " " + TARNWICK_VERSION + "\n");
    return kFound;
  }
  if (option == "--search") return search(argc, argv);
  return usage_error(QString::fromUtf8(resource_string(IDS_UNKNOWN_OPTION))
                         .arg(QString::fromLocal8Bit(argv[1]))
                         .toStdString());
}
