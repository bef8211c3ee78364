# The release package, for the Win32 build: `cmake --build --preset win32 --target package` writes
# Slewline-<version>-win32.zip beside Slewline.aip, with the licence, the installation notes (both
# with Windows line ends) and their checksums, the same bytes for the same commit; and beside the
# package, Slewline-<version>-win32-buildinfo.txt, the record of what built it.
# scripts/sign-release makes the signed package from the same files.
set(SLEWLINE_PACKAGE ${PROJECT_BINARY_DIR}/Slewline-${PROJECT_VERSION}-win32.zip)
set(SLEWLINE_PACKAGE_TEXTS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/INSTALL.txt)
add_custom_command(
    OUTPUT ${SLEWLINE_PACKAGE}
    COMMAND ${DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/make_package.py ${SLEWLINE_PACKAGE}
            ${PROJECT_SOURCE_DIR} $<TARGET_FILE:Slewline> --text ${SLEWLINE_PACKAGE_TEXTS}
    DEPENDS Slewline ${SLEWLINE_PACKAGE_TEXTS} ${PROJECT_SOURCE_DIR}/cmake/make_package.py
    COMMENT "Packing ${SLEWLINE_PACKAGE}"
    VERBATIM)

# Beside the package, the record of what built it: the Debian release and the package of each tool.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld.lld OUTPUT_VARIABLE slewline_linker
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(SLEWLINE_BUILD_RECORD ${PROJECT_BINARY_DIR}/Slewline-${PROJECT_VERSION}-win32-buildinfo.txt)
add_custom_command(
    OUTPUT ${SLEWLINE_BUILD_RECORD}
    COMMAND ${DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/build_record.py ${SLEWLINE_BUILD_RECORD}
            $<TARGET_FILE:Slewline> ${SLEWLINE_PACKAGE}
            compiler=${CMAKE_CXX_COMPILER} linker=${slewline_linker} "resource compiler=${SLEWLINE_LLVM_RC}"
            "import library=${SLEWLINE_DLLTOOL}" "Windows headers=${CMAKE_FIND_ROOT_PATH}/include/winresrc.h"
            "C headers=${CMAKE_FIND_ROOT_PATH}/include/stdio.h" cmake=${CMAKE_COMMAND} ninja=${CMAKE_MAKE_PROGRAM}
    DEPENDS Slewline ${SLEWLINE_PACKAGE} ${PROJECT_SOURCE_DIR}/cmake/build_record.py
    COMMENT "Recording what built ${SLEWLINE_PACKAGE}"
    VERBATIM)
# The session recorder in a package of its own, clearly named, so that no one installs it with the
# plug-in by mistake: Slewline-record.aip, the licence and its own installation notes.
set(SLEWLINE_RECORD_PACKAGE ${PROJECT_BINARY_DIR}/Slewline-record-${PROJECT_VERSION}-win32.zip)
set(SLEWLINE_RECORD_TEXTS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/record/INSTALL.txt)
add_custom_command(
    OUTPUT ${SLEWLINE_RECORD_PACKAGE}
    COMMAND ${DEBIAN_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/make_package.py ${SLEWLINE_RECORD_PACKAGE}
            ${PROJECT_SOURCE_DIR} $<TARGET_FILE:SlewlineRecord> --text ${SLEWLINE_RECORD_TEXTS}
    DEPENDS SlewlineRecord ${SLEWLINE_RECORD_TEXTS} ${PROJECT_SOURCE_DIR}/cmake/make_package.py
    COMMENT "Packing ${SLEWLINE_RECORD_PACKAGE}"
    VERBATIM)
add_custom_target(package ALL DEPENDS ${SLEWLINE_PACKAGE} ${SLEWLINE_BUILD_RECORD} ${SLEWLINE_RECORD_PACKAGE})
