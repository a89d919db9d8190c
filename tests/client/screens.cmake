# The dispatch rules against a recording stand-in for the screens: the session layer's interface
# upward, seen without a widget.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(session_screens_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
    LIBS tarnwick_ui GTest::gtest_main)
endif()
