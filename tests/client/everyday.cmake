# The everyday commands' answers and the ignore list through the whole client against a scripted
# server, and the ignore masks as a table.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(everyday_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ignore_masks_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/everyday_session_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
