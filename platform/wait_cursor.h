// The wait cursor while the window thread is busy (connecting, registering).
#pragma once

// Shows the wait cursor over the whole application until wait_cursor_restore.
void wait_cursor_set();
// Restores the cursor shown before the matching wait_cursor_set; nothing when none is set.
void wait_cursor_restore();

// Shows the wait cursor for its own lifetime.
class WaitCursor {
 public:
  WaitCursor() { wait_cursor_set(); }
  ~WaitCursor() { wait_cursor_restore(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
