// The contract's headers on their own, read as C11: a host written in C needs nothing else, and the
// entry point's declaration has the type a host calls it through.
#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

static_assert(_Generic(&PluginMain, PluginMainProc: 1, default: 0), "PluginMain is a PluginMainProc");

int main(void) { return 0; }
