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
void PrintChanges(std::ostream& out, const std::vector<simhost::ArtSpec>& before,
                  const std::vector<simhost::ArtSpec>& after);
std::string CodeText(HostError code);

}  // namespace slewline_host
