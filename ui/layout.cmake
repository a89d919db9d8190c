# Resolution scaling and the client window's layout.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/layout.cpp)
endif()
