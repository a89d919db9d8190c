# Dialogs built from the templates in resources/.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dialog_builder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_columns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_controls.cpp)
endif()
