# Message view, list box and link scanner.
tarnwick_add_test(link_scan_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_scan_test.cpp
                  LIBS tarnwick_core GTest::gtest_main)
tarnwick_add_test(irc_format_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/irc_format_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/readable_colour_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/text_isolation_test.cpp
  LIBS tarnwick_core GTest::gtest_main)

if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tarnwick_add_test(chat_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_view_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chat_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/paint_hold_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/view_test_main.cpp
    LIBS tarnwick_ui Qt6::Test)
  tarnwick_add_test(list_box_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_box_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view_test_main.cpp
    LIBS tarnwick_ui Qt6::Test)
endif()
