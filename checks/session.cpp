#include "checks/session.h"

#include "simhost/host_codes.h"
#include "simhost/menus.h"
#include "slewline/resources.h"

namespace checks {

std::string CodeText(HostError code)
{
    std::string text = std::to_string(code);
    const auto bits = static_cast<uint32_t>(code);
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return text;
        chars += c;
    }
    return text + " ('" + chars + "')";
}

HostError Session::Send(const std::string& caller, const std::string& selector, MenuItemHandle item)
{
    std::string name = caller + "/" + selector;
    if (simhost::MenuItem* chosen = host_.menus().Resolve(item); chosen != nullptr)
        name += " for \"" + chosen->label + "\"";
    return Checked(name, [&] { return host_.Send(caller, selector, item); });
}

HostError Session::Checked(const std::string& name, const std::function<HostError()>& send)
{
    Announce(name);
    const std::size_t firstCall = host_.log().Calls().size();
    const HostError result = send();
    CheckAfter(name, result, firstCall);
    return result;
}

HostError Session::Shutdown()
{
    const HostError result = Send(kSPInterfaceCaller, kShutdownSelector);
    // The block is host memory the host may free itself, so a failed Shutdown may leave it.
    if (result == 0 && host_.ledger().Blocks().size() > blocksGivenBack_) {
        std::string names;
        for (const auto& [block, info] : host_.ledger().Blocks())
            names += (names.empty() ? "\"" : ", \"") + info.name + "\"";
        Finding("SP Interface/Shutdown returned 0 but left " + std::to_string(host_.ledger().Blocks().size()) +
                " block(s) allocated (" + names + "): every block must be freed by Shutdown");
    }
    return result;
}

HostError Session::Unload()
{
    return Checked("SP Access/Unload", [this] { return host_.Unload(); });
}

HostError Session::Reload()
{
    return Checked("SP Access/Reload", [this] { return host_.Reload(); });
}

HostError Session::Choose(simhost::MenuItem* item)
{
    return Send(kAIMenuCaller, kMenuGoSelector, simhost::MenuBar::Handle(item));
}

std::vector<simhost::MenuItem*> Session::CommandItems()
{
    std::vector<simhost::MenuItem*> out;
    for (const simhost::MenuGroup& group : host_.menus().Groups()) {
        for (simhost::MenuItem* item : host_.menus().ItemsIn(group.name)) {
            if (item->plugin == host_.Self() && item->submenu.empty()) out.push_back(item);
        }
    }
    return out;
}

void Session::CheckAfter(const std::string& message, HostError result, std::size_t firstCall)
{
    const std::vector<std::string>& violations = host_.ledger().Violations();
    for (; violationsSeen_ < violations.size(); ++violationsSeen_)
        Finding(message + ": " + violations[violationsSeen_]);
    const std::vector<std::string>& problems = host_.Problems();
    for (; problemsSeen_ < problems.size(); ++problemsSeen_)
        Finding(message + ": the host: " + problems[problemsSeen_]);

    const std::vector<simhost::Call>& calls = host_.log().Calls();
    bool releaseFailed = false;
    for (std::size_t k = firstCall; k < calls.size(); ++k) {
        const simhost::Call& call = calls[k];
        releaseFailed = releaseFailed || (call.operation == "ReleaseSuite" && call.result != 0);
        if (call.result != 0 && call.operation == "DisposeHandle") ++handlesGivenBack_;
        if (call.result != 0 && call.operation == "FreeBlock") ++blocksGivenBack_;
        // A template that does not decode is one of the host's problems above; one that is not there:
        if (!call.injected && call.operation == "Modal" && call.result == simhost::kNoSuchResource) {
            Finding(message + ": Modal (" + call.detail +
                    ") asked for a dialog template the module's resources do not hold: every dialog it runs must be "
                    "there");
        }
        // A module that gets no suite or no memory cannot have done what it was asked.
        const bool essential = call.operation == "AcquireSuite" || call.operation == "AllocateBlock";
        if (call.injected && essential && result == 0) {
            Finding(message + ": " + call.operation + " (" + call.detail + ") failed with " + CodeText(call.result) +
                    ", yet the message returned 0: the failure must travel back to the host");
        }
    }
    // A failed release leaves suites held by design; the count is the host's to mend.
    releaseFailedBefore_ = releaseFailedBefore_ || releaseFailed;
    if (!releaseFailedBefore_ && host_.ledger().SuitesHeld() > 0) {
        std::string names;
        for (const std::string& name : host_.ledger().HeldSuites())
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        Finding(message + " returned still holding " + names +
                ": every suite acquired must be released once before the message returns");
    }
    if (host_.ledger().LiveHandles() > handlesGivenBack_) {
        Finding(message + " returned without giving " +
                std::to_string(host_.ledger().LiveHandles() - handlesGivenBack_) +
                " selection handle(s) back to DisposeHandle: every handle the host hands out must be disposed");
    }

    const std::vector<std::string>& alerts = host_.Alerts();
    const std::vector<simhost::ShownDialog>& shown = host_.dialogs().Shown();
    if (result == 0) {
        for (std::size_t k = alertsSeen_; k < alerts.size(); ++k)
            Finding(message + " returned 0 but showed the error alert \"" + alerts[k] +
                    "\": the alert is for a failure only");
        for (std::size_t k = dialogsSeen_; k < shown.size(); ++k) {
            if (shown[k].resourceId == kErrorDialogId)
                Finding(message + " returned 0 but showed the Error dialog: it is for a failure only");
        }
    }
    alertsSeen_ = alerts.size();
    dialogsSeen_ = shown.size();
}

}  // namespace checks
