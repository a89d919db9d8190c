#include "client/client_state.h"

#include <cassert>
#include <new>

ClientState& client_state() {
  // Constructed on first use, so code that runs during static initialisation sees it whole.
  static ClientState state;
  return state;
}

void client_state_reset() {
  ClientState& state = client_state();
  // A joinable thread would end the program when its holder is destroyed.
  assert(!state.receive_thread.joinable());
  state.~ClientState();
  new (&state) ClientState();
}
