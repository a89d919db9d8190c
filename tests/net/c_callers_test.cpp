/*
 * Calls the C functions through C linkage and checks their packed results, so the public headers
 * are exercised from a C caller.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
// These declarations are matched by name alone at link time, so signature changes must be made on
// both sides.
int c_frame_two_lines(char *first, int first_size);
int c_list_keeps_order(void);
int c_empty_endpoint_is_safe(void);
}

namespace {

TEST(CInterface, ACProgramFramesListsAndClosesThroughThePublicHeaders) {
  char first[16] = {};
  EXPECT_EQ(c_frame_two_lines(first, sizeof first), 9 * 100 + 9);
  EXPECT_EQ(std::string(first, 9), "PING :a\r\n");
  EXPECT_EQ(c_list_keeps_order(), 4 * 10 + 3);
  EXPECT_EQ(c_empty_endpoint_is_safe(), 0);
}

}  // namespace
