// The message table: which handler each (caller, selector) reaches and whether suites are held.
#include <algorithm>
#include <cctype>

#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

struct Route {
    const char* caller;
    const char* selector;
    bool holdsSuites;
    const char* handlerCall;  // a host call only that handler makes, or null for none
};

const Route kRoutes[] = {
    {"SP Access", "Unload", false, nullptr},
    {"SP Access", "Reload", false, nullptr},
    {"SP Access", "Startup", false, nullptr},
    {"SP Interface", "Startup", true, "AllocateBlock"},
    {"SP Interface", "About", true, "Modal"},
    {"SP Interface", "Shutdown", true, "FreeBlock"},
    {"SP Interface", "Unload", true, nullptr},
    {"AI Menu", "AI Update", true, nullptr},
    {"AI Menu", "AI Whatever", true, nullptr},
    {"AI Tool", "AI Go", true, nullptr},
    {"Someone Else", "Startup", true, nullptr},
};

std::ostream& operator<<(std::ostream& out, const Route& route)
{
    return out << route.caller << "/" << route.selector;
}

class DispatchTest : public PluginHostTest, public ::testing::WithParamInterface<Route> {};

TEST_P(DispatchTest, ReachesItsHandlerAndHoldsSuitesAsTheTableSays)
{
    const Route& route = GetParam();
    const bool startup = route.holdsSuites && std::string(route.selector) == "Startup";
    if (!startup) StartAndClearLog();
    void* globalsBefore = host.GlobalsWord();

    EXPECT_EQ(host.Send(route.caller, route.selector), 0);

    std::vector<std::string> operations = OperationsBesidesIsEqual(host.log());
    if (route.holdsSuites) {
        // Shutdown acquires its blocks suite once more on its own.
        std::vector<std::string> acquired = Details(host.log(), "AcquireSuite");
        acquired.resize(std::min<std::size_t>(acquired.size(), 13));
        EXPECT_EQ(acquired, SuiteTableLines());
        EXPECT_EQ(Details(host.log(), "ReleaseSuite").size(), host.log().Count("AcquireSuite"));
    } else {
        EXPECT_TRUE(operations.empty()) << "an SP Access message only compares strings";
        void* block = host.ledger().Blocks().begin()->first;
        EXPECT_EQ(host.GlobalsWord(), std::string(route.selector) == "Unload" ? block : globalsBefore);
    }
    if (route.handlerCall != nullptr) {
        EXPECT_EQ(host.log().Count(route.handlerCall), 1u) << route.handlerCall;
    } else {
        for (const char* call : {"AllocateBlock", "Modal", "FreeBlock", "GetSelectedArt", "AddMenuItem"}) {
            EXPECT_EQ(host.log().Count(call), 0u) << call;
        }
    }
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
    EXPECT_TRUE(host.ledger().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Routes, DispatchTest, ::testing::ValuesIn(kRoutes), [](const auto& info) {
    std::string name = std::string(info.param.caller) + "_" + info.param.selector;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

}  // namespace
}  // namespace slewline_test
