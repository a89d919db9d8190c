tarnwick_add_test(shared_library_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_library_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
