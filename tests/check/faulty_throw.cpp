// The fault of the module that throws: a C++ exception out of its Startup, which unwinds through
// PluginMain into the host.
#include <stdexcept>

extern "C" void FaultyThrow(void) { throw std::runtime_error("the module's own exception"); }
