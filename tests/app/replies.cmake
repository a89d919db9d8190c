# The server's answers through the real program on a private X display, against InspIRCd and a
# second user on a plain socket.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(replies_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/replies_end_to_end_test.cpp
    LIBS tarnwick_test_support_core tarnwick_core GTest::gtest_main
    LABELS slow)
endif()
