/*
 * Counts the readers of each record in one process-wide multiset, so that a disconnecting thread
 * can sleep until the last mark on its record is gone.
 */
#include "irc/readers.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace tarnwick::irc {

namespace {

struct Readers {
  std::mutex mutex;
  std::condition_variable left;
  std::multiset<const irc_t *> inside;
};

// Never destroyed: a receive thread may still leave irc_recv_message while the process exits.
Readers &readers() {
  static Readers *instance = new Readers;
  return *instance;
}

}  // namespace

ReaderMark::ReaderMark(const irc_t &irc) : irc_(irc) {
  std::lock_guard lock(readers().mutex);
  readers().inside.insert(&irc_);
}

ReaderMark::~ReaderMark() {
  Readers &all = readers();
  std::lock_guard lock(all.mutex);
  // Erasing by iterator removes one entry; erasing by key would also drop other readers' marks.
  all.inside.erase(all.inside.find(&irc_));
  // Waiters for different records share this condition, so all must wake and recheck.
  all.left.notify_all();
}

void wait_for_readers(const irc_t &irc) {
  Readers &all = readers();
  std::unique_lock lock(all.mutex);
  all.left.wait(lock, [&] { return !all.inside.contains(&irc); });
}

}  // namespace tarnwick::irc
