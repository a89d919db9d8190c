# Alert stand-ins: LED class devices (core), and with windows the notification bubble and sound.
tarnwick_add_test(led_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/led_test.cpp LIBS tarnwick_core GTest::gtest_main)

if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  # A private session bus, a fake notification service on it, and a main that makes that bus the
  # session bus of the test process before the QApplication exists. The client's alert tests use
  # it too.
  add_library(tarnwick_session_bus_testing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/private_bus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_notification_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_bus_main.cpp)
  target_include_directories(tarnwick_session_bus_testing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tarnwick_session_bus_testing
    PUBLIC Qt6::Widgets Qt6::DBus Qt6::Test GTest::gtest PRIVATE tarnwick_options)

  tarnwick_add_test(notification_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_test.cpp
                    LIBS tarnwick_ui tarnwick_session_bus_testing)
  tarnwick_add_test(sound_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
                    LIBS tarnwick_ui GTest::gtest_main)
endif()
