/*
 * Turns a host and service into addresses by handing getaddrinfo to a detached thread and waiting
 * on an eventfd for its answer. look_up fills a shared Lookup, starts resolve on it, then waits
 * for that descriptor, the deadline or wake_fd. resolve stores the list and error codes under the
 * mutex before it signals, so a caller woken by the descriptor finds them complete. A caller that
 * gives up only drops its reference.
 */
#include "net/tcp_lookup.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "net/tcp_io.h"
#include "net/tcp_seams.h"

namespace tarnwick::net {

namespace {

std::atomic<LookupHook> lookup_hook{nullptr};

// Shared by the waiting caller and the lookup's thread; whichever lets go last frees it, and with
// it an answer nobody took.
struct Lookup {
  std::string host;
  std::string service;
  bool has_service = false;
  int answered_fd = -1;  // readable once the answer is in
  std::mutex mutex;
  AddressList answer;
  int error = 0;         // getaddrinfo's result
  int system_error = 0;  // errno, for EAI_SYSTEM

  ~Lookup() {
    if (answered_fd >= 0) ::close(answered_fd);
  }
};

// The reference is to the thread's own copy of the shared_ptr, so the Lookup outlives a caller
// that has returned.
void resolve(const std::shared_ptr<Lookup> &lookup) {
  if (const LookupHook hook = lookup_hook.load()) hook(lookup->host.c_str());
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo *resolved = nullptr;
  const int error = ::getaddrinfo(lookup->host.c_str(), lookup->has_service ? lookup->service.c_str() : nullptr,
                                  &hints, &resolved);
  // Saved at once, since any later call may overwrite errno.
  const int system_error = errno;
  // A failed getaddrinfo need not leave a valid pointer here, and the deleter would free it.
  if (error != 0) resolved = nullptr;
  {
    std::lock_guard lock(lookup->mutex);
    lookup->answer.reset(resolved);
    lookup->error = error;
    lookup->system_error = error == EAI_SYSTEM ? system_error : 0;
  }
  (void)::eventfd_write(lookup->answered_fd, 1);
}

}  // namespace

void set_lookup_hook(LookupHook hook) { lookup_hook.store(hook); }

AddressList look_up(const char *host, const char *service, Clock::time_point deadline, int wake_fd,
                    ConnectFailure *failure) {
  ConnectFailure ignored;
  ConnectFailure &why = failure != nullptr ? *failure : ignored;
  why.step = ConnectFailure::Step::lookup;
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  lookup->has_service = service != nullptr;
  if (service != nullptr) lookup->service = service;
  lookup->answered_fd = ::eventfd(0, EFD_CLOEXEC);
  if (lookup->answered_fd < 0) return nullptr;
  try {
    std::thread(resolve, lookup).detach();
  } catch (const std::system_error &) {
    return nullptr;
  }
  const Readiness ready = wait_until_ready(lookup->answered_fd, POLLIN, deadline, wake_fd);
  if (ready != Readiness::ready) {
    why.timed_out = ready == Readiness::timed_out;
    why.woken = ready == Readiness::woken;
    return nullptr;
  }
  // Declared after lookup, the guard unlocks before the last reference can destroy the mutex.
  std::lock_guard lock(lookup->mutex);
  why.lookup_error = lookup->error;
  why.system_error = lookup->system_error;
  return std::move(lookup->answer);
}

}  // namespace tarnwick::net
