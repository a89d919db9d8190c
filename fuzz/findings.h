// What one fuzz input revealed: the first broken expectation, with enough context to reproduce it.
#ifndef TARNWICK_FUZZ_FINDINGS_H
#define TARNWICK_FUZZ_FINDINGS_H

#include <string>
#include <string_view>

namespace tarnwick::fuzz {

class Findings {
 public:
  // Records what when ok is false; only the first fault is kept, later ones follow from it.
  bool expect(bool ok, std::string_view what) {
    if (!ok && fault_.empty()) fault_ = what;
    return ok;
  }
  bool clean() const { return fault_.empty(); }
  // The fault, empty when every expectation held.
  const std::string &fault() const { return fault_; }

 private:
  std::string fault_;
};

}  // namespace tarnwick::fuzz

#endif
