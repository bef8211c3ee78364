/* Preloaded into slewline-host by its tests: raises a signal right after mkstemp has made its Nth
 * file, the instant at which a program that remembers the file only afterwards would leave it
 * behind. SLEWLINE_SIGNAL_AFTER_MKSTEMP is "N:SIGNAL", both decimal; without it nothing is raised. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*MakeFile)(char*);

int mkstemp(char* pattern)
{
    static int made;
    MakeFile real = (MakeFile)dlsym(RTLD_NEXT, "mkstemp");
    int fd = real != NULL ? real(pattern) : -1;
    const char* setting = getenv("SLEWLINE_SIGNAL_AFTER_MKSTEMP");
    int at = 0;
    int signal = 0;
    if (fd >= 0 && setting != NULL && sscanf(setting, "%d:%d", &at, &signal) == 2 && ++made == at) {
        (void)raise(signal);
    }
    return fd;
}
