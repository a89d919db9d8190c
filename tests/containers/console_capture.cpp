/*
 * Points a standard descriptor at a temporary file and keeps a duplicate of the old one, so that
 * the destructor can point it back; reading flushes the stdio buffer first.
 */
#include "console_capture.h"

#include <unistd.h>

#include <stdexcept>

namespace tarnwick::test {

ConsoleCapture::ConsoleCapture() : out_(redirect(STDOUT_FILENO, stdout)), err_(redirect(STDERR_FILENO, stderr)) {}

ConsoleCapture::~ConsoleCapture() {
  restore(err_);
  restore(out_);
}

std::string ConsoleCapture::out() { return contents(out_); }

std::string ConsoleCapture::err() { return contents(err_); }

ConsoleCapture::Stream ConsoleCapture::redirect(int fd, std::FILE *file) {
  // Flushed before the switch, else text printed earlier would land in the sink.
  std::fflush(file);
  Stream stream{fd, file, std::tmpfile(), ::dup(fd)};
  if (stream.sink == nullptr || stream.saved < 0) throw std::runtime_error("console capture failed");
  ::dup2(::fileno(stream.sink), fd);
  return stream;
}

void ConsoleCapture::restore(Stream &stream) {
  std::fflush(stream.file);
  ::dup2(stream.saved, stream.fd);
  ::close(stream.saved);
  std::fclose(stream.sink);
}

std::string ConsoleCapture::contents(Stream &stream) {
  std::fflush(stream.file);
  std::string text;
  char chunk[4096];
  // The descriptor and the sink share one file offset, so pread with its own offset reads from the
  // start without moving where the next write goes.
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(::fileno(stream.sink), chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

}  // namespace tarnwick::test
