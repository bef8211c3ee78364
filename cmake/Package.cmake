# The release package, for the Win32 build: `cmake --build --preset win32 --target package` writes
# Slewline-<version>-win32.zip beside Slewline.aip, with the licence, the installation notes (both
# with Windows line ends) and their checksums, the same bytes for the same commit.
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
add_custom_target(package ALL DEPENDS ${SLEWLINE_PACKAGE})
