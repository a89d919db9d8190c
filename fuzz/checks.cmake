# The fuzz checks as a library: the fuzz targets and the corpus replay tests both link it.
if(NOT TARGET tarnwick_fuzz_checks)
  add_library(tarnwick_fuzz_checks STATIC
    ${CMAKE_CURRENT_LIST_DIR}/buffer_framing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/irc_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/irc_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/irc_reference.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp)
  target_link_libraries(tarnwick_fuzz_checks PUBLIC tarnwick_core PRIVATE tarnwick_options)
endif()
