// PluginMain: recognises the host's (caller, selector) pair and wraps the handler in suite
// acquisition, error reporting and release.
#include "commands/rotate_text.h"
#include "errors/report_error.h"
#include "plugin/entry_point.h"
#include "plugin/life_cycle.h"
#include "slewline/suites.h"
#include "state/suite_table.h"

// Every handler takes the common record; the menu handlers read the menu record it begins.
typedef HostError (*MessageHandler)(HostMessage* message);

typedef struct MessageRoute {
    const char* selector;
    MessageHandler handler;
} MessageRoute;

// Handled without holding any suite: the host is unloading or reloading the library.
static const MessageRoute kAccessRoutes[] = {
    {kUnloadSelector, OnUnload},
    {kReloadSelector, OnReload},
};

static const MessageRoute kInterfaceRoutes[] = {
    {kStartupSelector, OnStartup},
    {kAboutSelector, OnAbout},
    {kShutdownSelector, OnShutdown},
};

static const MessageRoute kMenuRoutes[] = {
    {kMenuGoSelector, OnMenuGo},
    {kMenuUpdateSelector, OnMenuUpdate},
};

#define COUNT_OF(table) (sizeof(table) / sizeof((table)[0]))

// The one way a message reaches its handler: the first route whose selector the host calls equal;
// a selector no route names gives 0. IsEqual always takes the host's string first.
static HostError Route(const MessageRoute* routes, size_t count, const char* selector, HostMessage* message)
{
    for (size_t i = 0; i < count; ++i) {
        if (message->basic->IsEqual(selector, routes[i].selector)) return routes[i].handler(message);
    }
    return 0;
}

static HostError OnMenuMessage(const char* caller, const char* selector, HostMessage* message)
{
    if (!message->basic->IsEqual(caller, kAIMenuCaller)) return 0;
    return Route(kMenuRoutes, COUNT_OF(kMenuRoutes), selector, message);
}

PLUGIN_LINKAGE PLUGIN_EXPORT HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message)
{
    HostMessage* hostMessage = (HostMessage*)message;
    // Without a message record there is no basic suite to compare or acquire with.
    if (hostMessage == NULL || hostMessage->basic == NULL) return kNoMessageRecord;
    const BasicSuite* basic = hostMessage->basic;

    if (basic->IsEqual(caller, kSPAccessCaller)) {
        return Route(kAccessRoutes, COUNT_OF(kAccessRoutes), selector, hostMessage);
    }

    HostError result = AcquireSuites(basic);
    if (result == 0) {
        if (basic->IsEqual(caller, kSPInterfaceCaller)) {
            result = Route(kInterfaceRoutes, COUNT_OF(kInterfaceRoutes), selector, hostMessage);
        } else {
            result = OnMenuMessage(caller, selector, hostMessage);
        }
    }
    if (result != 0) ReportError(hostMessage, result);
    (void)ReleaseSuites(basic);
    return result;
}
