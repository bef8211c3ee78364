# The plug-in: plain C-style C++ with nothing of the C++ runtime, exporting PluginMain alone.
set(SLEWLINE_PLUGIN_SOURCES
    ${PROJECT_SOURCE_DIR}/plugin/plugin_main.cpp
    ${PROJECT_SOURCE_DIR}/plugin/life_cycle.cpp
    ${PROJECT_SOURCE_DIR}/plugin/about_box.cpp
    ${PROJECT_SOURCE_DIR}/commands/angle_menu.cpp
    ${PROJECT_SOURCE_DIR}/commands/rotate_text.cpp
    ${PROJECT_SOURCE_DIR}/errors/report_error.cpp
    ${PROJECT_SOURCE_DIR}/errors/error_dialog.cpp
    ${PROJECT_SOURCE_DIR}/state/suite_table.cpp
    ${PROJECT_SOURCE_DIR}/state/globals.cpp
    ${PROJECT_SOURCE_DIR}/strings/counted_string.cpp
    ${PROJECT_SOURCE_DIR}/strings/four_char_code.cpp)

# The warnings and language subset every plug-in source compiles with.
add_library(SlewlinePluginOptions INTERFACE)
target_include_directories(SlewlinePluginOptions INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(SlewlinePluginOptions INTERFACE SlewlineAbi)
# Paths in the debug information are relative to the source folder, so that every checkout builds
# the same bytes.
target_compile_options(SlewlinePluginOptions INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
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
    target_sources(Slewline PRIVATE ${PROJECT_SOURCE_DIR}/plugin/plugin.def ${PROJECT_SOURCE_DIR}/plugin/dll_entry.cpp)
    if(SLEWLINE_RC_TOOL STREQUAL "llvm-rc")
        # lld links the compiled .res itself, as the system's linker does.
        target_sources(Slewline PRIVATE ${SLEWLINE_RES})
        set_source_files_properties(${SLEWLINE_RES} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
        add_dependencies(Slewline SlewlineResources)
    else()
        enable_language(RC)
        target_sources(Slewline PRIVATE ${SLEWLINE_RC})
        set_source_files_properties(${SLEWLINE_RC} PROPERTIES OBJECT_DEPENDS "${SLEWLINE_RC_DEPENDS}")
    endif()
    set_target_properties(Slewline PROPERTIES SUFFIX ".aip")
    # The host may call in with a 4-byte-aligned stack: gcc assumes 16 bytes there and must realign
    # (only where a function needs it), clang assumes the 4 bytes Windows gives and would give every
    # function a frame. No unwind tables: nothing unwinds through the plug-in, and without them
    # --gc-sections drops every unused function.
    target_compile_options(Slewline PRIVATE
        $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-mstackrealign>
        $<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables>)
    target_compile_definitions(Slewline PRIVATE $<$<COMPILE_LANGUAGE:CXX>:__USE_MINGW_ANSI_STDIO=0>)
    target_include_directories(Slewline PRIVATE ${PROJECT_SOURCE_DIR}/resources)
    # Only the plug-in: an entry point of its own instead of the C runtime's start-up, and the
    # system's msvcrt.dll for the few C functions it calls. No SEH handlers, a relocatable image
    # with a non-executable stack and heap, a GUI-subsystem DLL for Windows XP and later, and no
    # time stamps, so that one commit always links to the same bytes. No Control Flow Guard
    # (clang's -mguard=cf): its checks call through a pointer that only a C runtime's load
    # configuration provides, which the DLL does not link, and its only indirect calls go to
    # functions the host hands it, which the guard would accept anyway.
    target_link_options(Slewline PRIVATE -nostdlib -Wl,--entry=_SlewlineDllEntry@12
        -Wl,--gc-sections -Wl,--no-seh -Wl,--dynamicbase -Wl,--nxcompat
        -Wl,--subsystem,windows:5.1 -Wl,--major-os-version,5 -Wl,--minor-os-version,1
        -Wl,--no-insert-timestamp
        $<$<NOT:$<CONFIG:Debug>>:-s>)
    if(SLEWLINE_RC_TOOL STREQUAL "llvm-rc")
        # The release build: msvcrt.dll's import library made from the plug-in's own list.
        find_program(SLEWLINE_DLLTOOL NAMES llvm-dlltool-19 REQUIRED)
        set(imports ${PROJECT_BINARY_DIR}/libmsvcrt-slewline.a)
        add_custom_command(OUTPUT ${imports}
            COMMAND ${SLEWLINE_DLLTOOL} -m i386 -d ${PROJECT_SOURCE_DIR}/plugin/msvcrt.def -l ${imports}
            DEPENDS ${PROJECT_SOURCE_DIR}/plugin/msvcrt.def
            COMMENT "Making the import library of msvcrt.dll from plugin/msvcrt.def"
            VERBATIM)
        add_custom_target(SlewlineImports DEPENDS ${imports})
        add_dependencies(Slewline SlewlineImports)
        set_property(TARGET Slewline APPEND PROPERTY LINK_DEPENDS ${imports})
        target_link_libraries(Slewline PRIVATE ${imports})
    else()
        target_link_libraries(Slewline PRIVATE msvcrt)
    endif()
    # The linker marks the resources writable and leaves the checksum empty: both mended in place.
    add_custom_command(TARGET Slewline POST_BUILD
        COMMAND ${DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/seal_pe.py $<TARGET_FILE:Slewline>
        VERBATIM)
else()
    set_target_properties(Slewline PROPERTIES SUFFIX ".so")
    # --as-needed, which Debian's gcc passes by itself and clang does not: the module needs only the
    # libraries it calls into, not the C++ runtime the compiler driver names.
    target_link_options(Slewline PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/plugin/plugin.map -Wl,-z,defs -Wl,--as-needed)
    set_property(TARGET Slewline APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/plugin/plugin.map)
    add_dependencies(Slewline SlewlineResources)
endif()

add_custom_command(TARGET Slewline POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:Slewline> -P ${PROJECT_SOURCE_DIR}/cmake/PrintSize.cmake
    VERBATIM)
