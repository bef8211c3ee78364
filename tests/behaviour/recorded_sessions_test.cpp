// The sessions recorded under Wine through the recording proxy (tests/record/sessions/), replayed
// against the module under test: it makes every call the log has, with the same arguments, in the
// same order, and returns what the log has from every message. Every session kept there is replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "replay/replay_host.h"
#include "simhost/module.h"
#include "tests/support/plugin_host.h"

namespace {

// The kept sessions' names, in name order; none when the folder cannot be read, which GoogleTest
// reports as a suite with no case.
std::vector<std::string> KeptSessions()
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(SLEWLINE_RECORDED_SESSIONS, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".jsonl") names.push_back(entry->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class RecordedSessions : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedSessions, ReplayWithNoDifference)
{
    const replay::SessionLog log =
        replay::ReadSessionLog(std::filesystem::path(SLEWLINE_RECORDED_SESSIONS) / (GetParam() + ".jsonl"));
    simhost::PluginModule module(slewline_test::PluginModulePath());
    module.Load();
    const replay::ReplayResult result = replay::Replay(log, module.Entry(), [&module] {
        module.Unload();
        module.Load();
        return module.Entry();
    });
    EXPECT_EQ(result.difference, "")
        << "the plug-in's calls differ from the kept session: if they changed on purpose, renew the kept sessions "
           "with scripts/record-sessions";
    EXPECT_EQ(result.logEnded, "");
    EXPECT_EQ(result.logFault, "");
    std::size_t messages = 0;
    std::size_t calls = 0;
    for (const replay::Event& event : log.events) {
        messages += event.at == "message" ? 1 : 0;
        calls += event.at == "call" ? 1 : 0;
    }
    EXPECT_EQ(result.messages, messages);
    EXPECT_EQ(result.calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Kept, RecordedSessions, ::testing::ValuesIn(KeptSessions()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
