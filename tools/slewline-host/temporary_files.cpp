/*
 * Keeps a small static table of temporary file paths that a signal handler can unlink without
 * allocating or locking. MakeTemporary fills a slot while the cleanup signals are blocked, and
 * ForgetTemporary frees it. The handler set by InstallSignalCleanup unlinks what is still marked,
 * then lets the signal end the process. The Windows branch makes files but keeps no table.
 */
#include "tools/slewline-host/temporary_files.h"

#if defined(_WIN32)

#include <stdlib.h>

#include <vector>

namespace slewline_host {

void InstallSignalCleanup() {}
int MakeTemporary(std::string& pattern, int* slot)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    *slot = -1;
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) pattern = name.data();
    return fd;
}
void ForgetTemporary(int /*slot*/) {}

}  // namespace slewline_host

#else

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace slewline_host {

namespace {

// A command writes at most two outputs; the handler reads these with nothing but unlink.
constexpr int kSlots = 4;
char gPaths[kSlots][PATH_MAX];
volatile std::sig_atomic_t gUsed[kSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

int Remember(const char* path, std::size_t size)
{
    // The null needs a byte too: with a PATH_MAX of 4096, 4095 characters is the longest path that
    // fits.
    if (size >= PATH_MAX) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gUsed[slot] != 0) continue;
        // Copied before the flag is set, because the handler unlinks whatever a set flag marks.
        std::memcpy(gPaths[slot], path, size + 1);
        gUsed[slot] = 1;
        return slot;
    }
    return -1;
}

// The signal stays blocked while its handler runs, so the raise takes effect on return, under the
// default action.
extern "C" void RemoveTemporariesAndEnd(int signal)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gUsed[slot] != 0) (void)::unlink(gPaths[slot]);
    }
    (void)std::signal(signal, SIG_DFL);
    (void)std::raise(signal);
}

}  // namespace

void InstallSignalCleanup()
{
    (void)std::signal(SIGPIPE, SIG_IGN);
    for (int signal : kCleanupSignals) {
        struct sigaction action{};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        (void)sigaction(signal, &action, nullptr);
    }
}

int MakeTemporary(std::string& pattern, int* slot)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (int signal : kCleanupSignals) sigaddset(&held, signal);
    (void)sigprocmask(SIG_BLOCK, &held, &before);
    const int fd = ::mkstemp(name.data());
    // Saved because the calls below may change errno before the caller reads it.
    const int error = errno;
    *slot = fd >= 0 ? Remember(name.data(), pattern.size()) : -1;
    // A signal that came in between is handled here, with the file remembered.
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd >= 0) pattern = name.data();
    errno = error;
    return fd;
}

void ForgetTemporary(int slot)
{
    // A slot of -1, from a file that was not remembered, is ignored.
    if (slot >= 0 && slot < kSlots) gUsed[slot] = 0;
}

}  // namespace slewline_host

#endif
