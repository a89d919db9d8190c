# What the client last saw of each conversation, for the history it asks for after a reconnect.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/seen_history.cpp)
endif()
