// The host's menu bar: groups, the items plug-ins add to them, and their automatic updates.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "slewline/messages.h"

namespace simhost {

// The arguments after the item of an automatic-update registration: action, then six criteria.
using AutoUpdate = std::array<int32_t, 7>;

struct MenuItem {
    std::string name;
    std::string group;
    std::string label;  // the counted label, decoded
    PluginRef plugin = nullptr;
    std::optional<AutoUpdate> autoUpdate;
    std::string submenu;  // the group hanging from this item, if any
};

struct MenuGroup {
    std::string name;
    MenuItem* parent = nullptr;  // null for the host's own groups
};

class MenuBar {
public:
    MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // The host's own groups, present before any plug-in starts.
    static constexpr const char* kHostGroup = "Type Plugins2";

    MenuGroup* FindGroup(const std::string& name);
    MenuItem* AddItem(MenuItem item);
    MenuGroup* AddGroup(MenuGroup group);
    MenuItem* Resolve(MenuItemHandle handle);
    static MenuItemHandle Handle(MenuItem* item) { return reinterpret_cast<MenuItemHandle>(item); }
    static MenuGroupHandle Handle(MenuGroup* group) { return reinterpret_cast<MenuGroupHandle>(group); }
    // The items of one group, in the order they were added.
    std::vector<MenuItem*> ItemsIn(const std::string& group);
    const std::deque<MenuGroup>& Groups() const { return groups_; }
    std::deque<MenuItem>& Items() { return items_; }
    MenuItem* FindLabel(const std::string& label);
    // Forgets everything plug-ins added.
    void Reset();

private:
    std::deque<MenuItem> items_;
    std::deque<MenuGroup> groups_;
};

}  // namespace simhost
