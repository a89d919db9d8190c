// Which sessions have a reader inside irc_recv_message right now. irc_disconnect may run on
// another thread while the receive thread is halfway through a line in the session's buffer; it
// closes the socket (which ends the read) and then waits here before freeing the buffer.
#ifndef TARNWICK_IRC_READERS_H
#define TARNWICK_IRC_READERS_H

#include "irc/irc.h"

namespace tarnwick::irc {

// Marks one reader of irc for as long as it lives.
class ReaderMark {
 public:
  explicit ReaderMark(const irc_t &irc);
  ~ReaderMark();
  ReaderMark(const ReaderMark &) = delete;
  ReaderMark &operator=(const ReaderMark &) = delete;

 private:
  const irc_t &irc_;
};

// Returns once no reader of irc is inside irc_recv_message.
void wait_for_readers(const irc_t &irc);

}  // namespace tarnwick::irc

#endif
