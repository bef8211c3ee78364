/*
 * Keeps a fixed table that gives, for a function name of the contract, the tags of its comment and
 * the moments at which the plug-in calls it. The moments are bits of Moment joined by "or", so one
 * mask test tells whether a moment belongs to a row. CallMoments gives the whole table and
 * MomentsOf one row found by name. The table is constant, so neither needs any set-up or order of
 * calls.
 */
#include "checks/call_moments.h"

#include <algorithm>

#include "checks/message_check.h"

namespace checks {

namespace {

// Both dialogs run an init inside Modal, so a function called there gets both bits: 4 | 32 = 36.
constexpr unsigned kInModalInit = kInAbout | kInErrorDialog;

// In the order of SLEWLINE_SUITE_FUNCTIONS.
constexpr FunctionMoments kMoments[] = {
    {Function("AcquireSuite"), {"[every message]", "[Shutdown]"}, kInEveryMessage},
    {Function("ReleaseSuite"), {"[every message]", "[Shutdown]"}, kInEveryMessage},
    {Function("IsEqual"), {"[any message]", ""}, kInEveryMessage},
    {Function("AllocateBlock"), {"[Startup]", ""}, kInStartup},
    {Function("FreeBlock"), {"[Shutdown]", ""}, kInShutdown},
    {Function("DisposeHandle"), {"[AI Go]", ""}, kInGo},
    {Function("GetArtType"), {"[AI Go]", ""}, kInGo},
    {Function("SetArtUserAttr"), {"[AI Go]", ""}, kInGo},
    {Function("GetArtFirstChild"), {"[AI Go]", ""}, kInGo},
    {Function("GetTextPath"), {"[AI Go]", ""}, kInGo},
    {Function("GetTextMatrix"), {"[AI Go]", ""}, kInGo},
    {Function("SetTextMatrix"), {"[AI Go]", ""}, kInGo},
    {Function("RealToString"), {"[Error dialog]", ""}, kInErrorDialog},
    {Function("StringToReal"), {"[Error dialog]", ""}, kInErrorDialog},
    {Function("GetSelectedArt"), {"[AI Go]", ""}, kInGo},
    {Function("AddMenuItem"), {"[Startup]", ""}, kInStartup},
    {Function("UpdateMenuItemAutomatically"), {"[Startup]", ""}, kInStartup},
    {Function("AddMenuGroupAsSubMenu"), {"[Startup]", ""}, kInStartup},
    {Function("GetIndexString"), {"[Startup]", "[Error dialog]"}, kInStartup | kInErrorDialog},
    {Function("ErrorAlert"), {"[every message]", ""}, kInEveryMessage},
    {Function("Modal"), {"[About]", "[Error dialog]"}, kInAbout | kInErrorDialog},
    {Function("GetUserData"), {"[inside Modal] in the Error dialog's init", ""}, kInErrorDialog},
    {Function("GetItem"), {"[inside Modal] in init", ""}, kInModalInit},
    {Function("SetNotifyProc"), {"[inside Modal] in init", ""}, kInModalInit},
    {Function("DefaultNotify"), {"[inside Modal] in the OK item's notify procedure", ""}, kInModalInit},
    // An About box item of the module's own, beyond the contract's OK item, is the module's to fill
    // in its init: the recorder's line of where its log goes is one (docs/recording.md).
    {Function("SetText"), {"[inside Modal] in the Error dialog's init", ""}, kInErrorDialog | kInAbout},
};
// Only the counts are compared: a missing or extra row stops the build, but a wrong name or a
// changed order does not.
static_assert(std::size(kMoments) == std::size(kFunctionNames), "a row for every function of the contract");

}  // namespace

std::span<const FunctionMoments> CallMoments() { return kMoments; }

// The pointer leads into the static table, so it stays valid and must not be freed.
const FunctionMoments* MomentsOf(std::string_view function)
{
    // A linear search by exact, case-sensitive name; the first match wins.
    const auto* row = std::find_if(std::begin(kMoments), std::end(kMoments),
                                   [function](const FunctionMoments& each) { return each.function == function; });
    return row != std::end(kMoments) ? row : nullptr;
}

}  // namespace checks
