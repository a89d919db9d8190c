// The screens' side of ClientScreens: the chat windows, message views, nick lists and the client
// window's children, as the session layer asks for them. The client window hands it to
// client_start.
#pragma once

#include "client/screens.h"

// The one implementation; it holds no state of its own.
ClientScreens& chat_screens();
