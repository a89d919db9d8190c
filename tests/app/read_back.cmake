# Reading back and the marker of the last line seen, in the real program on a private X display
# against ngircd with another user talking.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(read_back_program_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xdotool_keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/read_back_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
  target_compile_definitions(read_back_program_test PRIVATE
    TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>"
    XCB_ASAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/xcb_asan.supp")
  add_dependencies(read_back_program_test tarnwick)
endif()
