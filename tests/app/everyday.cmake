# The everyday slash commands through the real program on a private X display, against ngircd and
# another user.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(everyday_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp ${CMAKE_CURRENT_LIST_DIR}/everyday_end_to_end_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main
    LABELS slow
    DEFINITIONS OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py")
endif()
