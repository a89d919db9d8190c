# Numeric replies as people read them, where they belong (by label or by a record of what was
# sent), the /whois block, and the own lines awaiting the server's echo.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/own_echoes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/server_replies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whois_replies.cpp)
endif()
