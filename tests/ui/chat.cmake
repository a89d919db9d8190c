# Chat windows, message views and nick lists on real widgets, offscreen.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(chat_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chat_window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/message_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/folded_lines_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/nick_colour_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/nick_list_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chat_threads_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
