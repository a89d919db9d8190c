# The session machinery: client window messages, receive thread and its dispatch, connection flows,
# and the interface through which they make the screens act.
if(TARNWICK_BUILD_GUI)
  target_sources(tarnwick_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/channel_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/attempt_reason.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect_attempt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_tags.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flow_wait.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ignore_masks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asked_replies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/member_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mentions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/names_requests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive_thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spoken_times.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sts_policy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tls_trust.cpp)
endif()
