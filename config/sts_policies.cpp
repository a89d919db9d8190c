#include "config/sts_policies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// One profile talks to one host at a time; more lines than this are not the client's writing.
constexpr std::size_t kMostPolicies = 256;

struct PolicyLine {
  std::string host;
  StsPolicy policy;
};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The words of text between blanks (spaces and tabs).
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename Number>
bool read_number(std::string_view word, Number& number) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  return error == std::errc() && end == word.data() + word.size();
}

std::optional<PolicyLine> parse_line(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  PolicyLine line;
  if (words.size() != 3 || !read_number(words[1], line.policy.port) ||
      !read_number(words[2], line.policy.expires_at))
    return std::nullopt;
  line.host = words[0];
  if (line.policy.port < 1 || line.policy.port > 65535) return std::nullopt;
  return line;
}

// The lines of the file that still hold at now. Read with stdio: the iostreams would set up their
// locale machinery on every connect, a third of a megabyte of the C++ library for a few lines.
std::vector<PolicyLine> read_policies(const std::string& path, int64_t now) {
  std::vector<PolicyLine> lines;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), &std::fclose);
  if (!file) return lines;
  char* text = nullptr;
  std::size_t room = 0;
  ssize_t length = 0;
  while (lines.size() < kMostPolicies && (length = ::getline(&text, &room, file.get())) >= 0) {
    std::string_view read(text, static_cast<std::size_t>(length));
    if (read.ends_with('\n')) read.remove_suffix(1);
    const std::optional<PolicyLine> line = parse_line(read);
    if (line && line->policy.expires_at > now) lines.push_back(*line);
  }
  std::free(text);
  return lines;
}

int write_policies(const std::string& path, const std::vector<PolicyLine>& lines) {
  std::string text;
  for (const PolicyLine& line : lines)
    text += line.host + ' ' + std::to_string(line.policy.port) + ' ' + std::to_string(line.policy.expires_at) + '\n';
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return -1;
  const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return 0;
  ::unlink(temporary.c_str());
  return -1;
}

}  // namespace

std::string sts_policies_path(std::string_view profile_path) {
  std::string path(profile_path);
  if (path.ends_with(".ini")) path.resize(path.size() - 4);
  return path + ".sts";
}

std::optional<StsPolicy> sts_policy_find(const std::string& path, std::string_view host, int64_t now) {
  const std::string wanted = lower_ascii(host);
  for (const PolicyLine& line : read_policies(path, now))
    if (line.host == wanted) return line.policy;
  return std::nullopt;
}

int sts_policy_keep(const std::string& path, std::string_view host, int port, int64_t duration, int64_t now) {
  const std::string kept = lower_ascii(host);
  // A name with a blank or line break would split its line: no such host can be reached anyway.
  if (kept.empty() || kept.find_first_of(" \t\r\n") != std::string::npos) return -1;
  std::vector<PolicyLine> lines = read_policies(path, now);
  std::erase_if(lines, [&](const PolicyLine& line) { return line.host == kept; });
  if (duration > 0) lines.push_back({kept, StsPolicy{port, now + duration}});
  return write_policies(path, lines);
}
