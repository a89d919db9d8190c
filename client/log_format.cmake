# Where conversation logs lie and what their lines say: shared by the writer and the readers.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/log_format.cpp)
endif()
