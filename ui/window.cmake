# The client window: its children, soft-key bar, layout, routing and client window messages, and
# the screens as the session layer asks for them.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chat_screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_routes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_requests.cpp)
endif()
