# The session machinery against a scripted IRC server and a real ngircd: the dispatch of every
# message kind, the connection flows, the client window and its children.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(session_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/replies_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/server_time_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/echo_message_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/member_facts_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chathistory_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/outside_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/default_limits_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/secure_connection_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sts_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
    # OpenSSL linked for the sts test's own TLS server.
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core tarnwick_loopback OpenSSL::SSL)
  # Real 7500 ms pauses between reconnect attempts.
  tarnwick_add_test(session_slow_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/connection_slow_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/flow_stop_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core
    LABELS slow)
endif()
# The whole client against a real ngircd and a second user on a plain socket.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(session_ngircd_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ngircd_session_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
  tarnwick_add_test(session_inspircd_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/inspircd_session_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
# The whole client behind a real ZNC bouncer in front of a real ngircd.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(session_znc_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/znc_session_test.cpp
    LIBS tarnwick_ui tarnwick_test_support_qt tarnwick_test_support_core)
endif()
