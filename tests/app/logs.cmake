# Conversation logs written by the real program: a session against ngircd on a private X display,
# a kill -9 in a flood and an unwritable logs folder against a scripted server.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core)
  tarnwick_add_display_test(logs_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp ${CMAKE_CURRENT_LIST_DIR}/logs_end_to_end_test.cpp
    LIBS tarnwick_test_support_core tarnwick_ui GTest::gtest_main
    LABELS slow
    DEFINITIONS OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py")
endif()
