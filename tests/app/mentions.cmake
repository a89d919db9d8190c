# Mentions through the real program on a private X display, against ngircd and another user, with
# the bubbles caught by a notification service of the test's own on a private session bus.
if(TARGET tarnwick AND TARGET tarnwick_test_support_core AND TARGET tarnwick_session_bus_main)
  tarnwick_add_display_test(mentions_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/other_user.cpp ${CMAKE_CURRENT_LIST_DIR}/mentions_end_to_end_test.cpp
    LIBS tarnwick_test_support_core tarnwick_session_bus_main tarnwick_core
    DEFINITIONS OTHER_USER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/other_user.py")
endif()
