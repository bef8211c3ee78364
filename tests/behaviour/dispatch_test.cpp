// The message table: which handler each (caller, selector) reaches and whether suites are held.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/plugin_host.h"

namespace slewline_test {
namespace {

struct Route {
    const char* caller;
    const char* selector;
    const char* handlerCall;  // a host call only that handler makes, or null for none
    std::size_t comparisons;  // the string comparisons that recognise the pair, or find no route
    bool holdsSuites;
    bool routed;  // a route of the plug-in names the selector: the host saw it compared with itself
};

const Route kRoutes[] = {
    {"SP Access", "Unload", nullptr, 2, false, true},     {"SP Access", "Reload", nullptr, 3, false, true},
    {"SP Access", "Startup", nullptr, 3, false, false},   {"SP Interface", "Startup", "AllocateBlock", 3, true, true},
    {"SP Interface", "About", "Modal", 4, true, true},    {"SP Interface", "Shutdown", "FreeBlock", 5, true, true},
    {"SP Interface", "Unload", nullptr, 5, true, false},  {"AI Menu", "AI Update", nullptr, 5, true, true},
    {"AI Menu", "AI Whatever", nullptr, 5, true, false},  {"AI Tool", "AI Go", nullptr, 3, true, false},
    {"Someone Else", "Startup", nullptr, 3, true, false}, {"AI Menu", "AI Go", nullptr, 4, true, true},
};

std::ostream& operator<<(std::ostream& out, const Route& route) { return out << route.caller << "/" << route.selector; }

// Whether kRoutes has a routed row for the message.
bool Routed(const std::string& caller, const std::string& selector)
{
    return std::any_of(std::begin(kRoutes), std::end(kRoutes), [&](const Route& route) {
        return route.routed && route.caller == caller && route.selector == selector;
    });
}

// Every message of the contract has its row, routed.
TEST(Routes, NameEveryMessageOfTheContract)
{
#define ROUTED(caller, selector) \
    EXPECT_TRUE(Routed(caller, selector)) << "kRoutes has no routed row for " caller "/" selector;
    SLEWLINE_MESSAGES(ROUTED)
#undef ROUTED
}

class DispatchTest : public PluginHostTest, public ::testing::WithParamInterface<Route> {};

TEST_P(DispatchTest, ReachesItsHandlerAndHoldsSuitesAsTheTableSays)
{
    const Route& route = GetParam();
    const bool startup = route.holdsSuites && std::string(route.selector) == "Startup";
    if (!startup) StartAndClearLog();
    void* globalsBefore = host.GlobalsWord();

    EXPECT_EQ(host.Send(route.caller, route.selector), 0);
    EXPECT_EQ(host.log().Count("IsEqual"), route.comparisons);
    const std::vector<std::string> compared = Details(host.log(), "IsEqual");
    const std::string itself = std::string(route.selector) + " == " + route.selector;
    EXPECT_EQ(std::count(compared.begin(), compared.end(), itself), route.routed ? 1 : 0) << itself;
    // IsEqual takes the host's string first, the caller or the selector; the plug-in's name second.
    for (const std::string& line : compared) {
        const std::string first = line.substr(0, line.find(" == "));
        EXPECT_TRUE(first == route.caller || first == route.selector) << line;
    }

    std::vector<std::string> operations = OperationsBesidesIsEqual(host.log());
    if (route.holdsSuites) {
        // One comparison, the caller with "SP Access", before the suites are acquired; the rest after.
        std::vector<std::string> sequence;
        for (const simhost::Call& call : host.log().Calls()) sequence.push_back(call.operation);
        const std::size_t suites = SuiteTableLines().size();
        ASSERT_GT(sequence.size(), suites);
        EXPECT_EQ(sequence[0], "IsEqual");
        EXPECT_EQ(std::count(sequence.begin() + 1, sequence.begin() + 1 + static_cast<std::ptrdiff_t>(suites),
                             std::string("AcquireSuite")),
                  static_cast<std::ptrdiff_t>(suites));
        // Shutdown acquires its blocks suite once more on its own.
        std::vector<std::string> acquired = Details(host.log(), "AcquireSuite");
        acquired.resize(std::min(acquired.size(), SuiteTableLines().size()));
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

// A host of its own, so that the plug-in sees null strings only through IsEqual: it calls a null
// caller "SP Access" when nullIsAccess, and fails every acquisition.
struct NullStringHost {
    static inline bool nullIsAccess = false;
    static inline std::vector<std::string> compared;
    static int32_t HOSTCALL IsEqual(const char* a, const char* b)
    {
        compared.push_back(std::string(a == nullptr ? "(null)" : a) + " == " + b);
        if (a == nullptr) return nullIsAccess && std::string(b) == "SP Access" ? 1 : 0;
        return std::string(a) == b ? 1 : 0;
    }
    static HostError HOSTCALL AcquireSuite(const char* /*name*/, int32_t /*version*/, const void** /*suite*/)
    {
        return -108;
    }
    static HostError HOSTCALL ReleaseSuite(const char* /*name*/, int32_t /*version*/) { return 0; }
};

class NullStringTest : public PluginHostTest {};

TEST_F(NullStringTest, ANullCallerOrSelectorIsHandedToIsEqualAsItCame)
{
    BasicSuite basic{NullStringHost::AcquireSuite, NullStringHost::ReleaseSuite, NullStringHost::IsEqual};
    HostMessage message{0, nullptr, nullptr, &basic};
    struct Case {
        bool nullIsAccess;
        HostError result;
        std::vector<std::string> compared;
    };
    const Case cases[] = {
        // Unequal to "SP Access": the suites are tried, and their failure is the result.
        {false, -108, {"(null) == SP Access"}},
        // Equal to it: the null selector is compared with each of its selectors, none is equal.
        {true, 0, {"(null) == SP Access", "(null) == Unload", "(null) == Reload"}},
    };
    for (const Case& c : cases) {
        NullStringHost::nullIsAccess = c.nullIsAccess;
        NullStringHost::compared.clear();
        EXPECT_EQ(host.module().Entry()(nullptr, nullptr, &message), c.result);
        EXPECT_EQ(NullStringHost::compared, c.compared);
    }
}

}  // namespace
}  // namespace slewline_test
