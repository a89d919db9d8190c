# Qt stand-ins for the handheld's controls and shell services.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/buttons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gesture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_opener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_open.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soft_key_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_control_accessible.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wait_cursor.cpp)
endif()
