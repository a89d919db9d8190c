# Talking and the client window's commands against the scripted server, on real widgets.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(talk_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/talk_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/input_line_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/slash_commands_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/command_words_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
