# Alert stand-ins: LED class devices (core), and with windows the notification bubble and sound.
tarnwick_add_test(led_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/led_test.cpp
                  LIBS tarnwick_core GTest::gtest_main)

if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  # A private session bus, a fake notification service on it, and a check that a failure stayed
  # silent. The client's alert tests use them too.
  add_library(tarnwick_alert_testing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/private_bus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_notification_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/silence_check.cpp)
  target_include_directories(tarnwick_alert_testing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tarnwick_alert_testing
    PUBLIC Qt6::Widgets Qt6::DBus Qt6::Test GTest::gtest PRIVATE tarnwick_options)
  # A main that makes the private bus the session bus of the test process before the
  # QApplication exists.
  add_library(tarnwick_session_bus_main STATIC ${CMAKE_CURRENT_LIST_DIR}/session_bus_main.cpp)
  target_link_libraries(tarnwick_session_bus_main
    PUBLIC tarnwick_alert_testing PRIVATE tarnwick_options)

  tarnwick_add_test(notification_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_test.cpp
                    LIBS tarnwick_ui tarnwick_session_bus_main)
  tarnwick_add_test(sound_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
                    LIBS tarnwick_ui tarnwick_alert_testing GTest::gtest_main)
endif()
