// A module that passes every message on to the plug-in, changed on purpose in one place chosen when
// it is built, for the replay tests: replaying a log of the plug-in against it must stop at the
// call the change touches.
//   ALTER_MATRIX       every matrix SetTextMatrix is given has the last bit of its a flipped
//   LEAVE_OUT_DISPOSE  the selection handle is never given back (the DisposeHandle call left out)
#include <dlfcn.h>
#include <string.h>

#include "slewline/messages.h"
#include "slewline/suites.h"

static PluginMainProc plugin;
static const BasicSuite* hostBasic;
static BasicSuite basic;
#if defined(ALTER_MATRIX)
static const TextPathSuite* hostTextPath;
static TextPathSuite textPath;

static HostError HOSTCALL AlteredSetTextMatrix(Art path, const TextMatrix* matrix)
{
    TextMatrix altered = *matrix;
    uint32_t bits;
    memcpy(&bits, &altered.a, sizeof bits);
    bits ^= 1u;
    memcpy(&altered.a, &bits, sizeof bits);
    return hostTextPath->SetTextMatrix(path, &altered);
}
#endif

#if defined(LEAVE_OUT_DISPOSE)
static MdMemorySuite memory;

static HostError HOSTCALL LeftOutDisposeHandle(void* handle)
{
    (void)handle;
    return 0;
}
#endif

static HostError HOSTCALL Acquire(const char* name, int32_t version, const void** suite)
{
    HostError result = hostBasic->AcquireSuite(name, version, suite);
    if (result != 0 || *suite == NULL) return result;
#if defined(ALTER_MATRIX)
    if (strcmp(name, kAITextPathSuite) == 0) {
        hostTextPath = (const TextPathSuite*)*suite;
        textPath = *hostTextPath;
        textPath.SetTextMatrix = AlteredSetTextMatrix;
        *suite = &textPath;
    }
#endif
#if defined(LEAVE_OUT_DISPOSE)
    if (strcmp(name, kAIMdMemorySuite) == 0) {
        memory = *(const MdMemorySuite*)*suite;
        memory.DisposeHandle = LeftOutDisposeHandle;
        *suite = &memory;
    }
#endif
    return result;
}

__attribute__((visibility("default"))) HostError HOSTCALL PluginMain(const char* caller, const char* selector,
                                                                     void* message)
{
    if (plugin == NULL) {
        void* module = dlopen(SLEWLINE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (module != NULL) *(void**)&plugin = dlsym(module, "PluginMain");
        if (plugin == NULL) return kStopFailure;
    }
    if (message == NULL) return plugin(caller, selector, NULL);
    MenuMessage copy;
    memset(&copy, 0, sizeof copy);
    const int menu = caller != NULL && strcmp(caller, kAIMenuCaller) == 0;
    memcpy(&copy, message, menu ? sizeof(MenuMessage) : sizeof(HostMessage));
    if (copy.d.basic != NULL) {
        hostBasic = copy.d.basic;
        basic = *hostBasic;
        basic.AcquireSuite = Acquire;
        copy.d.basic = &basic;
    }
    const HostError result = plugin(caller, selector, &copy);
    ((HostMessage*)message)->globals = copy.d.globals;
    return result;
}
