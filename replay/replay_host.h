// The host's side of a session log, played against a module: every call the module makes is
// compared with the log's next call (its function and its arguments, ids matched as they were
// handed out) and answered with the log's answer (its result and out-parameters); the callbacks
// the log shows the host making (a dialog's init, an item's notify) are made at the same places.
// The first difference ends the replay.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "replay/session_log.h"
#include "slewline/messages.h"

namespace replay {

struct ReplayResult {
    std::size_t messages = 0;  // messages sent
    std::size_t calls = 0;     // calls of the module that matched the log
    // The first difference, in words over several lines; empty when there was none.
    std::string difference;
    // Where the log ended before the module was done, when it did.
    std::string logEnded;
    // Where the log holds what no host could have answered (a line, then what is wrong with it):
    // the replay stopped there.
    std::string logFault;
};

// Unloads the module and loads it again, answering its entry point: what the proxy did after
// "Unload" (the log's "unload" lines).
using Reload = std::function<PluginMainProc()>;

// Plays the log against the module's entry point, in this process. One replay at a time. Without
// reload, the log's "unload" lines are passed over.
ReplayResult Replay(const SessionLog& log, PluginMainProc entry, const Reload& reload = {});

}  // namespace replay
