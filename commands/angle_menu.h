// The "Slewline" submenu with its nine angle items.
#ifndef SLEWLINE_COMMANDS_ANGLE_MENU_H
#define SLEWLINE_COMMANDS_ANGLE_MENU_H

#include "host/messages.h"

// The string list whose entries 1 to 9 label the angle items.
#define kAngleLabelList 17000

// Builds the submenu under "Type Plugins2" and stores the nine item handles in the globals block.
// Stops at the first failing host call and returns its code; what was added stays.
HostError InstallAngleMenu(HostMessage* message);

#endif
