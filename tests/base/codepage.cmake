# Code pages: wide text <-> UTF-8 and Windows-1252.
tarnwick_add_test(codepage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/codepage_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
# The marks for control characters of outside text, on the console.
tarnwick_add_test(control_marks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_marks_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
