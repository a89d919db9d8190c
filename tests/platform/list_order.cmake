# The list box's order: its built-in root ranks, held to ICU's collators, and when it opens one.
if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tarnwick_add_test(list_order_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_order_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view_test_main.cpp
    LIBS tarnwick_ui Qt6::Test)
endif()
