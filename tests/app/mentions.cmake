# Mentions through the real program on a private X display, against ngircd and another user, with
# the bubbles caught by a notification service of the test's own on a private session bus.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core AND TARGET tarnwick_session_bus_main)
  tarnwick_add_test(mentions_end_to_end_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xdotool_keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mentions_end_to_end_test.cpp
    LIBS tarnwick_test_support_core tarnwick_session_bus_main tarnwick_core)
  target_compile_definitions(mentions_end_to_end_test PRIVATE
    TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>"
    OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py"
    XCB_ASAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/xcb_asan.supp")
  add_dependencies(mentions_end_to_end_test tarnwick)
endif()
