# The input line's own keys: the history of sent lines and Tab completion.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/completion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_history.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_keys.cpp)
endif()
