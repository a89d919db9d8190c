# Reading back in a message view on screen and the marker of the last line seen, offscreen.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(read_back_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/read_back_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
