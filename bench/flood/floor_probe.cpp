// The resident floor under every scenario, mapping by mapping, in three columns: a bare Qt
// Widgets window (the toolkit's own floor), the idle connected client with one channel of 50
// members open, and the highest resident set seen while that client works through a flood of
// channel lines. Rows are the holders of smaps_breakdown.h; "anon" is the private part of each.
// With --tls the client's link is TLS 1.3 to a pinned certificate, as the flood bench's TLS row.
// --tls-verified: the same link with the certificate checked against an authority found in a
// hashed directory instead of pinned.
// Usage: floor_probe [--tls | --tls-verified] [--lines N]   (TARNWICK_CLIENT=path picks another client binary)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client_process.h"
#include "flood_lines.h"
#include "flood_server.h"
#include "smaps_breakdown.h"

namespace {

using namespace std::chrono_literals;
using tarnwick::floor::Breakdown;
using tarnwick::floor::read_breakdown;
using tarnwick::floor::total_rss_kib;
namespace flood = tarnwick::flood;

// Long enough for a fresh Qt program to paint its first frame and go idle.
constexpr auto kSettle = 2s;
// How often the flood's resident set is looked at; reading smaps costs about a millisecond.
constexpr auto kSampleEvery = 5ms;

struct Column {
  const char *title;
  Breakdown breakdown;
  double peak_mib = 0;  // VmHWM when the column was read
};

double peak_mib(pid_t pid) {
  std::FILE *status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  double peak = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtod(line + 6, nullptr) / 1024.0;
  std::fclose(status);
  return peak;
}

Column bare_window() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("floor: fork failed");
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(FLOOR_WINDOW_BINARY, FLOOR_WINDOW_BINARY, static_cast<char *>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(kSettle);
  Column column{"bare Qt window", read_breakdown(pid), peak_mib(pid)};
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return column;
}

// Reads the client's mappings until stopped, keeping the reading with the most resident pages.
class PeakSampler {
 public:
  explicit PeakSampler(pid_t pid) : pid_(pid), thread_([this] { run(); }) {}
  Breakdown stop() {
    stopping_ = true;
    thread_.join();
    return highest_;
  }

 private:
  void run() {
    long highest_kib = -1;
    while (!stopping_) {
      Breakdown now = read_breakdown(pid_);
      if (const long kib = total_rss_kib(now); kib > highest_kib) {
        highest_kib = kib;
        highest_ = std::move(now);
      }
      std::this_thread::sleep_for(kSampleEvery);
    }
  }
  pid_t pid_;
  std::atomic<bool> stopping_{false};
  Breakdown highest_;
  std::thread thread_;
};

struct Options {
  long lines = 100000;
  bool tls = false;
  bool verified = false;  // the certificate checked against an authority instead of pinned
};

bool parse(int argc, char **argv, Options &options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tls") == 0)
      options.tls = true;
    else if (std::strcmp(argv[i], "--tls-verified") == 0)
      options.tls = options.verified = true;
    else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
      options.lines = std::strtol(argv[++i], nullptr, 10);
    else
      return false;
  }
  return options.lines > 0;
}

// The server's certificate of a TLS run, in a fresh folder removed with the object.
struct TlsFiles {
  TlsFiles() {
    std::string made = (std::filesystem::temp_directory_path() / "tarnwick-floor-tls-XXXXXX").string();
    if (::mkdtemp(made.data()) == nullptr) throw std::runtime_error("floor: mkdtemp failed");
    folder = made;
    certificate = flood::make_server_certificate(made);
  }
  ~TlsFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  flood::ServerCertificate certificate;
};

// The client of a verified run finds the certificate, its own authority, in a directory under
// its hash name, as the system's authorities are found; the system's bundle stays the default file.
void trust_by_directory(const TlsFiles &files) {
  const std::filesystem::path directory = files.folder / "authorities";
  std::filesystem::create_directory(directory);
  FILE *pipe = ::popen(("openssl x509 -hash -noout -in " + files.certificate.certificate).c_str(), "r");
  char hash[64] = {};
  const bool got = pipe != nullptr && std::fscanf(pipe, "%63s", hash) == 1;
  if (pipe != nullptr) ::pclose(pipe);
  if (!got) throw std::runtime_error("floor: no certificate hash");
  std::filesystem::copy_file(files.certificate.certificate, directory / (std::string(hash) + ".0"));
  ::setenv("SSL_CERT_DIR", directory.c_str(), 1);
  ::unsetenv("SSL_CERT_FILE");
}

