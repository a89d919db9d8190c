# Code pages: wide text <-> UTF-8 and Windows-1252 (Qt-free, iconv from the C library), and the
# marks that stand for control characters of outside text.
target_sources(tarnwick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/control_marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codepage_utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codepage_1252.cpp)
