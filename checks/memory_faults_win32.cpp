#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "checks/child_process.h"
#include "checks/memory_faults.h"
#include "checks/runs.h"
#include "simhost/guarded_memory.h"
#include "simhost/string_fill.h"

namespace checks {

namespace {

std::atomic<bool> gReported{false};
// Where the line goes: the report's channel, known before any fault.
HANDLE gOut = nullptr;

void Write(HANDLE out, const char* text)
{
    DWORD wrote = 0;
    WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &wrote, nullptr);
}

// Sees every access violation first; one in memory the host made unreadable is named once, and
// the exception goes on to end the process with its code as any other.
LONG WINAPI OnFault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::uintptr_t address = record->ExceptionInformation[1];
    simhost::LockedWords found = simhost::LockedAt(address);
    if (found.rule == nullptr) found = simhost::TrapAt(address);
    if (found.rule != nullptr && !gReported.exchange(true)) {
        HANDLE out = gOut;
        // A line of the report may be half sent: this one begins on a line of its own.
        Write(out, "\n");
        Write(out, kLineMark);
        Write(out, "stopped ");
        Write(out, found.rule);
        Write(out, "\t\t\t\t");
        Write(out, found.words);
        Write(out, "\n");
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ReportMemoryFaults()
{
    gOut = ReportDescriptor();
    AddVectoredExceptionHandler(1, OnFault);
}

}  // namespace checks
