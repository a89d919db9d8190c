// The libFuzzer entry of one target; TARNWICK_FUZZ_CHECK names the check it runs. A fault aborts,
// so that libFuzzer keeps the input that showed it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string fault = tarnwick::fuzz::TARNWICK_FUZZ_CHECK(tarnwick::fuzz::Input(data, size));
  if (!fault.empty()) {
    std::fprintf(stderr, "fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
