// Holds the X clipboard for a test, as another program on the desktop does when the user copies
// text there: clipboard_owner HEX puts the UTF-8 text whose bytes HEX spells (so that a NUL or a
// line break can be given) on the clipboard of $DISPLAY, writes "owned" and a line feed to its
// standard output once it does, and serves the clipboard until a signal ends it. The X
// clipboard lives in its owner: a program that ended would take the text with it. Tests run with
// QT_QPA_PLATFORM=offscreen, whose clipboard no other program sees: "-platform xcb" overrides it.
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 2) {
    std::fputs("usage: clipboard_owner [-platform xcb] HEX\n", stderr);
    return 2;
  }
  const QString text = QString::fromUtf8(QByteArray::fromHex(arguments[1].toLatin1()));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  if (clipboard->text() != text) {
    std::fputs("clipboard_owner: the clipboard did not take the text\n", stderr);
    return 1;
  }
  std::puts("owned");
  std::fflush(stdout);
  return app.exec();
}
