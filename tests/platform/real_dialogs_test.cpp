// The About and Error dialogs as real windows, built by the system's dialog manager from the
// DLL's own templates: every control checked against its template, a picture saved, OK pressed.
#include "slewline/resources.h"
#include "tests/support/plugin_host.h"

#if defined(_WIN32)
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "simhost/dialogs_win32.h"
#endif

namespace slewline_test {
namespace {

#if defined(_WIN32)

class RealDialogsTest : public PluginHostTest {
protected:
    // Without a display there is no real window to test: the test command, which always gives one,
    // sets SLEWLINE_REAL_DIALOGS=required and fails then; any other run skips and says why.
    void SetUp() override
    {
        if (simhost::RealDialogsAvailable()) return;
        const char* required = std::getenv("SLEWLINE_REAL_DIALOGS");
        if (required != nullptr && std::string_view(required) == "required") {
            FAIL() << "no display (DISPLAY is unset): the real dialogs cannot be shown, and "
                      "SLEWLINE_REAL_DIALOGS=required";
        }
        GTEST_SKIP() << "no display (DISPLAY is unset): the real dialogs need one; scripts/test-win32 gives them one";
    }

    // The system's dialog manager in place of the simulated one; done after start-up, which shows
    // no dialog.
    void UsePlatformDialogs()
    {
        host.UseDialogs(simhost::MakeRealDialogs(host.module(), std::filesystem::path(SLEWLINE_SCREENSHOTS), true));
    }

    static void ExpectShownAsTheTemplateSays(const simhost::ShownDialog& dialog)
    {
        EXPECT_TRUE(dialog.closedByOk) << "OK closed the dialog";
        EXPECT_EQ(dialog.result, 1);
        EXPECT_TRUE(dialog.real);
        EXPECT_GT(dialog.checked, 4 * static_cast<int>(dialog.layout.items.size()));
        EXPECT_EQ(dialog.checks, std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::exists(dialog.screenshot)) << dialog.screenshot;
        std::cout << "Saved " << dialog.screenshot << "\n";
    }
};

TEST_F(RealDialogsTest, TheAboutBoxIsARealWindowFromTheTemplate)
{
    StartAndClearLog();
    UsePlatformDialogs();
    EXPECT_EQ(host.About(), 0);
    ASSERT_EQ(host.dialogs().Shown().size(), 1u);
    const simhost::ShownDialog& about = host.dialogs().Shown().back();
    ExpectShownAsTheTemplateSays(about);
    ASSERT_EQ(about.items.size(), 4u);
    EXPECT_EQ(about.items[0].text, "OK");
    EXPECT_TRUE(about.items[0].hasNotifyProc);
    EXPECT_EQ(about.items[1].text, "Slewline, v 10.0");
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
}

TEST_F(RealDialogsTest, TheErrorDialogShowsTheMessageAndTheCodeInItsControls)
{
    host.document().Add({.id = "t", .textPath = simhost::TextPathSpec{}});
    host.ReplaceList(kErrorMessageList, {"", "-108", "The selection could not be read."});
    StartAndClearLog();
    UsePlatformDialogs();
    host.faults().FailNth("GetSelectedArt", 1, -108);
    EXPECT_EQ(host.Choose("Slewline 45"), -108);
    ASSERT_EQ(host.dialogs().Shown().size(), 1u);
    const simhost::ShownDialog& error = host.dialogs().Shown().back();
    ExpectShownAsTheTemplateSays(error);
    ASSERT_EQ(error.items.size(), 4u);
    EXPECT_EQ(error.items[1].text, "The selection could not be read.");
    EXPECT_EQ(error.items[2].text, "-108");
    EXPECT_EQ(host.ledger().SuitesHeld(), 0);
}

#else

TEST(RealDialogs, RunInTheWin32HostOnly)
{
    GTEST_SKIP() << "real dialogs need the system's dialog manager: they run in the Win32 tests under Wine";
}

#endif

}  // namespace
}  // namespace slewline_test
