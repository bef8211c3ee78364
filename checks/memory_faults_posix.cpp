#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "checks/child_process.h"
#include "checks/memory_faults.h"
#include "checks/runs.h"
#include "simhost/guarded_memory.h"
#include "simhost/string_fill.h"

namespace checks {

namespace {

struct sigaction gPrevious[2];
// Where the line goes: the report's channel, known before any fault.
int gOut = STDOUT_FILENO;
constexpr int kSignals[2] = {SIGSEGV, SIGBUS};

void Write(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t wrote = write(gOut, text, left);
        if (wrote <= 0) return;
        text += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

// Only what is safe in a signal handler: a look into fixed tables, write, sigaction. Then the
// handler that was there before (the default, or a sanitizer's) is put back, and the access that
// faulted, made again on return, ends the process as it would have.
void OnFault(int signal, siginfo_t* info, void* /*context*/)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    simhost::LockedWords found = simhost::LockedAt(address);
    if (found.rule == nullptr) found = simhost::TrapAt(address);
    if (found.rule != nullptr) {
        // A line of the report may be half sent: this one begins on a line of its own.
        Write("\n");
        Write(kLineMark);
        Write("stopped ");
        Write(found.rule);
        Write("\t\t\t\t");
        Write(found.words);
        Write("\n");
    }
    for (std::size_t k = 0; k < 2; ++k) {
        if (kSignals[k] == signal) sigaction(signal, &gPrevious[k], nullptr);
    }
}

}  // namespace

void ReportMemoryFaults()
{
    gOut = ReportDescriptor();
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < 2; ++k) sigaction(kSignals[k], &action, &gPrevious[k]);
}

}  // namespace checks
