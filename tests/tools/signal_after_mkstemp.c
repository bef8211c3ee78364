/* Preloaded into slewline-host by its tests: raises a signal right after mkstemp has made its Nth
 * file, the instant at which a program that remembers the file only afterwards would leave it
 * behind. SLEWLINE_SIGNAL_AFTER_MKSTEMP is "N:SIGNAL", both decimal; without it nothing is raised.
 * Built with _GNU_SOURCE, for RTLD_NEXT. */
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>

typedef int (*MakeFile)(char*);

/* The parameter is named as the C library's declaration names it. */
int mkstemp(char* __template) /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
{
    static long made;
    MakeFile real = (MakeFile)dlsym(RTLD_NEXT, "mkstemp");
    int fd = real != NULL ? real(__template) : -1;
    const char* setting = getenv("SLEWLINE_SIGNAL_AFTER_MKSTEMP");
    if (fd < 0 || setting == NULL) return fd;
    char* end = NULL;
    long at = strtol(setting, &end, 10);
    if (*end != ':') return fd;
    long signal = strtol(end + 1, &end, 10);
    if (*end == '\0' && ++made == at) (void)raise((int)signal);
    return fd;
}
