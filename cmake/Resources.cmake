# Compiles resources/Slewline.rc. The Windows build links the result into the DLL; the native build
# writes it as Slewline.res beside the module, where hosts on Linux read it.
find_program(SLEWLINE_WINDRES NAMES i686-w64-mingw32-windres REQUIRED)

set(SLEWLINE_RC ${PROJECT_SOURCE_DIR}/resources/Slewline.rc)
set(SLEWLINE_RC_DEPENDS ${SLEWLINE_RC} ${PROJECT_SOURCE_DIR}/resources/about.bmp)
set(SLEWLINE_RES ${PROJECT_BINARY_DIR}/Slewline.res)

add_custom_command(
    OUTPUT ${SLEWLINE_RES}
    COMMAND ${SLEWLINE_WINDRES} --target=pe-i386 -O res -I ${PROJECT_SOURCE_DIR}/resources
            -i ${SLEWLINE_RC} -o ${SLEWLINE_RES}
    DEPENDS ${SLEWLINE_RC_DEPENDS}
    COMMENT "Compiling Slewline.rc into Slewline.res"
    VERBATIM)
add_custom_target(SlewlineResources ALL DEPENDS ${SLEWLINE_RES})
