# The one-line text prompt.
if(TARNWICK_BUILD_GUI AND TARGET tarnwick_test_support_qt)
  tarnwick_add_test(text_prompt_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_prompt_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt)
endif()
