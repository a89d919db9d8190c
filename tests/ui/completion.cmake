# Tab completion and the input line's history as rules, over a scripted session's model.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(completion_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/completion_test.cpp
    LIBS tarnwick_ui GTest::gtest_main)
endif()
