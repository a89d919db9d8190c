# Alerts: sound, LED flash and notification bubble for a message that names the user.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/alerts.cpp)
endif()
