# The real program read by an AT-SPI client, as a screen reader reads it.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(screen_reader_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/private_bus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../platform/accessibility_bus.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
  target_include_directories(screen_reader_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform)
  target_compile_definitions(screen_reader_test PRIVATE
    TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>"
    SCREEN_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/screen_reader.py"
    XCB_ASAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/xcb_asan.supp")
  add_dependencies(screen_reader_test tarnwick)
endif()
