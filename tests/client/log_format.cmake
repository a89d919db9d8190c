# The logs' folder names and line format as tables of hostile and ordinary cases.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(log_format_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_format_test.cpp
                    LIBS tarnwick_ui GTest::gtest_main)
endif()
