#include "client/screens.h"

namespace {

ClientScreens* current = nullptr;

}  // namespace

ClientScreens& client_screens() { return *current; }

void client_screens_set(ClientScreens& screens) { current = &screens; }
