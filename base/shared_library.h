// System libraries loaded at their first use rather than with the program: a feature most
// sessions never use (TLS, alert sounds) then costs no resident memory until it is used.
#ifndef TARNWICK_BASE_SHARED_LIBRARY_H
#define TARNWICK_BASE_SHARED_LIBRARY_H

#include <dlfcn.h>

namespace tarnwick::platform {

// Loads the library named soname, every symbol bound at once and none shared with later loads,
// for the rest of the process: it is never closed, as a library with threads or exit handlers of
// its own must not be. nullptr when it cannot be loaded; dlerror() then says why.
inline void *load_library(const char *soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Points function (a function pointer) at the library's function called name. false, with
// function null, when the library has none of that name.
template <typename Function>
bool find_function(void *library, const char *name, Function &function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace tarnwick::platform

#endif
