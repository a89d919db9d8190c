/*
 * Sends standard error to a temporary file and collects Qt messages in a static list. That list is
 * shared and cleared by each new check, so checks must not overlap. Reading the result puts the
 * old stream and handler back first.
 */
#include "silence_check.h"

#include <QString>
#include <QStringList>

#include <unistd.h>

namespace {

QStringList& qt_messages()
{
  static QStringList list;
  return list;
}

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
  qt_messages() << text;
}

} // namespace

SilenceCheck::SilenceCheck() : file_(std::tmpfile())
{
  qt_messages().clear();
  previous_handler_ = qInstallMessageHandler(&collect);
  std::fflush(stderr);
  saved_stderr_ = dup(STDERR_FILENO);
  dup2(fileno(file_), STDERR_FILENO);
}

SilenceCheck::~SilenceCheck()
{
  restore();
  std::fclose(file_);
}

std::string SilenceCheck::said()
{
  restore();
  std::string out;
  std::rewind(file_);
  for (int c; (c = std::fgetc(file_)) != EOF;)
    out += static_cast<char>(c);
  return out + qt_messages().join('\n').toStdString();
}

void SilenceCheck::restore()
{
  // said() and the destructor both come here; -1 marks the second call, which does nothing.
  if (saved_stderr_ < 0)
    return;
  qInstallMessageHandler(previous_handler_);
  std::fflush(stderr);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
  saved_stderr_ = -1;
}
