# Search over a profile's logs: the query, the scan of the monthly files, hits newest first.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/log_search.cpp)
endif()
