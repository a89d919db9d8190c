# INI store and profile settings (Qt-free). The profile loader fills an IRC session, so it joins
# the library once the IRC engine does.
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/iniparser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iniparser_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iniparser_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_values.cpp)
if(EXISTS ${TARNWICK_ROOT}/irc/CMakeLists.txt)
  target_sources(tarnwick_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/profile_load.cpp)
endif()
