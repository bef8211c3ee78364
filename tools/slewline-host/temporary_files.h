// The temporary files that exist right now, so that a signal that ends the program (Ctrl-C, a
// kill, a closed terminal) takes them with it instead of leaving them beside their targets.
#pragma once

#include <string>

namespace slewline_host {

// Ignores SIGPIPE, so that a closed pipe makes a write fail instead of ending the program, and
// removes the remembered temporary files on SIGINT, SIGTERM and SIGHUP before the signal ends it.
// Does nothing on Windows.
void InstallSignalCleanup();

// Remembers a temporary file; returns its slot, or -1 when every slot is taken.
int RememberTemporary(const std::string& path);
// Forgets it: it was renamed or removed.
void ForgetTemporary(int slot);

}  // namespace slewline_host
