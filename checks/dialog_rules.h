// What the module's dialogs must do, checked from the host's log and the dialogs it ran: Modal's
// name and style, the OK item's notify procedure, and the Error dialog's message, looked up by its
// keys, and its code's text.
#pragma once

#include <span>
#include <vector>

#include "checks/finding.h"
#include "checks/message_rules.h"
#include "simhost/dialogs.h"
#include "simhost/host.h"

namespace checks {

struct DialogsOfMessage {
    std::span<const simhost::Call> calls;         // the message's calls in the host's log
    std::span<const simhost::ShownDialog> shown;  // the dialogs it ran, in order
    bool errorDialogWanted = false;               // the contract has it show the Error dialog
    bool numbersHeld = false;                     // the module holds the number conversions' suite
};

// Appends what the message's dialogs did against the contract to out.
void CheckDialogs(const simhost::Host& host, const SentMessage& sent, const DialogsOfMessage& dialogs,
                  std::vector<Finding>& out);

}  // namespace checks
