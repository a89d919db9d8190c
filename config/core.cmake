# INI store and profile settings (Qt-free).
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/iniparser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iniparser_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iniparser_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sts_policies.cpp)
