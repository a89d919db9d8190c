# The search screen over the running profile's logs.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/log_search_screen.cpp)
endif()
