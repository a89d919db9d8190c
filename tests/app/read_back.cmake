# Reading back and the marker of the last line seen, in the real program on a private X display
# against ngircd with another user talking.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(read_back_program_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_back_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
endif()
