# The one-shot timer and the auto-reset event (Qt-free).
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event.cpp)
