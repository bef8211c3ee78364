// What the host prints for people: the menu tree, dialogs and alerts, the changes a command made.
#pragma once

#include <ostream>
#include <vector>

#include "simhost/host.h"

namespace slewline_host {

void PrintMenu(std::ostream& out, simhost::MenuBar& menus);
// Every alert and dialog shown since the last call, then forgets them.
void PrintShown(std::ostream& out, simhost::Host& host);
void PrintDialog(std::ostream& out, const simhost::ShownDialog& dialog);
// Documents of more objects than this get the summary line alone unless --objects asks for every one.
inline constexpr std::size_t kListedObjects = 20;
// A line per object, its matrix and selection before and after, then "Selected now: ...".
void PrintChanges(std::ostream& out, const std::vector<simhost::ArtSpec>& before,
                  const std::vector<simhost::ArtSpec>& after);
// One line for a chosen command: how many objects it rewrote, left unchanged and deselected, and
// what it returned.
void PrintSummary(std::ostream& out, const std::string& label, const std::vector<simhost::ArtSpec>& before,
                  const std::vector<simhost::ArtSpec>& after, HostError result);
std::string CodeText(HostError code);

}  // namespace slewline_host
