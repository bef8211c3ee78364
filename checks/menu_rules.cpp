// The menu Startup adds: the "Slewline" item, its submenu and the angle items, each added right
// after its label is read, with its label as its text, registered for automatic updates.
#include <algorithm>
#include <array>
#include <cstdint>

#include "checks/message_check.h"
#include "simhost/menus.h"
#include "slewline/resources.h"

namespace checks {

namespace {

constexpr std::array<int32_t, 7> kAutoUpdate = {1, 0, 0, 0x10000, 0, 0, 0};

class MenuRules : public MessageCheck {
public:
    explicit MenuRules(const MessageCheck& check) : MessageCheck(check) {}

    // Each angle item is added right after its label is read, the labels 1 to kAngleItemCount in
    // order; an item added after the last of them is no angle item.
    void MenuLabels()
    {
        int32_t read = 0;
        bool pending = false;  // a label read whose item is not added yet
        int32_t added = 0;     // the angle items added: any item after the last is no angle item
        for (const simhost::Call& call : calls_) {
            if (call.operation == Function("GetIndexString")) {
                const std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
                if (!arguments || (*arguments)[0] != kAngleLabelList) continue;
                const int32_t index = (*arguments)[1];
                if (pending || index != read + 1) {
                    Add("menu-labels",
                        "read label " + std::to_string(index) + " after " +
                            (read == 0
                                 ? std::string("no label")
                                 : "label " + std::to_string(read) + (pending ? ", whose item it had not added" : "")) +
                            ": each angle item is added right after its label is read, labels 1 to " +
                            std::to_string(kAngleItemCount) + " in order",
                        CallText(call));
                    return;
                }
                read = index;
                pending = call.result == 0;
            } else if (call.operation == Function("AddMenuItem") && read > 0 && added < kAngleItemCount) {
                if (!pending) {
                    Add("menu-labels",
                        "added the item \"" + call.detail +
                            "\" without reading its label first: each angle item is "
                            "added right after its label is read",
                        CallText(call));
                    return;
                }
                pending = false;
                ++added;
            }
        }
    }

    // A menu call the host refuses with no fault injected names what is not there: a group not
    // made yet, an item not added.
    void MenuRefused()
    {
        static constexpr std::string_view kMenuCalls[] = {Function("AddMenuItem"), Function("AddMenuGroupAsSubMenu"),
                                                          Function("UpdateMenuItemAutomatically")};
        for (const simhost::Call& call : calls_) {
            if (call.result == 0 || call.injected || !OneOf(call.operation, kMenuCalls)) continue;
            Add("menu-items",
                "called " + CallText(call) + ", which failed with " + CodeText(call.result) +
                    " though no fault was made: the host refused what it passed. It adds the item \"Slewline\" to "
                    "\"" +
                    simhost::MenuBar::kHostGroup +
                    "\", then makes the group \"Slewline\" its submenu, then adds the angle items to that group",
                CallText(call), call.result);
            return;
        }
    }

