#include "app/startup.h"

#include "app/command_options.h"

#include "client/client_state.h"
#include "app/window_dump.h"
#include "config/module_path.h"
#include "config/profile_folder.h"
#include "ui/profile_manager.h"
#include "platform/link_opener.h"
#include "platform/single_instance.h"
#include "resources/app_icon.h"
#include "resources/resources.h"
#include "ui/client_window.h"

#include <QApplication>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// A phone-sized portrait window where the handheld would fill its screen.
constexpr int kDefaultWidth = 360;
constexpr int kDefaultHeight = 640;

void copy_text(char16_t* out, int capacity, std::u16string_view text) {
  const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
  std::copy_n(text.data(), count, out);
  out[count] = u'\0';
}

void set_start_up_fields() {
  ClientState& state = client_state();
  state.view_background = 0x00FFFFFF;
  state.default_text_colour = 0;
  const QString name = QString::fromUtf8(resource_string(IDS_APP_NAME));
  copy_text(state.window_title, kStateTextSize,
            {reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())});
}

// The program file's path; false when it is unknown or too long for the record.
bool set_module_path() {
  const std::u16string path = program_module_path();
  if (path.empty() || path.size() >= static_cast<std::size_t>(kStateTextSize)) return false;
  copy_text(client_state().module_path, kStateTextSize, path);
  return true;
}

std::unique_ptr<QWidget> create_main_window(const QString& command_line) {
  if (command_line.isEmpty()) {
    auto manager = std::make_unique<ProfileManager>();
    manager->resize(kDefaultWidth, kDefaultHeight);
    return manager;
  }
  auto client = std::make_unique<ClientWindow>(command_line);
  ClientWindow* window = client.get();
  accelerators_install(window, [window](int command) { window->command(command); });
  return client;
}

}  // namespace

QString command_line_of(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments.join(QLatin1Char(' '));
}

int program_run(int argc, char** argv) {
  // The console's options need no display, so they come before the application.
  if (const std::optional<int> exit_code = command_options_run(argc, argv)) return *exit_code;
  termination_signals_install();
  // No application display name: Qt would append it to every window title ("Tarnwick work —
  // Tarnwick"), while the titles are already complete. Message boxes take the name themselves.
  QApplication application(argc, argv);
  // Qt splits the conversions of a window-sized image over a pool of a thread per core; for one
  // small window that buys nothing, and every pooled thread costs its stack and malloc arena
  // (0.3 MiB resident on a 15-core machine). One pooled thread does the same work in turn.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  set_start_up_fields();
  if (!set_module_path()) return 0;
  profile_folder_decide();
  const QString command_line = command_line_of(argc, argv);
  ClientState& state = client_state();
  const std::u16string_view arguments(reinterpret_cast<const char16_t*>(command_line.utf16()),
                                      static_cast<std::size_t>(command_line.size()));
  if (build_window_title(state.window_title, kStateTextSize, arguments) != 0) return 0;
  const QString title = QString::fromUtf16(state.window_title);

  // Held until the process ends: one window per title, so each profile runs once. A lock that
  // cannot be made is no reason to refuse the start.
  SingleInstance instance(title.toStdString());
  if (instance.heldElsewhere()) return 0;

  QApplication::setWindowIcon(app_icon(kAppIcon));
  // Links open through a program of ours, which can say why one did not.
  link_opener_install(&application);
  std::unique_ptr<QWidget> window = create_main_window(command_line);
  window->setWindowTitle(title);
  close_on_termination_signals(window.get());
  window_dump_start(window.get());
  window->show();
  const int exit_code = QApplication::exec();
  window.reset();
  return exit_code;
}
