// The simulated dialog manager's own contract, where the plug-in cannot show it.
#include <gtest/gtest.h>

#include "simhost/dialogs.h"
#include "simhost/host_codes.h"
#include "slewline/resources.h"

namespace {

// The init callback is a plain function and cannot capture, so it counts in a global.
int gInitCalls = 0;

HostError HOSTCALL CountingInit(DialogRef /*unused*/)
{
    ++gInitCalls;
    return 0;
}

TEST(SimulatedDialogs, AMissingOrBrokenTemplateFailsTheRunWithoutCallingInit)
{
    simhost::SimulatedDialogs dialogs;
    const simhost::TemplateSource missing = [](int32_t) { return std::optional<std::vector<uint8_t>>{}; };
    // Three bytes are too few for a dialog template: the resource is found but cannot be parsed,
    // which must give a different code from a missing one.
    const simhost::TemplateSource broken = [](int32_t) { return std::optional<std::vector<uint8_t>>{{1, 2, 3}}; };
    EXPECT_EQ(dialogs.Modal(missing, "Error Dialog", kErrorDialogId, CountingInit, nullptr), simhost::kNoSuchResource);
    EXPECT_EQ(dialogs.Modal(broken, "Error Dialog", kErrorDialogId, CountingInit, nullptr), simhost::kBadTemplate);
    // Covers both runs, as the counter is never reset.
    EXPECT_EQ(gInitCalls, 0);
    EXPECT_TRUE(dialogs.Shown().empty());
}

}  // namespace
