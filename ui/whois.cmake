# /whois and the block of its answer.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/whois_command.cpp)
endif()
