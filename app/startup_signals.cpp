// Termination signals and accelerators: both reach the main window through its event loop.
#include "app/startup.h"

#include "resources/resources.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};
QPointer<QWidget> signal_target;
// Set once the event loop can carry a signal to the main window; before, nothing of the
// session is up yet and a signal ends the process at once.
std::atomic<bool> signals_served{false};

// Only async-signal-safe work here: one byte into the pipe wakes the event loop.
void on_termination_signal(int) {
  if (!signals_served.load()) ::_exit(0);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

void drain_signal_pipe() {
  char bytes[16];
  [[maybe_unused]] const ssize_t read_count = ::read(signal_pipe[0], bytes, sizeof bytes);
}

bool open_signal_pipe() {
  if (signal_pipe[0] >= 0) return true;
  return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) == 0;
}

void watch_signal_pipe() {
  static bool watched = false;
  if (watched || signal_pipe[0] < 0 || QCoreApplication::instance() == nullptr) return;
  watched = true;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    drain_signal_pipe();
    if (signal_target != nullptr) signal_target->close();
  });
}

QKeySequence key_sequence_of(const Accelerator& accelerator) {
  int combination = accelerator.key;
  if (accelerator.modifiers & ACCEL_CONTROL) combination |= Qt::CTRL;
  if (accelerator.modifiers & ACCEL_SHIFT) combination |= Qt::SHIFT;
  if (accelerator.modifiers & ACCEL_ALT) combination |= Qt::ALT;
  return QKeySequence(combination);
}

}  // namespace

void termination_signals_install() {
  static bool installed = false;
  if (installed || !open_signal_pipe()) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void close_on_termination_signals(QWidget* window) {
  termination_signals_install();
  signal_target = window;
  watch_signal_pipe();
  signals_served.store(true);
}

void accelerators_install(QWidget* window, std::function<void(int command)> run_command) {
  for (const Accelerator& accelerator : resource_accelerators(kAcceleratorTable)) {
    auto* shortcut = new QShortcut(key_sequence_of(accelerator), window);
    shortcut->setContext(Qt::WindowShortcut);
    const int command = accelerator.command;
    // From anywhere in the window: the input line nearly always has the focus, and the table holds
    // no key that a control of the window has a use for.
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [command, run_command] { run_command(command); });
  }
}
