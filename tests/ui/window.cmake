# The client window's message boxes as the session layer asks for them.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(window_requests_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_requests_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
