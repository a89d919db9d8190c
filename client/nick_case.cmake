# The server's case mapping of names: what the user's typed prefixes are matched by.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/nick_case.cpp)
endif()
