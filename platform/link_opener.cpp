#include "platform/link_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "resources/resources.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A launcher that fails does so at once; one that runs longer has handed the link on (or is the
// browser itself, whose end says nothing about the link).
constexpr std::chrono::seconds kFailsWithin{10};
constexpr const char* kSchemes[] = {"http", "https", "ftp", "mailto"};

QPointer<LinkOpener> installed;

QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

QString system_words(int error) {
  QString words = QString::fromLocal8Bit(std::strerror(error));
  if (words.size() > 1 && words[0].isUpper() && words[1].isLower()) words[0] = words[0].toLower();
  return words;
}

QStringList candidates() {
  QStringList names{QStringLiteral("xdg-open")};
  for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"})
    names += qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts);
  names << QStringLiteral("x-www-browser") << QStringLiteral("firefox") << QStringLiteral("chromium")
        << QStringLiteral("google-chrome");
  return names;
}

// The first candidate that is a program: a path as given, a name on PATH.
QString opener_program() {
  for (const QString& name : candidates()) {
    if (name.contains(u'/')) {
      if (QFileInfo(name).isExecutable() && QFileInfo(name).isFile()) return name;
      continue;
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
  }
  return {};
}

// Starts program with the one argument in a session of its own (a Ctrl+C to us is not for it),
// with no signal held back; the process id, or -errno.
pid_t spawn(const QString& program, const QString& argument) {
  const QByteArray path = QFile::encodeName(program);
  const QByteArray arg = argument.toUtf8();
  std::vector<char*> argv{const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()), nullptr};
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return -ENOMEM;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.constData(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -error;
}

// A program ended by a signal counts 128 and the signal's number, as the shells say it.
QString ending_reason(const QString& name, int status) {
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return text_of(IDS_BROWSER_FAILED).arg(name, QString::number(code));
}

// Reaps the program whenever it ends; an end in failure soon after the start is told on the
// window thread, unless the application is gone by then.
void watch(pid_t pid, const QString& name, LinkFailure failed) {
  std::thread([pid, name, failed = std::move(failed)] {
    const Clock::time_point started = Clock::now();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool failed_soon = Clock::now() - started < kFailsWithin &&
                             !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!failed_soon || !failed) return;
    const QString reason = ending_reason(name, status);
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [failed, reason] { failed(reason); }, Qt::QueuedConnection);
  }).detach();
}

}  // namespace

void LinkOpener::open(const QUrl& url) {
  const QString program = opener_program();
  if (program.isEmpty()) {
    if (failed_) failed_(text_of(IDS_NO_BROWSER));
    return;
  }
  const QString name = QFileInfo(program).fileName();
  const pid_t pid = spawn(program, url.toString(QUrl::FullyEncoded));
  if (pid < 0) {
    if (failed_) failed_(text_of(IDS_BROWSER_NOT_STARTED).arg(name, system_words(-pid)));
    return;
  }
  watch(pid, name, failed_);
}

void link_opener_install(QObject* parent) {
  if (installed) return;
  installed = new LinkOpener(parent);
  for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), installed, "open");
}

LinkOpener* link_opener() { return installed; }
