# Alert stand-ins: LED class devices (Qt-free), and with windows the notification bubble and the
# alert sound.
target_sources(tarnwick_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/led.cpp)
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/notification.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp)
endif()
