# The preferences dialog and the profile manager, in temporary program folders.
if(TARNWICK_BUILD_GUI AND TARGET tarnwick_test_support_qt)
  tarnwick_add_test(preferences_dialog_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_dialog_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
  tarnwick_add_test(profile_manager_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_manager_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
# The same dialog opened from a running client, against the scripted server.
if(TARNWICK_BUILD_GUI AND TARGET tarnwick_test_support_qt AND TARGET tarnwick_test_support_core
   AND EXISTS ${TARNWICK_ROOT}/tests/client/session_fixture.cpp)
  tarnwick_add_test(preferences_client_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_client_test.cpp
            ${TARNWICK_ROOT}/tests/client/session_fixture.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
