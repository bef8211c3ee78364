// What each message must do by the contract, checked from what the host saw of it: its result, the
// globals word, the suites it acquires and releases (suite_rules.cpp), the menu Startup adds
// (menu_rules.cpp), the art a command changes (command_rules.cpp), its dialogs (dialog_rules.cpp)
// and the strings read. The boundary's discipline (suites, blocks, handles) is session.cpp's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks/finding.h"
#include "simhost/host.h"

namespace checks {

// The contract's messages by the rows of SLEWLINE_MESSAGES, in its order (message_rules.cpp checks
// each against its row's selector), Unknown for any other message, and Access for an "SP Access"
// message other than Unload and Reload, which holds no suite either.
enum class MessageKind { Unload, Reload, Startup, About, Shutdown, Go, Update, Unknown, Access };
MessageKind KindOf(const std::string& caller, const std::string& selector);

// What the host holds that a message may change, taken before it is sent.
struct Snapshot {
    struct Object {
        bool selected = false;
        std::array<uint32_t, 6> matrix{};  // the text path's six reals, bit for bit; zeros without one
    };
    std::vector<Object> objects;  // the document's top-level objects, in order
    void* globals = nullptr;
    std::size_t menuItems = 0;     // items the module has added so far
    std::size_t dialogsShown = 0;  // dialogs the host has run so far
    // The suites the module holds as the message begins: kept after a release that failed, since it
    // was last loaded (a module loaded again knows of none).
    std::vector<std::string> held;
};
Snapshot Take(simhost::Host& host);

struct SentMessage {
    MessageKind kind = MessageKind::Unknown;
    std::string name;  // "AI Menu/AI Go for \"Slewline 90\""
    HostError result = 0;
    std::size_t firstCall = 0;  // its first call in the host's log
    // For AI Go: the chosen item's place among the module's angle items (1 to kAngleItemCount), 0
    // for any other item; and whether it is one of the module's command items, an angle item or not.
    int place = 0;
    bool commandItem = false;
};

// Appends what the message did against the contract to out.
void CheckMessage(simhost::Host& host, const SentMessage& sent, const Snapshot& before, std::vector<Finding>& out);

// GetIndexString's arguments as the host logs them ("LIST INDEX max MAXLENGTH"): list, index and
// maxLength.
std::optional<std::array<int32_t, 3>> IndexStringArguments(const std::string& detail);

// Every item the module added; those that carry out a command (not the ones a submenu hangs from),
// in the order they were added; and its angle items: the first kAngleItemCount of the group
// "Slewline" that hangs from its item "Slewline", where the contract puts them (an item after them
// is a command of its own).
std::vector<simhost::MenuItem*> ItemsAdded(simhost::Host& host);
std::vector<simhost::MenuItem*> CommandItems(simhost::Host& host);
std::vector<simhost::MenuItem*> AngleItems(simhost::Host& host);

}  // namespace checks
