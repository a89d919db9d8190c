# The single-instance lock, with processes of this user and, as root, of another.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(single_instance_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
    LIBS tarnwick_ui tarnwick_console_capture GTest::gtest_main)
endif()
