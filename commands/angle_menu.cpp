#include "commands/angle_menu.h"

#include <string.h>

#include "slewline/resources.h"
#include "state/globals.h"
#include "state/suite_table.h"
#include "strings/counted_string.h"

#define kParentGroup "Type Plugins2"
#define kSlewlineName "Slewline"

HostError InstallAngleMenu(HostMessage* message)
{
    const MenuSuite* menu = MenuSuiteRef();

    char parentLabel[] = kSlewlineName;
    MenuItemData parentData = {kParentGroup, ToCountedString(parentLabel)};
    MenuItemHandle parent = NULL;
    HostError result = menu->AddMenuItem(message->self, kSlewlineName, &parentData, 0, &parent);
    if (result != 0) return result;

    MenuGroupHandle group = NULL;
    result = menu->AddMenuGroupAsSubMenu(kSlewlineName, 0, parent, &group);
    if (result != 0) return result;

    for (int32_t i = 1; i <= kAngleItemCount; ++i) {
        // Cleared whole: a host that writes no terminator leaves a defined text behind.
        char label[kIndexStringBufferSize];
        memset(label, 0, sizeof label);
        result = ADMBasicSuiteRef()->GetIndexString(message->self, kAngleLabelList, i, label, kCountedStringMax);
        if (result != 0) return result;
        label[kIndexStringBufferSize - 1] = '\0';

        // The label is the item's name as read and, as a counted copy, its menu text.
        char counted[kIndexStringBufferSize];
        memcpy(counted, label, sizeof counted);
        MenuItemData data = {kSlewlineName, ToCountedString(counted)};
        MenuItemHandle* slot = &gPluginGlobals->angleItems[i - 1];
        result = menu->AddMenuItem(message->self, label, &data, 0, slot);
        if (result != 0) {
            // A failed call may have written anything there: the slot holds no item of the plug-in's,
            // so an "AI Go" for what the host left is for no item.
            *slot = NULL;
            return result;
        }

        // The host enables and disables the item by itself: action 1, criterion 0x10000.
        result = menu->UpdateMenuItemAutomatically(*slot, 1, 0, 0, 0x10000, 0, 0, 0);
        if (result != 0) return result;
    }
    return 0;
}
