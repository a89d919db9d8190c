/*
 * Puts the recorded failure of a connection attempt into words for the user. The session's failure
 * record is read once, and the step it stopped at picks the helper that words it; a transport
 * failure splits again into name lookup and connecting. The wordings are resource strings whose
 * placeholders take the host, address, time limit or the system's own message. An empty result
 * means there is nothing to report, and no state is kept between calls.
 */
#include "client/attempt_reason.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

#include "irc/attempt_failure.h"
#include "irc/secure.h"
#include "resources/resources.h"

namespace {

using tarnwick::irc::AttemptFailure;
using tarnwick::net::ConnectFailure;

QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

// 30000 ms reads "30"; a test's shorter limit reads as it is ("0.5").
QString seconds(std::chrono::milliseconds limit) {
  // Dividing as a double keeps the fraction: 1500 ms gives "1.5", where integer division would
  // give 1.
  return QString::number(static_cast<double>(limit.count()) / 1000.0, 'g', 6);
}

// The system's words start lower case inside a line of ours.
QString system_words(const char* text) {
  QString words = QString::fromLocal8Bit(text);
  // The second letter must be lower case too, so "No route to host" becomes "no route to host"
  // while "I/O error" keeps its capital.
  if (words.size() > 1 && words[0].isUpper() && words[1].isLower()) words[0] = words[0].toLower();
  return words;
}

QString lookup_reason(const ConnectFailure& transport, const QString& host, std::chrono::milliseconds limit) {
  if (transport.timed_out) return text_of(IDS_FAILED_LOOKUP_TIME).arg(seconds(limit), host);
  const int error = transport.lookup_error;
  if (error == EAI_NONAME || error == EAI_NODATA) return text_of(IDS_FAILED_NO_HOST).arg(host);
  // EAI_SYSTEM only says that the cause is in errno, so the saved system_error supplies the words;
  // the other codes have their own text in gai_strerror.
  const char* words = error == EAI_SYSTEM ? std::strerror(transport.system_error) : gai_strerror(error);
  return text_of(IDS_FAILED_LOOKUP).arg(host, system_words(words));
}

QString connect_reason(const ConnectFailure& transport, const QString& host, std::chrono::milliseconds limit) {
  // With no address recorded, the host name stands in, so the sentence still names a target.
  const QString address = transport.address.empty() ? host : QString::fromStdString(transport.address);
  if (transport.timed_out) return text_of(IDS_FAILED_CONNECT_TIME).arg(seconds(limit), address);
  if (transport.system_error == ECONNREFUSED) return text_of(IDS_FAILED_REFUSED).arg(address);
  return text_of(IDS_FAILED_CONNECT).arg(address, system_words(std::strerror(transport.system_error)));
}

QString transport_reason(const AttemptFailure& failure, const QString& host) {
  // Any step other than lookup is worded as a connect failure.
  if (failure.transport.step == ConnectFailure::Step::lookup)
    return lookup_reason(failure.transport, host, failure.limit);
  return connect_reason(failure.transport, host, failure.limit);
}

// A refused certificate is the trust offer's to tell, with its fingerprint.
QString tls_reason(const irc_t& session, const AttemptFailure& failure) {
  if (failure.plain_text) return text_of(IDS_FAILED_PLAIN_TEXT);
  irc_tls_report_t report{};
  irc_get_tls_report(&session, &report);
  if (report.untrusted != 0) return {};
  return text_of(IDS_TLS_FAILED).arg(QString::fromUtf8(report.reason));
}

QString login_reason(const irc_t& session) {
  char login[256];
  irc_get_login_failure(&session, login, sizeof login);
  return text_of(IDS_LOGIN_FAILED).arg(QString::fromUtf8(login));
}

QString registration_reason(const AttemptFailure& failure) {
  // Without a timeout, a failure at this step is told as a closed connection.
  if (failure.timed_out) return text_of(IDS_FAILED_WELCOME_TIME).arg(seconds(failure.limit));
  return text_of(IDS_FAILED_CLOSED);
}

}  // namespace

QString attempt_failure_reason(const irc_t& session) {
  const AttemptFailure failure = tarnwick::irc::attempt_failure(session);
  const QString host = QString::fromUtf8(session.host);
  switch (failure.step) {
    case AttemptFailure::Step::none:
    case AttemptFailure::Step::aborted:
    // Not a failure to the user: the attempt goes on with TLS (client/sts_policy.h).
    case AttemptFailure::Step::secure_upgrade: return {};
    case AttemptFailure::Step::transport: return transport_reason(failure, host);
    case AttemptFailure::Step::tls: return tls_reason(session, failure);
    case AttemptFailure::Step::registration: return registration_reason(failure);
    case AttemptFailure::Step::after_welcome: return lost_after_welcome_reason();
    case AttemptFailure::Step::login: return login_reason(session);
    case AttemptFailure::Step::setup: return text_of(IDS_FAILED_SETUP);
  }
  // Reached only if step holds a value no case names; with no default, compilers can warn about an
  // unhandled new step.
  return {};
}

QString lost_after_welcome_reason() { return text_of(IDS_FAILED_AFTER_WELCOME); }

QString numbered_reason(const QString& reason, int number, int of) {
  if (of <= 1) return reason;
  // One arg call fills all the places in a single pass, so a "%2" inside reason stays text instead
  // of being replaced by the number.
  return text_of(IDS_ATTEMPT_OF).arg(reason, QString::number(number), QString::number(of));
}
