# The preferences dialog, the profile manager and the window titles it shares with start-up.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/preferences_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_title.cpp)
endif()
