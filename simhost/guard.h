// Every function the host hands to the plug-in runs inside a guard: the plug-in is C-style code that
// cannot unwind, so an exception escaping a suite function or a dialog callback would tear through
// its frames. The guard catches everything, records what happened for the host's report, and
// answers the plug-in with a failure it understands.
#pragma once

#include "simhost/host_codes.h"
#include "slewline/messages.h"

namespace simhost {

// Keeps what escaped a suite function (the exception being handled), for the host's report; never
// throws.
void NoteEscapedException() noexcept;

// Whether the caller is the thread the host runs on. A call from any other is counted (touching
// nothing else of the host's, so that it cannot race with it) and answered with the failure.
bool OnHostThread() noexcept;

template <auto Function>
struct Guarded;

template <class Result, class... Arguments, Result(HOSTCALL* Function)(Arguments...)>
struct Guarded<Function> {
    // Answers failure when Function throws.
    template <Result failure>
    static Result HOSTCALL Call(Arguments... arguments) noexcept
    {
        if (!OnHostThread()) return failure;
        try {
            return Function(arguments...);
        } catch (...) {
            NoteEscapedException();
            return failure;
        }
    }
};

template <class... Arguments, void(HOSTCALL* Function)(Arguments...)>
struct Guarded<Function> {
    static void HOSTCALL Call(Arguments... arguments) noexcept
    {
        if (!OnHostThread()) return;
        try {
            Function(arguments...);
        } catch (...) {
            NoteEscapedException();
        }
    }
};

// The guarded form of a suite function that answers with a code: kHostFailure when it throws.
template <auto Function>
inline constexpr auto Guard = &Guarded<Function>::template Call<kHostFailure>;

// The guarded form of a suite function that answers with a value: failure when it throws.
template <auto Function, auto failure>
inline constexpr auto GuardValue = &Guarded<Function>::template Call<failure>;

}  // namespace simhost
