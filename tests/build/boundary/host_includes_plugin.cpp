// A host source that reaches into the plug-in: its build must fail, because a host's include folders
// hold the contract and the hosts' own folders only.
#include "state/globals.h"

int main() { return 0; }
