# A profile read into an IRC session. Qt-free, so it joins the core: a program without windows
# (and the engine's own tests) can start a session from a profile too.
target_sources(tarnwick_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/profile_session.cpp)
