#include "tools/slewline-host/temporary_files.h"

#if defined(_WIN32)

namespace slewline_host {

void InstallSignalCleanup() {}
int RememberTemporary(const std::string& /*path*/) { return -1; }
void ForgetTemporary(int /*slot*/) {}

}  // namespace slewline_host

#else

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace slewline_host {

namespace {

// A command writes at most two outputs; the handler reads these with nothing but unlink.
constexpr int kSlots = 4;
char gPaths[kSlots][PATH_MAX];
volatile std::sig_atomic_t gUsed[kSlots];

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
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        (void)sigaction(signal, &action, nullptr);
    }
}

int RememberTemporary(const std::string& path)
{
    if (path.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gUsed[slot] != 0) continue;
        std::memcpy(gPaths[slot], path.c_str(), path.size() + 1);
        gUsed[slot] = 1;
        return slot;
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot >= 0 && slot < kSlots) gUsed[slot] = 0;
}

}  // namespace slewline_host

#endif
