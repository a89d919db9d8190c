# The InspIRCd the client tests meet, with users on plain sockets: its ranks, NAMES and limits.
tarnwick_add_test(inspircd_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspircd_server_test.cpp
  LIBS tarnwick_test_support_core GTest::gtest_main)
