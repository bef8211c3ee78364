# The header-only libraries of the hosts: the JSON library (documents, reports, session logs) and
# CLI11 (slewline-host's command line), found once for every folder that uses them.
if(CMAKE_CROSSCOMPILING)
    # The JSON library is headers only; the cross build takes Debian's copy without the rest of
    # the native include folder.
    # So are CLI11's.
    set(json_headers ${PROJECT_BINARY_DIR}/json-include)
    file(MAKE_DIRECTORY ${json_headers})
    file(CREATE_LINK /usr/include/nlohmann ${json_headers}/nlohmann SYMBOLIC)
    file(CREATE_LINK /usr/include/CLI ${json_headers}/CLI SYMBOLIC)
    add_library(slewline_json INTERFACE)
    target_include_directories(slewline_json SYSTEM INTERFACE ${json_headers})
    add_library(slewline_cli11 ALIAS slewline_json)
else()
    find_package(nlohmann_json 3 REQUIRED GLOBAL)
    add_library(slewline_json ALIAS nlohmann_json::nlohmann_json)
    find_package(CLI11 2 REQUIRED GLOBAL)
    add_library(slewline_cli11 ALIAS CLI11::CLI11)
endif()
