// The temporary files that exist right now, so that a signal that ends the program (Ctrl-C, a
// kill, a closed terminal) takes them with it instead of leaving them beside their targets.
#pragma once

#include <string>

namespace slewline_host {

// Ignores SIGPIPE, so that a closed pipe makes a write fail instead of ending the program, and
// removes the remembered temporary files on SIGINT, SIGTERM and SIGHUP before the signal ends it.
// Does nothing on Windows.
void InstallSignalCleanup();

// Makes a new file from a mkstemp pattern (its name ends in XXXXXX, which are replaced) and
// remembers it, with the cleanup signals held in between: a signal at any instant finds the file
// remembered or not yet made. Returns the open descriptor, or -1 with errno set; *slot is the file's
// slot, or -1 when every slot is taken (on Windows always).
int MakeTemporary(std::string& pattern, int* slot);
// Forgets it: it was renamed or removed.
void ForgetTemporary(int slot);

}  // namespace slewline_host
