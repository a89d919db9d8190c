# Calls carried over to the window thread, from the receive thread and the timer threads.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_thread.cpp)
endif()
