// The screens' side of ClientScreens: the chat windows, message views, nick lists, the client
// window's children and soft-key bar, its message boxes and its call for the desktop's
// attention, as the session layer asks for them. The client window hands it to client_start.
#pragma once

#include "client/screens.h"

// The one implementation; it holds no state of its own (the widgets are in ClientWidgets).
ClientScreens& chat_screens();
