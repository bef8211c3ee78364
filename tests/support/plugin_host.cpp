/*
 * Picks the plug-in binary the tests load and supplies reference values and log views for their
 * assertions. The suite lines are expanded from the shared suite macro, while the angle labels are
 * read out of the loaded module itself. Both lists are built on first use and kept until the
 * program ends, so the returned references stay valid. The log helpers return copies in call
 * order.
 */
#include "tests/support/plugin_host.h"

#include <cstdlib>
#include <iostream>

#include "slewline/resources.h"
#include "slewline/suites.h"

namespace slewline_test {

std::filesystem::path PluginModulePath()
{
    // A variable set to nothing counts as unset and falls through to the build's path.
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
#define SUITE_LINE(row, name, version) std::string(name) + " " + std::to_string(version),
    static const std::vector<std::string> lines = {SLEWLINE_SUITES(SUITE_LINE)};
#undef SUITE_LINE
    return lines;
}

int SuiteRow(const std::string& name)
{
    const std::vector<std::string>& lines = SuiteTableLines();
    for (std::size_t row = 0; row < lines.size(); ++row) {
        // Cuts at the last space, so a name holding spaces still compares whole: "A B 3" gives "A
        // B".
        if (lines[row].substr(0, lines[row].rfind(' ')) == name) return static_cast<int>(row) + 1;
    }
    ADD_FAILURE() << "no suite " << name;
    // Rows start at 1, so 0 matches no suite; ADD_FAILURE does not stop the test, and the caller
    // goes on with this value.
    return 0;
}

const std::vector<std::string>& ModuleAngleLabels()
{
    static const std::vector<std::string> labels = [] {
        // A host apart from the fixture's, destroyed when the lambda returns, after the labels are
        // copied out. The first index without a label ends the list.
        simhost::Host reader{PluginModulePath()};
        std::vector<std::string> out;
        for (int32_t index = 1; std::optional<std::string> label = reader.IndexString(kAngleLabelList, index); ++index)
            out.push_back(*label);
        return out;
    }();
    return labels;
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