    void Menu()
    {
        MenuLabels();
        MenuRefused();
        std::vector<simhost::MenuItem*> items = ItemsAdded(host_);
        items.erase(items.begin(),
                    items.begin() + static_cast<std::ptrdiff_t>(std::min(before_.menuItems, items.size())));
        const bool done = sent_.result == 0;
        simhost::MenuItem* top = nullptr;
        std::vector<simhost::MenuItem*> angles;
        for (simhost::MenuItem* item : items) {
            if (item->label != item->name)
                Add("menu-text", "added the item \"" + item->name + "\" with the text \"" + item->label +
                                     "\": an item's text is its name");
            if (item->group == simhost::MenuBar::kHostGroup && item->name == "Slewline" && top == nullptr) {
                top = item;
            } else if (top != nullptr && item->group == top->submenu) {
                // The angle items come first; an item after them is a command of its own.
                if (angles.size() < kAngleItemCount) angles.push_back(item);
            } else {
                Add("menu-items", "added the item \"" + item->name + "\" to the group \"" + item->group +
                                      "\": it adds \"Slewline\" to \"" + simhost::MenuBar::kHostGroup +
                                      "\" and the angle items to its submenu \"Slewline\" only");
            }
        }
        if (done && (top == nullptr || top->submenu != "Slewline")) {
            Add("menu-items", top == nullptr ? "returned 0 without adding the item \"Slewline\" to \"" +
                                                   std::string(simhost::MenuBar::kHostGroup) + "\""
                                             : "returned 0 without making the group \"Slewline\" the submenu of the "
                                               "item \"Slewline\"");
        }
        if (done && angles.size() != kAngleItemCount) {
            Add("menu-items", "returned 0 having added " + std::to_string(angles.size()) +
                                  " angle items: one per label of list " + std::to_string(kAngleLabelList) +
                                  ", indexes 1 to " + std::to_string(kAngleItemCount));
        }
        for (std::size_t k = 0; k < angles.size() && k < kAngleItemCount; ++k) {
            const std::string label = LabelAsRead(static_cast<int32_t>(k + 1));
            if (angles[k]->name != label)
                Add("menu-items", "added angle item " + std::to_string(k + 1) + " as \"" + angles[k]->name +
                                      "\", but label " + std::to_string(k + 1) + " of list " +
                                      std::to_string(kAngleLabelList) + " reads \"" + label + "\"");
            const bool last = k + 1 == angles.size();
            if ((done || !last) && angles[k]->autoUpdate != kAutoUpdate)
                Add("menu-update", "did not register the item \"" + angles[k]->name +
                                       "\" for automatic updates with (1, 0, 0, 0x10000, 0, 0, 0)");
        }
        if (done && CommandItems(host_).empty())
            Add("menu-command", "returned 0 having added no command item: none of its commands can be run");
    }

    // A label as the module reads it into the buffer it cleared first, with maxLength
    // kCountedStringMax: as the host serves it, ended where the host's terminator falls (at the
    // buffer's last byte when the host writes none), or empty when the host writes nothing.
    std::string LabelAsRead(int32_t index) const
    {
        const std::string label = host_.IndexString(kAngleLabelList, index).value_or("");
        switch (host_.behaviour().strings) {
            case simhost::StringAnswer::Careful:
                return label.substr(0, label.find('\0')).substr(0, kCountedStringMax - 1);
            case simhost::StringAnswer::Unterminated:
                return label.substr(0, label.find('\0')).substr(0, kCountedStringMax);
            case simhost::StringAnswer::SuccessUnwritten:
                break;
        }
        return {};
    }
};

}  // namespace

std::vector<simhost::MenuItem*> ItemsAdded(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out;
    for (const simhost::MenuGroup& group : host.menus().Groups()) {
        for (simhost::MenuItem& item : host.menus().Items()) {
            if (item.plugin == host.Self() && item.group == group.name) out.push_back(&item);
        }
    }
    return out;
}

std::vector<simhost::MenuItem*> CommandItems(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out = ItemsAdded(host);
    std::erase_if(out, [](const simhost::MenuItem* item) { return !item->submenu.empty(); });
    return out;
}

std::vector<simhost::MenuItem*> AngleItems(simhost::Host& host)
{
    std::vector<simhost::MenuItem*> out;
    for (simhost::MenuItem* top : host.menus().ItemsIn(simhost::MenuBar::kHostGroup)) {
        if (top->plugin != host.Self() || top->name != "Slewline" || top->submenu != "Slewline") continue;
        for (simhost::MenuItem* item : host.menus().ItemsIn(top->submenu)) {
            if (item->plugin == host.Self() && item->submenu.empty() && out.size() < kAngleItemCount)
                out.push_back(item);
        }
        break;
    }
    return out;
}

void CheckMenu(const MessageCheck& check) { MenuRules(check).Menu(); }

}  // namespace checks
