# Builds the host source that includes a plug-in internal, which must fail because the header is
# not found from a host; any other outcome fails the test. Run with -DBUILD_DIR=... -DSOURCE_DIR=...
# The header must exist in the plug-in's folders, or the failure would prove nothing.
if(NOT EXISTS ${SOURCE_DIR}/state/globals.h)
    message(FATAL_ERROR "state/globals.h is gone from the plug-in: include an internal that exists")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target host_includes_plugin
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "a host source that includes state/globals.h built: the plug-in's folders are visible to hosts")
endif()
if(NOT output MATCHES "state/globals.h: No such file|'state/globals.h' file not found")
    message(FATAL_ERROR "the build failed for another reason than the missing header:\n${output}")
endif()
message(STATUS "a host that includes state/globals.h does not build: ${CMAKE_MATCH_0}")
