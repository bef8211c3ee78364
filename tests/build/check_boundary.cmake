# Builds the host source that includes a plug-in internal, which must fail because the header is
# not found from a host; any other outcome fails the test. Run with -DBUILD_DIR=...
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target host_includes_plugin
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "a host source that includes plugin/globals.h built: the plug-in's folders are visible to hosts")
endif()
if(NOT output MATCHES "plugin/globals.h: No such file|'plugin/globals.h' file not found")
    message(FATAL_ERROR "the build failed for another reason than the missing header:\n${output}")
endif()
message(STATUS "a host that includes plugin/globals.h does not build: ${CMAKE_MATCH_0}")
