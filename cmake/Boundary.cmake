# The boundary between the plug-in and its hosts, as include folders.
#
# abi/ holds the contract, the one thing both sides include ("slewline/messages.h",
# "slewline/suites.h", "slewline/resources.h"). The plug-in's sources see the project's folders and
# the contract. A host's sources see the contract and the hosts' own folders (simhost, checks, tools,
# tests), linked into one include
# folder of the build, and nothing of the plug-in: a host that includes "state/globals.h" or
# "commands/rotate_text.h" does not build.
add_library(SlewlineAbi INTERFACE)
target_include_directories(SlewlineAbi INTERFACE ${PROJECT_SOURCE_DIR}/abi)

set(SLEWLINE_HOST_INCLUDE ${PROJECT_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${SLEWLINE_HOST_INCLUDE})
foreach(folder simhost checks record replay tools tests)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${SLEWLINE_HOST_INCLUDE}/${folder} SYMBOLIC)
endforeach()
add_library(SlewlineHostView INTERFACE)
target_include_directories(SlewlineHostView INTERFACE ${SLEWLINE_HOST_INCLUDE})
target_link_libraries(SlewlineHostView INTERFACE SlewlineAbi)
