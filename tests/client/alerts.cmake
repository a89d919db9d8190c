# Alerts against a private session bus with a notification service of the test's own, and LED
# class devices in a temporary folder.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(alerts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/alerts_test.cpp
                    LIBS tarnwick_ui tarnwick_session_bus_main)
endif()
