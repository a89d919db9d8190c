# Program start-up: one window per title, mode, accelerators, termination signals,
# and the outside look at the running window used by its end-to-end tests.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_dump.cpp)
endif()
