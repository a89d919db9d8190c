# Window-thread calls: from other threads, nested, posted in order, served while waiting.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(window_thread_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_thread_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
