# A profile read into a session, in temporary program folders (the profile tests' fixture).
tarnwick_add_test(profile_session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_session_test.cpp
  LIBS tarnwick_core GTest::gtest_main)
target_include_directories(profile_session_test PRIVATE ${TARNWICK_ROOT}/tests/config)
