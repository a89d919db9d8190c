// The program that opens web and mail links for the user, started by us so that a failure can
// be told: no such program at all, one that cannot be started (the system's own error), or one
// that gives up at once (its exit status). It is the desktop services' handler for the schemes
// that links may have, so every open through Qt (shell_open) comes here.
//
// The program is the first found of: xdg-open (the desktop's own choice), the entries of
// $DEFAULT_BROWSER and $BROWSER (colon-separated, as the convention has it), x-www-browser
// (Debian's alternative), firefox, chromium and google-chrome.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// Why a link did not open, in the user's words.
using LinkFailure = std::function<void(const QString& reason)>;

class LinkOpener : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The opens until the next call tell their failures to failed (empty: to nobody): at once when
  // the program cannot be found or started, later, on the window thread, when it ends in failure
  // within a few seconds.
  void tell_failures_to(LinkFailure failed) { failed_ = std::move(failed); }

 public slots:
  void open(const QUrl& url);

 private:
  LinkFailure failed_;
};

// Makes a LinkOpener (owned by parent) the desktop services' handler for http, https, ftp and
// mailto links. Window thread; once, at start-up.
void link_opener_install(QObject* parent);
// The installed opener, or nullptr.
LinkOpener* link_opener();
