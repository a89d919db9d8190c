# /list through the real program on a private X display, against ngircd and other users.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(channel_list_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp ${CMAKE_CURRENT_LIST_DIR}/channel_list_end_to_end_test.cpp
    LIBS tarnwick_test_support_core GTest::gtest_main
    DEFINITIONS OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py")
endif()
