/*
 * Starts a detached program, passing an empty argument as no argument at all.
 */
#include "platform/process.h"

#include <QProcess>

bool process_start(const QString& program, const QString& argument) {
  QStringList arguments;
  if (!argument.isEmpty()) arguments << argument;
  return QProcess::startDetached(program, arguments);
}
