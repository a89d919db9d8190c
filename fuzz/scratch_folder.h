// A private temporary folder for the files one process's fuzz inputs become.
#ifndef TARNWICK_FUZZ_SCRATCH_FOLDER_H
#define TARNWICK_FUZZ_SCRATCH_FOLDER_H

#include <string>

namespace tarnwick::fuzz {

// The folder, made on first use under $TMPDIR (else /tmp) and removed with its files when the
// process exits. Parallel fuzz jobs and tests each get their own. Empty when it cannot be made.
const std::string &scratch_folder();

}  // namespace tarnwick::fuzz

#endif
