# Numeric replies as people read them, where they belong, and the /whois block.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/server_replies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whois_replies.cpp)
endif()
