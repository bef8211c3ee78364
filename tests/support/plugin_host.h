// The fixture of the behaviour tests: a simulated host with the compiled plug-in loaded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simhost/host.h"

namespace slewline_test {

// The module under test: $SLEWLINE_PLUGIN when set, else the one this build made.
std::filesystem::path PluginModulePath();

// The contract's suites in the order the plug-in acquires them, as "name version".
const std::vector<std::string>& SuiteTableLines();
// Row (from 1) of a suite in that order.
int SuiteRow(const std::string& name);

// The angle labels as the module's label list holds them, indexes 1 on, in menu order: the tests'
// one source of how many angle items there are and what they are called.
const std::vector<std::string>& ModuleAngleLabels();

// The details of every call of one operation, in order.
std::vector<std::string> Details(const simhost::CallLog& log, const std::string& operation);

// Every operation of the log but the string comparisons, in order.
std::vector<std::string> OperationsBesidesIsEqual(const simhost::CallLog& log);

class PluginHostTest : public ::testing::Test {
protected:
    simhost::Host host{PluginModulePath()};

    // Starts the plug-in and forgets the calls start-up made.
    void StartAndClearLog()
    {
        ASSERT_EQ(host.Startup(), 0);
        host.log().Clear();
        host.dialogs().ClearShown();
    }
};

}  // namespace slewline_test
