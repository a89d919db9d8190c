# The session model's events and state through a recording subscriber, seen without a widget.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(session_screens_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
    LIBS tarnwick_ui GTest::gtest_main)
  # The members' table against a plain map.
  tarnwick_add_test(member_table_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/member_table_test.cpp
    LIBS tarnwick_ui GTest::gtest_main)
  # Who spoke when, against a plain map.
  tarnwick_add_test(spoken_times_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/spoken_times_test.cpp
    LIBS tarnwick_ui GTest::gtest_main)
endif()
