# What counts as naming the user: the word rule as a table, and through the whole client against
# a scripted server (the profile's highlight words, the server's case mapping, private lines).
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(mentions_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mentions_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mentions_session_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
