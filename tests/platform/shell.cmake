# Controls and shell services.
if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tarnwick_add_test(shell_controls_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tab_control_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tab_control_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/line_edit_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/gesture_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/soft_key_bar_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt Qt6::Test)
  tarnwick_add_test(shell_services_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_services_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt Qt6::Test)
endif()
