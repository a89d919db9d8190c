/*
 * Stores and returns the ClientScreens pointer held in ClientState; ownership stays with the
 * caller.
 */
#include "client/screens.h"

#include "client/client_state.h"

ClientScreens& client_screens() { return *client_state().screens; }

void client_screens_set(ClientScreens& screens) { client_state().screens = &screens; }

