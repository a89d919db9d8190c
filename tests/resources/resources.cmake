if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(resources_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
                    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
