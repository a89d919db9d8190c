# The logs' folder names and line format as tables of hostile and ordinary cases.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(log_format_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_format_test.cpp
                    LIBS tarnwick_ui GTest::gtest_main)
endif()
# The writer's files and failures on real folders (a read-only mount, a small tmpfs, links), and
# the model's events into lines.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(conversation_log_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/conversation_log_test.cpp
                    LIBS tarnwick_ui GTest::gtest_main)
  target_include_directories(conversation_log_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../config)
endif()
