# Qt-free platform pieces: the one-shot timer and the auto-reset event.
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event.cpp)
