// In a checking process: a module that stops in memory the host made unreadable (a disposed
// selection handle or array, guarded_memory.h, or the address a string fill writes, string_fill.h)
// is named before the process ends. The process writes one line,
//
//   stopped FIELDS     the finding (finding.h) the step's end is, in place of a bare crash
//
// on its report's channel (child_process.h), then ends as the fault ends it.
#pragma once

namespace checks {

// Watches for such faults from now on, for the rest of the process.
void ReportMemoryFaults();

}  // namespace checks
