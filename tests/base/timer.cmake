tarnwick_add_test(timer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
