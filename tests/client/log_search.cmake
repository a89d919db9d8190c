# The search over a folder of monthly logs written for the test: queries as a table, hostile
# files, pages, and the byte scan against a plain one.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(log_search_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_search_test.cpp
                    LIBS tarnwick_ui GTest::gtest_main)
endif()
