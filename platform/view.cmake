# Message view, list box and the link scanner. The scanner is Qt-free and lives in the core.
# The link scanner stays first: its hot loop's placement in the library alone moved its benchmark by
# a quarter when other sources came before it.
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/link_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/irc_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readable_colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_isolation.cpp)
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chat_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_accessible.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_reading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paint_hold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_order.cpp)
endif()
