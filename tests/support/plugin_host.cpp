#include "tests/support/plugin_host.h"

#include <cstdlib>
#include <iostream>

namespace slewline_test {

std::filesystem::path PluginModulePath()
{
    if (const char* path = std::getenv("SLEWLINE_PLUGIN"); path != nullptr && *path != '\0') {
        // Said once per program, so that a variable left in the environment is seen in the output.
        static const bool said = [path] {
            std::cerr << "SLEWLINE_PLUGIN is set: testing " << path << ", not the module this build made\n";
            return true;
        }();
        (void)said;
        return path;
    }
    std::string path = SLEWLINE_PLUGIN_PATH;
#if defined(_WIN32)
    // The build's path is a Unix one; under Wine the Unix root is drive Z:.
    if (path.starts_with('/')) path = "Z:" + path;
#endif
    return path;
}

const std::vector<std::string>& SuiteTableLines()
{
    static const std::vector<std::string> lines = {
        "SP Blocks Suite 2",    "SP Access Suite 3",    "AI MdMemory Suite 1", "AI Art Suite 9",
        "AI Real Math Suite 1", "AI Text Path Suite 4", "AI User Suite 5",     "AI Matching Art Suite 4",
        "AI Menu Suite 7",      "ADM Basic Suite 2",    "ADM Dialog Suite 3",  "ADM Item Suite 4",
        "ADM Icon Suite 1",
    };
    return lines;
}

std::vector<std::string> Details(const simhost::CallLog& log, const std::string& operation)
{
    std::vector<std::string> out;
    for (const simhost::Call& call : log.Of(operation)) out.push_back(call.detail);
    return out;
}

std::vector<std::string> OperationsBesidesIsEqual(const simhost::CallLog& log)
{
    std::vector<std::string> out;
    for (const simhost::Call& call : log.Calls()) {
        if (call.operation != "IsEqual") out.push_back(call.operation);
    }
    return out;
}

}  // namespace slewline_test
