# Chat windows and tabs, message views, nick colours, nick lists.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chat_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_fold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folded_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nick_colour.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nick_list.cpp)
endif()
