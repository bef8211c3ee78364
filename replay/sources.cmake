# The replaying host's sources, in one list: the library slewline-host links, and the session log's
# fuzz target, which builds them with its own flags.
set(SLEWLINE_REPLAY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/session_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/value_types.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replay_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/against_contract.cpp)
