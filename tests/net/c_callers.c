/* Uses the public container and transport headers from C11, as a C program linking the core would. */
#include <string.h>

#include "containers/buffer.h"
#include "containers/list.h"
#include "net/tcp.h"

/* Packs two results into one int: the first line's size times 100 plus the second's. Both lines
   are 9 bytes with their CRLF, giving 909. A negative first size is returned unchanged. */
int c_frame_two_lines(char *first, int first_size) {
  buffer_t buffer;
  if (buffer_init(&buffer, "\r\n", 2, 8192, 512) != 0) return -1;
  buffer_write_data(&buffer, "PING :a\r\nPONG :b\r\n", 18);
  int size = buffer_read_get_data(&buffer, first, first_size);
  int second = buffer_read_data(&buffer);
  buffer_destroy(&buffer);
  return size < 0 ? size : size * 100 + second;
}

/* Inserting 0 at the front of 1, 2, 3 moves the 3 to index 3, so the result is 4 * 10 + 3 = 43. A
   read that left out at -1 would give 39. */
int c_list_keeps_order(void) {
  list_t list;
  if (list_init(&list, (int)sizeof(int)) != 0) return -1;
  for (int value = 1; value <= 3; ++value) list_add(&list, &value);
  int zero = 0;
  list_add_index(&list, 0, &zero);
  int out = -1;
  list_get_index(&list, 3, &out, (int)sizeof out);
  int size = list_size(&list);
  list_destroy(&list);
  return size * 10 + out;
}

/* Returns 0 only if the host is still null after closing a zeroed record and the library start
   succeeds. */
int c_empty_endpoint_is_safe(void) {
  network_t net;
  memset(&net, 0, sizeof net);
  close_tcp(&net);
  return WSAinit_tcp() == 0 && net.host == NULL ? 0 : -1;
}
