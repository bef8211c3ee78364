// When the contract has the plug-in call each of its functions: the tags that begin the function's
// comment in suites.h, as they stand there, and the moments they name. A call at another moment is a
// finding (message_rules.cpp); tests/behaviour/call_moments_test.cpp reads the tags back from the
// header, so that a changed tag fails by the function's name.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace checks {

enum Moment : unsigned {
    kInEveryMessage = 1U << 0,  // [every message], [any message]
    kInStartup = 1U << 1,
    kInAbout = 1U << 2,  // the message, and its About box's init and notify procedure
    kInShutdown = 1U << 3,
    kInGo = 1U << 4,           // "AI Go" for an angle item
    kInErrorDialog = 1U << 5,  // the Error dialog of a failing message, its lookup and its procedures
};

struct FunctionMoments {
    std::string_view function;
    std::array<std::string_view, 2> tags;  // a tag and the words after it that say where, or ""
    unsigned moments = 0;
};

std::span<const FunctionMoments> CallMoments();
// The row of a function of the contract, or null.
const FunctionMoments* MomentsOf(std::string_view function);

}  // namespace checks
