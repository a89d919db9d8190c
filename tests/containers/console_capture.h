// Redirects the process's standard output and error (the descriptors, so printf and direct writes
// alike) into temporary files for as long as the object lives, and hands back what was written.
#ifndef TARNWICK_TESTS_CONSOLE_CAPTURE_H
#define TARNWICK_TESTS_CONSOLE_CAPTURE_H

#include <cstdio>
#include <string>

namespace tarnwick::test {

class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture &) = delete;
  ConsoleCapture &operator=(const ConsoleCapture &) = delete;

  // Everything written so far to standard output / standard error.
  std::string out();
  std::string err();

 private:
  struct Stream {
    int fd;
    std::FILE *file;
    std::FILE *sink;
    int saved;
  };
  static Stream redirect(int fd, std::FILE *file);
  static void restore(Stream &stream);
  static std::string contents(Stream &stream);

  Stream out_;
  Stream err_;
};

}  // namespace tarnwick::test

#endif
