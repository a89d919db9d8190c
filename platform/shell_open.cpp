#include "platform/shell_open.h"

#include <QDesktopServices>

#include "resources/resources.h"

namespace {

bool starts_with_nocase(const QString& text, const char* prefix) {
  return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A mail link opens a message to its address and nothing more: a query may name headers and
// attachments ("?attach=/etc/passwd") that a mail program would act on, written by a stranger.
QUrl mail_address_only(const QUrl& url) {
  if (url.path().isEmpty()) return QUrl();
  QUrl address;
  address.setScheme(QStringLiteral("mailto"));
  address.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
  return address.isValid() ? address : QUrl();
}

}  // namespace

QUrl shell_link_url(const QString& link) {
  const QString text = link.trimmed();
  QUrl url;
  if (starts_with_nocase(text, "www.")) {
    url = QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
  } else if (starts_with_nocase(text, "http://") || starts_with_nocase(text, "https://") ||
             starts_with_nocase(text, "ftp://") || starts_with_nocase(text, "mailto:")) {
    url = QUrl(text, QUrl::StrictMode);
  } else {
    return QUrl();
  }
  if (!url.isValid()) return QUrl();
  // Parsing must agree with the prefix we accepted: nothing may turn it into another scheme.
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return mail_address_only(url);
  const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                   scheme == QLatin1String("ftp");
  if (!web || url.host().isEmpty()) return QUrl();
  return url;
}

bool shell_open(const QString& link, const LinkFailure& failed) {
  const QUrl url = shell_link_url(link);
  if (!url.isValid()) return false;
  LinkOpener* opener = link_opener();
  if (opener != nullptr) opener->tell_failures_to(failed);
  const bool opened = QDesktopServices::openUrl(url);
  if (opener != nullptr) opener->tell_failures_to({});
  if (!opened && failed) failed(QString::fromUtf8(resource_string(IDS_NOT_OPENED_BY_DESKTOP)));
  return opened;
}
