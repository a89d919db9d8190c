# The channel list: the replies it takes, its rows, and the client against a flooding server.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(channel_list_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/channel_list_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
