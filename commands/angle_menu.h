// The "Slewline" submenu with its angle items (the contract's SLEWLINE_ANGLE_ITEMS).
#ifndef SLEWLINE_COMMANDS_ANGLE_MENU_H
#define SLEWLINE_COMMANDS_ANGLE_MENU_H

#include "slewline/messages.h"

// Builds the submenu under "Type Plugins2" and stores the angle items' handles in the globals block.
// Stops at the first failing host call and returns its code; what was added stays.
HostError InstallAngleMenu(HostMessage* message);

#endif
