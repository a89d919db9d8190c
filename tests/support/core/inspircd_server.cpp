#include "inspircd_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarnwick::test {

namespace {

using namespace std::chrono_literals;

constexpr const char *kInspircd = "/usr/sbin/inspircd";

// The member ranks beyond the core's op (30000) and voice (10000). Each may be set by a member
// of its own rank or above, except admin and halfop, which take the rank above them. The prefix
// is written as the configuration wants it (an XML-like attribute, so & is escaped).
struct CustomRank {
  const char *name;
  char letter;
  const char *prefix;
  int rank;
  int rank_to_set;
};
constexpr CustomRank kCustomRanks[] = {
    {"chief", 'Y', "!", 60000, 60000},
    {"founder", 'q', "~", 50000, 50000},
    {"admin", 'a', "&amp;", 40000, 50000},
    {"halfop", 'h', "%", 20000, 30000},
};

// The TLS port and, when asked for, the sts policy that points at it.
std::string tls_configuration(const InspircdTls &tls, int tls_port) {
  if (tls_port == 0) return {};
  std::ostringstream text;
  text << "<bind address=\"127.0.0.1\" port=\"" << tls_port << "\" type=\"clients\" sslprofile=\"tests\">\n"
       << "<module name=\"ssl_gnutls\">\n"
       << "<sslprofile name=\"tests\" provider=\"gnutls\" certfile=\"" << tls.certificate << "\" keyfile=\""
       << tls.key << "\" requestclientcert=\"no\">\n";
  if (!tls.sts_host.empty())
    text << "<module name=\"ircv3_sts\">\n<sts host=\"" << tls.sts_host << "\" port=\"" << tls_port
         << "\" duration=\"" << tls.sts_duration << "\">\n";
  return text.str();
}

std::string configuration(const std::string &folder, int port) {
  std::ostringstream text;
  text << "<server name=\"" << InspircdServer::kServerName
       << "\" description=\"Tarnwick test server\" network=\"Tarnwick\">\n"
       << "<admin name=\"Tarnwick tests\" nick=\"tester\" email=\"tester@tarnwick.test\">\n"
       << "<path configdir=\"" << folder << "\" datadir=\"" << folder << "\" logdir=\"" << folder << "\">\n"
       << "<bind address=\"127.0.0.1\" port=\"" << port << "\" type=\"clients\">\n"
       // Every test client comes from 127.0.0.1, many at a time, and may send a burst of lines:
       // the defaults (3 connections an address, 10 commands of penalty, a 10 KiB receive
       // queue) would refuse or kill them. No hostname lookup, so nothing waits for DNS, and the
       // resolver is pointed at loopback so that nothing leaves the machine.
       << "<connect name=\"tests\" allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"10000\""
       << " globalmax=\"10000\" limit=\"10000\" maxchans=\"1000\" threshold=\"1000000\""
       << " commandrate=\"1000000\" fakelag=\"no\" recvq=\"1M\" softsendq=\"1M\" hardsendq=\"16M\""
       << " resolvehostnames=\"no\" useident=\"no\">\n"
       // A client's bytes are read this much at a time, and what a burst has beyond that waits
       // for the server's next second: at the default 10 KiB, a burst of a few thousand lines.
       << "<performance netbuffersize=\"65000\">\n"
       << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
       << "<channels users=\"1000\" opers=\"1000\">\n"
       << "<files motd=\"" << folder << "/motd.txt\">\n"
       << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" << folder
       << "/inspircd.log\">\n";
  for (const char *module : {"cap", "ircv3", "namesx", "uhnames", "samode", "customprefix", "ircv3_servertime",
                             "ircv3_capnotify", "ircv3_msgid", "ircv3_ctctags", "ircv3_batch", "ircv3_echomessage",
                             "ircv3_accounttag", "ircv3_chghost", "ircv3_invitenotify", "ircv3_labeledresponse",
                             "chghost", "hostcycle"})
    text << "<module name=\"" << module << "\">\n";
  for (const CustomRank &rank : kCustomRanks)
    text << "<customprefix name=\"" << rank.name << "\" letter=\"" << rank.letter << "\" prefix=\"" << rank.prefix
         << "\" rank=\"" << rank.rank << "\" ranktoset=\"" << rank.rank_to_set << "\">\n";
  text << "<class name=\"everything\" commands=\"*\" privs=\"*\" usermodes=\"*\" chanmodes=\"*\" snomasks=\"*\">\n"
       << "<type name=\"Tester\" classes=\"everything\">\n"
       << "<oper name=\"" << InspircdServer::kOperName << "\" password=\"" << InspircdServer::kOperPassword
       << "\" host=\"*@127.0.0.1\" type=\"Tester\">\n";
  return text.str();
}

void write_file(const std::string &path, const std::string &text) {
  {
    std::ofstream file(path, std::ios::trunc);
    file << text;
  }
  ::chmod(path.c_str(), 0644);
}

}  // namespace

InspircdServer::InspircdServer() : InspircdServer(InspircdTls{}) {}

InspircdServer::InspircdServer(const InspircdTls &tls) : folder_("tarnwick-inspircd"), tls_(tls) {
  if (::access(kInspircd, X_OK) != 0) throw std::runtime_error("InspIRCd fixture: /usr/sbin/inspircd missing");
  write_file(folder_.file("motd.txt"), "Tarnwick test server\n");
  const bool with_tls = !tls_.certificate.empty();
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start_on(free_loopback_port(), with_tls ? free_loopback_port() : 0)) return;
  throw std::runtime_error("InspIRCd fixture: InspIRCd did not start:\n" + log());
}

InspircdServer::~InspircdServer() { stop(); }

bool InspircdServer::start_on(int port, int tls_port) {
  const bool with_tls = !tls_.certificate.empty();
  if (port == 0 || (with_tls && (tls_port == 0 || tls_port == port))) return false;
  const std::string config = folder_.file("inspircd.conf");
  write_file(config, configuration(folder_.path(), port) + tls_configuration(tls_, tls_port));
  // InspIRCd refuses to run as root unless told it may; the tests' machines run them as root.
  std::vector<std::string> arguments{"--nofork", "--nopid", "--config", config};
  if (::geteuid() == 0) arguments.push_back("--runasroot");
  const std::string output = folder_.file("output.log");
  const std::string server_log = folder_.file("inspircd.log");
  // Both files keep what earlier attempts wrote; only this attempt's part counts.
  const std::size_t output_from = read_text_file(output).size();
  const std::size_t server_log_from = read_text_file(server_log).size();
  if (!process_.start(kInspircd, arguments, output)) return false;
  // A port taken in the meantime does not end InspIRCd: it says so and serves no port at all.
  const auto lost_the_port = [&] {
    return read_text_file(output).find("failed to bind", output_from) != std::string::npos ||
           read_text_file(server_log).find("Failed to listen", server_log_from) != std::string::npos;
  };
  std::vector<int> ports{port};
  if (with_tls) ports.push_back(tls_port);
  if (!process_.wait_listening(ports, 10s, lost_the_port)) return false;
  port_ = port;
  tls_port_ = tls_port;
  return true;
}

void InspircdServer::stop() { process_.stop(); }

std::string InspircdServer::log() const {
  return "output:\n" + read_text_file(folder_.file("output.log")) +
         "log:\n" + read_text_file(folder_.file("inspircd.log"));
}

}  // namespace tarnwick::test
