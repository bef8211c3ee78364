# The plug-in: plain C-style C++ with nothing of the C++ runtime, exporting PluginMain alone.
set(SLEWLINE_PLUGIN_SOURCES
    ${PROJECT_SOURCE_DIR}/host/plugin_main.cpp
    ${PROJECT_SOURCE_DIR}/host/life_cycle.cpp
    ${PROJECT_SOURCE_DIR}/host/suite_table.cpp
    ${PROJECT_SOURCE_DIR}/commands/angle_menu.cpp
    ${PROJECT_SOURCE_DIR}/commands/rotate_text.cpp
    ${PROJECT_SOURCE_DIR}/errors/report_error.cpp
    ${PROJECT_SOURCE_DIR}/errors/dialogs.cpp
    ${PROJECT_SOURCE_DIR}/strings/counted_string.cpp
    ${PROJECT_SOURCE_DIR}/strings/four_char_code.cpp)

# The warnings and language subset every plug-in source compiles with.
add_library(SlewlinePluginOptions INTERFACE)
target_include_directories(SlewlinePluginOptions INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(SlewlinePluginOptions INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics
        -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wcast-qual -Werror>)

add_library(Slewline MODULE ${SLEWLINE_PLUGIN_SOURCES})
target_link_libraries(Slewline PRIVATE SlewlinePluginOptions)
# Linked as C: no libstdc++ and no libgcc_s for the host to find.
set_target_properties(Slewline PROPERTIES
    PREFIX ""
    LINKER_LANGUAGE C
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

if(WIN32)
    enable_language(RC)
    target_sources(Slewline PRIVATE ${SLEWLINE_RC} ${PROJECT_SOURCE_DIR}/host/plugin.def)
    set_source_files_properties(${SLEWLINE_RC} PROPERTIES OBJECT_DEPENDS "${SLEWLINE_RC_DEPENDS}")
    set_target_properties(Slewline PROPERTIES SUFFIX ".aip")
    # The host may call in with a 4-byte-aligned stack; the DLL must stand alone on a user's machine.
    # msvcrt's own formatting (behind mingw's C99 snprintf) instead of mingw's copy: half the size.
    target_compile_options(Slewline PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-mstackrealign -ffunction-sections -fdata-sections>)
    target_compile_definitions(Slewline PRIVATE $<$<COMPILE_LANGUAGE:CXX>:__USE_MINGW_ANSI_STDIO=0>)
    target_include_directories(Slewline PRIVATE ${PROJECT_SOURCE_DIR}/resources)
    target_link_options(Slewline PRIVATE -static -static-libgcc -Wl,--dynamicbase -Wl,--nxcompat -Wl,--gc-sections
        $<$<NOT:$<CONFIG:Debug>>:-s>)
else()
    set_target_properties(Slewline PROPERTIES SUFFIX ".so")
    target_link_options(Slewline PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/plugin.map -Wl,-z,defs)
    set_property(TARGET Slewline APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/plugin.map)
    add_dependencies(Slewline SlewlineResources)
endif()

add_custom_command(TARGET Slewline POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:Slewline> -P ${PROJECT_SOURCE_DIR}/cmake/PrintSize.cmake
    VERBATIM)
