# Start-up: the title rule and the accelerator in-process, and the real program run as a user
# runs it (titles, one window per title, termination signals, end to end against ngircd).
if(TARNWICK_BUILD_GUI AND TARGET tarnwick_test_support_qt)
  tarnwick_add_test(startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(program_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
  target_compile_definitions(program_test PRIVATE TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>")
  add_dependencies(program_test tarnwick)
endif()
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(end_to_end_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xdotool_keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/end_to_end_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paste_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folding_test.cpp
    LIBS tarnwick_test_support_core tarnwick_loopback GTest::gtest_main)
  # What is pasted comes from the X clipboard, held by a small Qt program of the test's own.
  add_executable(clipboard_owner ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp)
  target_link_libraries(clipboard_owner PRIVATE Qt6::Gui tarnwick_options)
  # What the program copies is read back from the X clipboard by another such program.
  add_executable(clipboard_reader ${CMAKE_CURRENT_LIST_DIR}/clipboard_reader.cpp)
  target_link_libraries(clipboard_reader PRIVATE Qt6::Gui tarnwick_options)
  target_compile_definitions(end_to_end_test PRIVATE
    TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>"
    OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py"
    CLIPBOARD_OWNER="$<TARGET_FILE:clipboard_owner>"
    CLIPBOARD_READER="$<TARGET_FILE:clipboard_reader>"
    XCB_ASAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/xcb_asan.supp")
  add_dependencies(end_to_end_test tarnwick clipboard_owner clipboard_reader)
endif()
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(installed_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installed_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
  target_compile_definitions(installed_test PRIVATE
    TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>"
    CMAKE_COMMAND="${CMAKE_COMMAND}"
    TARNWICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(installed_test tarnwick)
endif()
# The Debian package; the sanitizer build's program is not one to pack.
if(TARGET tarnwick AND NOT TARNWICK_SANITIZE)
  add_test(NAME package_test COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package_test PROPERTIES LABELS slow TIMEOUT 300)
endif()
# Close signals from every state of the connection flows against hostile loopback servers, and
# input on a private X display during a flow. Real waits (a reconnect pause): slow.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(hang_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hang_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main
    LABELS slow)
endif()
# The profile manager on a private X display, tapped with the pen while clients run beside it.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(manager_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/manager_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main)
endif()
# The console's options of the real program: usage, version, refusals, the search over logs.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_test(command_options_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/command_options_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_core GTest::gtest_main)
  target_compile_definitions(command_options_test PRIVATE TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>")
  add_dependencies(command_options_test tarnwick)
endif()
