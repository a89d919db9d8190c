# Talking and the client window's commands: Send, the nick menu and double tap, the menu commands.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/session_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slash_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel_list_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel_list_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slash_command_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/command_words.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nick_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/info_boxes.cpp)
endif()
