if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
                    LIBS tarnwick_ui)
endif()
