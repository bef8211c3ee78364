/*
 * Stores items and groups in deques, whose elements stay put while more are appended, so the
 * pointers AddItem and AddGroup return, and the handles cast from them, hold until Reset clears
 * both. Searches run in order of addition, so the first match wins.
 */
#include "simhost/menus.h"

namespace simhost {

MenuBar::MenuBar() { Reset(); }

void MenuBar::Reset()
{
    items_.clear();
    groups_.clear();
    groups_.push_back({kHostGroup, nullptr});
}

MenuGroup* MenuBar::FindGroup(const std::string& name)
{
    for (MenuGroup& group : groups_) {
        if (group.name == name) return &group;
    }
    return nullptr;
}

MenuItem* MenuBar::AddItem(MenuItem item) { return &items_.emplace_back(std::move(item)); }

MenuGroup* MenuBar::AddGroup(MenuGroup group) { return &groups_.emplace_back(std::move(group)); }

MenuItem* MenuBar::Resolve(MenuItemHandle handle)
{
    // The handle is only compared with the addresses of stored items, not dereferenced, so an
    // unknown one yields null.
    for (MenuItem& item : items_) {
        if (Handle(&item) == handle) return &item;
    }
    return nullptr;
}

std::vector<MenuItem*> MenuBar::ItemsIn(const std::string& group)
{
    std::vector<MenuItem*> out;
    for (MenuItem& item : items_) {
        if (item.group == group) out.push_back(&item);
    }
    return out;
}

MenuItem* MenuBar::FindLabel(const std::string& label)
{
    for (MenuItem& item : items_) {
        if (item.label == label) return &item;
    }
    return nullptr;
}

}  // namespace simhost
