# INI store and profile settings.
tarnwick_add_test(iniparser_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/iniparser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iniparser_c_caller.c
  LIBS tarnwick_core tarnwick_console_capture GTest::gtest_main)
tarnwick_add_test(profile_folder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_folder_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
tarnwick_add_test(profile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
tarnwick_add_test(sts_policies_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sts_policies_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
