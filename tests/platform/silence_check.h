// Records what the process says while a check runs: everything written to standard error and
// every Qt message, so a test can show that a failure stayed silent.
#pragma once

#include <QtGlobal>

#include <cstdio>
#include <string>

class SilenceCheck {
public:
  SilenceCheck();
  ~SilenceCheck();
  SilenceCheck(const SilenceCheck&) = delete;
  SilenceCheck& operator=(const SilenceCheck&) = delete;

  // Everything said since the check began (standard error, then Qt's messages); ends the check.
  std::string said();

private:
  void restore();

  std::FILE* file_;
  int saved_stderr_ = -1;
  QtMessageHandler previous_handler_ = nullptr;
};
