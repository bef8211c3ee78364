# Every file this build reads and every program it and the scripts run come from packages that
# scripts/install-deps installs on a fresh machine; in the native gcc build, the demo's targets
# also from the demo's own list, and the check itself against records of a run made for it.
find_program(SLEWLINE_LIST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(SLEWLINE_LIST_PYTHON ${SLEWLINE_LIST_PYTHON} -X pycache_prefix=${PROJECT_BINARY_DIR}/pycache)
set(check ${PROJECT_SOURCE_DIR}/tests/build/check_package_lists.py)
add_test(NAME build.package_lists COMMAND ${SLEWLINE_LIST_PYTHON} ${check} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} test)
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    add_test(NAME build.package_lists_demo
        COMMAND ${SLEWLINE_LIST_PYTHON} ${check} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} demo
                Slewline SlewlineResources slewline-host)
    add_test(NAME build.package_lists_check
        COMMAND ${SLEWLINE_LIST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/build/package_lists_test.py ${PROJECT_SOURCE_DIR}
                ${PROJECT_BINARY_DIR})
endif()
