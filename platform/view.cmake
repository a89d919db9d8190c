# Message view, list box and the link scanner. The scanner is Qt-free and lives in the core.
target_sources(tarnwick_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/link_scan.cpp)
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chat_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_accessible.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_view_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_order.cpp)
endif()
