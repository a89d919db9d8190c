// The toolkit's floor: a Qt Widgets program that shows one window of the client's default size
// with a line of text in it, and nothing else. What it holds resident is what any Qt 6 Widgets
// program pays on this machine, whatever it does.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("The quick brown fox jumps over the lazy dog")));
  window.resize(360, 640);
  window.show();
  return QApplication::exec();
}