std::vector<Column> client_columns(const Options &options) {
  const std::optional<TlsFiles> files = options.tls ? std::make_optional<TlsFiles>() : std::nullopt;
  const flood::ServerCertificate tls = files ? files->certificate : flood::ServerCertificate{};
  flood::FloodServer server(options.tls ? &tls : nullptr);
  if (options.verified) trust_by_directory(*files);
  const std::string keys = !options.tls        ? ""
                           : options.verified ? "tls=1\n"
                                              : "tls=1\ntls_fingerprint=" + flood::certificate_fingerprint(tls) + "\n";
  flood::ClientProcess client(flood::client_binary(), server.port(), flood::kOwnNick, keys);
  if (!server.accept_and_register(flood::kOwnNick, 30s)) throw std::runtime_error("floor: no registration");
  const auto speakers = flood::numbered_nicks("talker", 50);
  if (server.burst(flood::join_with_names("#flood", speakers), 30s).count() < 0)
    throw std::runtime_error("floor: the channel was not joined");
  std::this_thread::sleep_for(kSettle);
  std::vector<Column> columns;
  columns.push_back({"idle client", read_breakdown(client.pid()), peak_mib(client.pid())});
  std::string burst;
  flood::Talk({"#flood"}, speakers).append(static_cast<std::size_t>(options.lines), burst);
  PeakSampler sampler(client.pid());
  const bool answered = server.burst(burst, 300s).count() >= 0;
  columns.push_back({"flood peak", sampler.stop(), peak_mib(client.pid())});
  if (!answered) throw std::runtime_error("floor: the client never answered after the flood");
  return columns;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// Holders by their largest resident size in any column, largest first.
std::vector<std::string> rows_of(const std::vector<Column> &columns) {
  std::map<std::string, long> largest;
  for (const Column &column : columns)
    for (const auto &[name, resident] : column.breakdown)
      largest[name] = std::max(largest[name], resident.rss_kib);
  std::vector<std::string> rows;
  for (const auto &[name, kib] : largest) rows.push_back(name);
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto &a, const auto &b) { return largest[a] > largest[b]; });
  return rows;
}

void print(const std::vector<Column> &columns) {
  std::printf("%-34s", "MiB resident (anon)");
  for (const Column &column : columns) std::printf(" %20s", column.title);
  std::printf("\n");
  std::vector<long> small(columns.size(), 0);
  for (const std::string &row : rows_of(columns)) {
    bool shown = false;
    for (const Column &column : columns)
      if (const auto it = column.breakdown.find(row);
          it != column.breakdown.end() && it->second.rss_kib >= 100)
        shown = true;
    if (!shown) {
      for (std::size_t c = 0; c < columns.size(); ++c)
        if (const auto it = columns[c].breakdown.find(row); it != columns[c].breakdown.end())
          small[c] += it->second.rss_kib;
      continue;
    }
    std::printf("%-34.34s", row.c_str());
    for (const Column &column : columns) {
      const auto it = column.breakdown.find(row);
      const tarnwick::floor::Resident resident =
          it != column.breakdown.end() ? it->second : tarnwick::floor::Resident{};
      std::printf(" %11.2f (%6.2f)", mib(resident.rss_kib), mib(resident.anonymous_kib));
    }
    std::printf("\n");
  }
  std::printf("%-34s", "everything under 0.1 MiB");
  for (const long kib : small) std::printf(" %11.2f %8s", mib(kib), "");
  std::printf("\n%-34s", "total resident");
  for (const Column &column : columns) std::printf(" %11.2f %8s", mib(total_rss_kib(column.breakdown)), "");
  std::printf("\n%-34s", "VmHWM");
  for (const Column &column : columns) std::printf(" %11.2f %8s", column.peak_mib, "");
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--tls | --tls-verified] [--lines N]\n", argv[0]);
    return 2;
  }
  try {
    std::vector<Column> columns{bare_window()};
    for (Column &column : client_columns(options)) columns.push_back(std::move(column));
    print(columns);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
