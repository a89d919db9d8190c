# The conversations of the running profile logged to disk: the format, the writer's thread and the
# model's subscriber that feeds it.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/log_writer.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/conversation_log.cpp)
endif()
