# Program start-up: one window per title, mode, accelerators, termination signals,
# and the outside look at the running window used by its end-to-end tests.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/command_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_dump.cpp)
  # What --version prints.
  target_compile_definitions(tarnwick_ui PRIVATE TARNWICK_VERSION="${tarnwick_VERSION}")
endif()
