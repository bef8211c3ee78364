// The contract's headers on their own, read as C++: the entry point is declared with C linkage and
// the type a host calls it through.
#include <type_traits>

#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

static_assert(std::is_same_v<decltype(&PluginMain), PluginMainProc>, "PluginMain is a PluginMainProc");

int main() { return 0; }
