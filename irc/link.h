// The connected flag is read by the reader and cleared from other threads (the registration
// time-out, a disconnect); these accessors keep every access atomic on the plain C field.
#ifndef TARNWICK_IRC_LINK_H
#define TARNWICK_IRC_LINK_H

#include <atomic>

#include "irc/irc.h"

namespace tarnwick::irc {

inline bool link_is_open(irc_t &irc) {
  return std::atomic_ref<int32_t>(irc.link_open).load(std::memory_order_acquire) != 0;
}

inline void set_link_open(irc_t &irc, bool open) {
  std::atomic_ref<int32_t>(irc.link_open).store(open ? 1 : 0, std::memory_order_release);
}

}  // namespace tarnwick::irc

#endif
