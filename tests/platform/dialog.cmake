if(TARNWICK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tarnwick_add_test(dialog_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
                    LIBS tarnwick_ui Qt6::Test)
endif()
