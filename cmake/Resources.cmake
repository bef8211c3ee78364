# Compiles resources/Slewline.rc. The Windows build links the result into the DLL; the native build
# writes it as Slewline.res beside the module, where hosts on Linux read it.
# The clang toolchain compiles it with LLVM's resource compiler instead (SLEWLINE_RC_TOOL), and
# also with windres, so that a test can compare the two.
find_program(SLEWLINE_WINDRES NAMES i686-w64-mingw32-windres REQUIRED)

set(SLEWLINE_RC ${PROJECT_SOURCE_DIR}/resources/Slewline.rc)
# The script takes its ids and the angle labels from the contract.
set(SLEWLINE_RC_DEPENDS ${SLEWLINE_RC} ${PROJECT_SOURCE_DIR}/resources/about.bmp ${PROJECT_SOURCE_DIR}/resources/pipl.rc
    ${PROJECT_SOURCE_DIR}/abi/slewline/resources.h)
set(SLEWLINE_RC_INCLUDES ${PROJECT_SOURCE_DIR}/resources ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR})
set(SLEWLINE_RES ${PROJECT_BINARY_DIR}/Slewline.res)

if(SLEWLINE_RC_TOOL STREQUAL "llvm-rc")
    find_program(SLEWLINE_LLVM_RC NAMES llvm-rc-19 REQUIRED)
    set(SLEWLINE_WINDRES_RES ${PROJECT_BINARY_DIR}/Slewline-windres.res)
    # llvm-rc takes options with a slash, so an absolute input path such as /check/... or /home/...
    # would be read as /C or /H; "--" ends the options. Option values (after /I and /FO) are safe.
    add_custom_command(
        OUTPUT ${SLEWLINE_RES}
        COMMAND ${SLEWLINE_LLVM_RC} /C 1252 /I ${PROJECT_SOURCE_DIR}/resources /I ${PROJECT_SOURCE_DIR}/abi /I ${PROJECT_SOURCE_DIR}
                /I ${CMAKE_FIND_ROOT_PATH}/include
                /FO ${SLEWLINE_RES} -- ${SLEWLINE_RC}
        DEPENDS ${SLEWLINE_RC_DEPENDS}
        COMMENT "Compiling Slewline.rc into Slewline.res with llvm-rc"
        VERBATIM)
    set(windres_out ${SLEWLINE_WINDRES_RES})
else()
    set(windres_out ${SLEWLINE_RES})
endif()
add_custom_command(
    OUTPUT ${windres_out}
    COMMAND ${SLEWLINE_WINDRES} --target=pe-i386 -O res -I ${PROJECT_SOURCE_DIR}/resources -I ${PROJECT_SOURCE_DIR}/abi -I ${PROJECT_SOURCE_DIR}
            -i ${SLEWLINE_RC} -o ${windres_out}
    DEPENDS ${SLEWLINE_RC_DEPENDS}
    COMMENT "Compiling Slewline.rc into ${windres_out} with windres"
    VERBATIM)
add_custom_target(SlewlineResources ALL DEPENDS ${SLEWLINE_RES} ${windres_out})
