# The message views as a screen reader meets them: Qt's AT-SPI bridge on, on a private X display
# and session bus with an accessibility bus of their own.
if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tarnwick_add_test(accessibility_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chat_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../app/xvfb_display.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../platform/private_bus.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../platform/accessibility_bus.cpp
    LIBS tarnwick_ui Qt6::Test)
  target_include_directories(accessibility_test PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../app ${CMAKE_CURRENT_LIST_DIR}/../platform)
  target_compile_definitions(accessibility_test PRIVATE
    XCB_ASAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/../app/xcb_asan.supp")
endif()
