// Reads the X clipboard for a test, as another program on the desktop does when the user pastes
// there: clipboard_reader writes the clipboard's text of $DISPLAY to its standard output as the
// hexadecimal digits of its UTF-8 bytes and a line feed (nothing before the line feed when the
// clipboard holds no text). Run it with "-platform xcb", as clipboard_owner.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QByteArray hex = QGuiApplication::clipboard()->text().toUtf8().toHex();
  std::printf("%s\n", hex.constData());
  return 0;
}
