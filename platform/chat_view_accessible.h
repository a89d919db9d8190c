// Screen-reader access to a message view: its whole text through Qt's accessible text interface.
#pragma once

// Installs, once per process, the factory that gives every ChatView its accessible interface.
void install_chat_view_accessibility();
