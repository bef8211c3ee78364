/*
 * Sends messages to a plug-in module through a simulated host and turns what each one leaves
 * behind into findings. Ordinary messages pass through Checked, which snapshots the host, sends,
 * runs Discipline for the rules common to all messages, and then has CheckMessage judge this one
 * against the snapshot. SendBroken skips the snapshot and CheckMessage but still ends in
 * Discipline. The host's records grow across messages, so the session keeps counts of what it has
 * already looked at, and each problem is charged to the message after which it first appeared.
 * ScenarioStops leaves Checked after its finding is stored, so the caller still has the findings.
 */
#include "checks/session.h"

#include <algorithm>

#include "checks/message_check.h"
#include "checks/message_rules.h"
#include "simhost/host_codes.h"
#include "simhost/menus.h"
#include "slewline/resources.h"

namespace checks {

HostError Session::Send(const std::string& caller, const std::string& selector, MenuItemHandle item,
                        simhost::NullName null)
{
    const std::string callerText = null == simhost::NullName::Caller ? simhost::kNullNameText : caller;
    const std::string selectorText = null == simhost::NullName::Selector ? simhost::kNullNameText : selector;
    return Checked(callerText, selectorText, item, [&] { return host_.Send(caller, selector, item, null); });
}

// The send itself comes in as a function, so that Unload and Reload, which use host calls of their
// own, get the same checks in the same order as a plain Send.
HostError Session::Checked(const std::string& caller, const std::string& selector, MenuItemHandle item,
                           const std::function<HostError()>& send)
{
    SentMessage sent;
    sent.kind = KindOf(caller, selector);
    sent.name = caller + "/" + selector;
    if (shutdownAgain_) sent.name += " (sent again)";
    if (simhost::MenuItem* chosen = host_.menus().Resolve(item); chosen != nullptr) {
        sent.name += " for \"" + chosen->label + "\"";
        // The place is counted from 1 among the first kAngleItemCount items: the second one has
        // index 1 and gets place 2. An item further on, or not in the list, keeps the default
        // place, and the test for the first command after a reload needs a place above 0.
        const std::vector<simhost::MenuItem*> items = AngleItems(host_);
        const auto place = std::find(items.begin(), items.end(), chosen);
        if (place != items.end() && place - items.begin() < kAngleItemCount)
            sent.place = static_cast<int>(place - items.begin()) + 1;
        const std::vector<simhost::MenuItem*> commands = checks::CommandItems(host_);
        sent.commandItem = std::find(commands.begin(), commands.end(), chosen) != commands.end();
    }
    Announce(sent.name);
    // Must be taken before the send, or there is nothing to compare with. The suites held come
    // from kept_, not from the host's count, because that count still includes suites forgotten at
    // an unload.
    Snapshot before = Take(host_);
    before.held = kept_;
    sent.firstCall = host_.log().Calls().size();
    sent.result = send();
    if (sent.kind == MessageKind::Startup) startup_ = sent.result;
    Discipline(sent.name, sent.kind == MessageKind::Shutdown, sent.result, sent.firstCall);
    // The flag is cleared whatever the outcome, so one command after a reload is put to this test.
    // A failing result proves nothing here, since the module may have failed before it reached the
    // selection; a 0 without GetSelectedArt does.
    if (sent.kind == MessageKind::Go && sent.place > 0 && firstGoAfterReload_) {
        firstGoAfterReload_ = false;
        // Its items are in the block: a module that did not read the word back does not know them.
        const std::vector<simhost::Call>& calls = host_.log().Calls();
        const bool asked = std::any_of(calls.begin() + static_cast<std::ptrdiff_t>(sent.firstCall), calls.end(),
                                       [](const simhost::Call& call) { return call.operation == "GetSelectedArt"; });
        if (sent.result == 0 && !asked) {
            Found("globals", sent.name,
                  sent.name +
                      " returned 0 without asking for the selection, as if the item were not its own: after SP "
                      "Access/Reload the module did not know its item (it did not read its block back from the "
                      "globals word, or the block did not hold the item)");
            // Discipline has already run, so its findings for this message are kept, but
            // CheckMessage and the update of kept_ are skipped.
            throw ScenarioStops{};
        }
    }
    CheckMessage(host_, sent, before, findings_);
    // Once unloaded, the module knows of no suite it kept: the host still counts them held.
    kept_ = host_.ledger().HeldSuites();
    // Replaces the list instead of adding to it: kept_ was just read from the host and still
    // contains suites forgotten at earlier unloads. The loop below then erases one entry for each
    // forgotten name, so if the host lists a forgotten suite twice because it was acquired again,
    // one entry stays as kept.
    if (sent.kind == MessageKind::Unload) forgotten_ = kept_;
    for (const std::string& suite : forgotten_) {
        if (auto at = std::find(kept_.begin(), kept_.end(), suite); at != kept_.end()) kept_.erase(at);
    }
    if (sent.kind == MessageKind::Unload && host_.GlobalsWord() == nullptr && !host_.ledger().Blocks().empty()) {
        Found("globals", sent.name,
              sent.name + " left the globals word null though the block \"" +
                  host_.ledger().Blocks().begin()->second.name +
                  "\" is allocated: Unload writes the globals block into it for Reload to read back, so the module "
                  "has lost its block");
        throw ScenarioStops{};
    }
    return sent.result;
}

// The globals word and the length of the call log are noted first, because the proof that the
// module did nothing is that both are unchanged. If it made several calls, the first alone is
// named. Discipline is told this is no shutdown, so blocks still allocated are not held against
// it.
HostError Session::SendBroken(const std::string& caller, const std::string& selector, bool nullRecord)
{
    const std::string name =
        caller + "/" + selector + (nullRecord ? " with no message record" : " with a null basic suite");
    Announce(name);
    const std::size_t firstCall = host_.log().Calls().size();
    void* const globals = host_.GlobalsWord();
    const HostError result = host_.SendBroken(caller, selector, nullRecord);
    if (result != kNoMessageRecord)
        Found("no-message", name, name + " returned " + CodeText(result) + ", not " + CodeText(kNoMessageRecord));
    if (host_.log().Calls().size() != firstCall) {
        const simhost::Call& call = host_.log().Calls()[firstCall];
        Found("no-message", name, name + " called " + call.operation + ", but such a message does nothing else",
              call.operation);
    }
    if (host_.GlobalsWord() != globals) Found("no-message", name, name + " changed the globals word");
    Discipline(name, false, result, firstCall);
    return result;
}

// There is no result or message to judge here, so just the misuses are collected, which catches
// suite calls made while the module's code is being torn down.
void Session::UnloadForGood()
{
    host_.module().Unload();
    Misuses("after the module was unloaded for good");
}

void Session::Misuses(const std::string& when)
{
    if (const int foreign = simhost::Host::TakeForeignCalls(); foreign > 0) {
        Found("thread", when,
              when + ": " + std::to_string(foreign) +
                  " suite call(s) came from a thread other than the one the host sent the message from; the host "
                  "refused them");
    }
    const std::vector<simhost::Violation>& violations = host_.ledger().Violations();
    for (; violationsSeen_ < violations.size(); ++violationsSeen_)
        Found(violations[violationsSeen_].rule.c_str(), when, when + ": " + violations[violationsSeen_].what);
}

// Tells from the call log why a Shutdown failed, and sends it again in one case. Acquisitions are
// counted in order: were kSuiteCount 5, a failure among the first five returns the result as it
// is, and the sixth is the one examined. If that one failed or gave a null table, the message is
// sent once more and the second result is returned.
HostError Session::Shutdown()
{
    const std::size_t firstCall = host_.log().Calls().size();
    const HostError result = Send(kSPInterfaceCaller, kShutdownSelector);
    if (result == 0) return result;
    // The acquisition after the list's, one per suite, is Shutdown's own.
    const std::vector<simhost::Call>& calls = host_.log().Calls();
    std::size_t acquired = 0;
    for (std::size_t k = firstCall; k < calls.size(); ++k) {
        const simhost::Call& call = calls[k];
        if (call.operation != "AcquireSuite") continue;
        if (++acquired <= kSuiteCount) {
            if (call.result != 0 || call.nullTable) return result;
        } else {
            if (call.result == 0 && !call.nullTable) return result;
            shutdownAgain_ = true;
            const HostError again = Send(kSPInterfaceCaller, kShutdownSelector);
            shutdownAgain_ = false;
            return again;
        }
    }
    return result;
}

HostError Session::Unload()
{
    return Checked(kSPAccessCaller, kUnloadSelector, nullptr, [this] { return host_.Unload(); });
}

// Both fields are set before the send, while the word is still what Unload left. A word that is
// not an allocated block leaves firstGoAfterReload_ false, so the next command is not expected to
// know its item. Discipline uses reloadedWith_ later to recognise the same block if a Shutdown
// leaves it.
HostError Session::Reload()
{
    reloadedWith_ = host_.GlobalsWord();
    firstGoAfterReload_ = host_.ledger().Blocks().contains(reloadedWith_);
    return Checked(kSPAccessCaller, kReloadSelector, nullptr, [this] { return host_.Reload(); });
}

HostError Session::Choose(simhost::MenuItem* item)
{
    return Send(kAIMenuCaller, kMenuGoSelector, simhost::MenuBar::Handle(item));
}

// The qualifier is needed: inside the class the plain name finds this member, which takes no
// argument.
std::vector<simhost::MenuItem*> Session::CommandItems() { return checks::CommandItems(host_); }

std::size_t Session::FindingBytes() const
{
    // A string longer than its own room takes a block of its own, with the allocator's word or two.
    const auto held = [](const std::string& text) {
        // Short text lies inside the string object and is already counted with the vector's
        // capacity. With 8-byte pointers, a string of capacity 40 on the heap counts as 40 + 1 +
        // 16 = 57 bytes.
        return text.capacity() > std::string().capacity() ? text.capacity() + 1 + 2 * sizeof(void*) : 0;
    };
    std::size_t bytes = findings_.capacity() * sizeof(Finding);
    for (const Finding& finding : findings_)
        bytes += held(finding.rule) + held(finding.message) + held(finding.call) + held(finding.text);
    return bytes;
}

// The two counts index the lists cleared here, so they must go back to 0 or later alerts and
// dialogs would be passed over. The counts for problems and violations stay, as those lists are
// not cleared. Call it between messages, because a message being checked holds a position in the
// call log.
void Session::ForgetChecked()
{
    host_.log().Clear();
    host_.ClearAlerts();
    host_.dialogs().ClearShown();
    alertsSeen_ = 0;
    dialogsSeen_ = 0;
}

// The guards are checked first, so that whatever this records is read below and charged to this
// message.
void Session::Discipline(const std::string& message, bool shutdown, HostError result, std::size_t firstCall)
{
    host_.CheckGuards("the end of the message");
    Misuses(message);
    const std::vector<std::string>& problems = host_.Problems();
    for (; problemsSeen_ < problems.size(); ++problemsSeen_)
        Found(host_.ProblemRule(problemsSeen_).c_str(), message, message + ": the host: " + problems[problemsSeen_]);

    const std::vector<simhost::Call>& calls = host_.log().Calls();
    bool releaseFailed = false;
    for (std::size_t k = firstCall; k < calls.size(); ++k) {
        const simhost::Call& call = calls[k];
        releaseFailed = releaseFailed || (call.operation == "ReleaseSuite" && call.result != 0);
        if (call.result != 0 && call.operation == "DisposeHandle") ++handlesGivenBack_;
        if (call.result != 0 && call.operation == "FreeBlock") ++blocksGivenBack_;
        // A template that does not decode is one of the host's problems above; one that is not there:
        if (!call.injected && call.operation == "Modal" && call.result == simhost::kNoSuchResource) {
            Found("dialog-template", message,
                  message + ": Modal (" + call.detail +
                      ") asked for a dialog template the module's resources do not hold: every dialog it runs "
                      "must be there",
                  "Modal " + call.detail);
        }
    }
    // The block is host memory the host may free itself, so a failed Shutdown may leave it.
    const auto reloaded = host_.ledger().Blocks().find(reloadedWith_);
    // Blocks whose FreeBlock failed are allowed for: with one such failure, one block left is
    // accepted and two are reported.
    const bool leftBlocks = shutdown && result == 0 && host_.ledger().Blocks().size() > blocksGivenBack_;
    // A block that is still there and was handed back at Reload is reported as lost globals
    // instead of as a plain leak, which names the cause.
    if (leftBlocks && reloaded != host_.ledger().Blocks().end()) {
        Found("globals", message,
              message + " returned 0 but left the block \"" + reloaded->second.name +
                  "\" allocated, which the globals word gave back at SP Access/Reload: Reload reads the word back, so "
                  "the module lost its block there");
    } else if (leftBlocks) {
        std::string names;
        for (const auto& [block, info] : host_.ledger().Blocks())
            names += (names.empty() ? "\"" : ", \"") + info.name + "\"";
        Found("block-free", message,
              message + " returned 0 but left " + std::to_string(host_.ledger().Blocks().size()) +
                  " block(s) allocated (" + names + "): every block must be freed by Shutdown");
    }
    // A failed release leaves suites held by design; the count is the host's to mend.
    releaseFailedBefore_ = releaseFailedBefore_ || releaseFailed;
    // Once a release has failed, in this message or an earlier one, the held count can no longer
    // be blamed on the module, so this check stays off for the rest of the session.
    if (!releaseFailedBefore_ && host_.ledger().SuitesHeld() > 0) {
        std::string names;
        for (const std::string& name : host_.ledger().HeldSuites())
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        Found("suite-release", message,
              message + " returned still holding " + names +
                  ": every suite acquired must be released once before the message returns");
    }
    if (host_.ledger().LiveHandles() > handlesGivenBack_) {
        Found("handle-dispose", message,
              message + " returned without giving " + std::to_string(host_.ledger().LiveHandles() - handlesGivenBack_) +
                  " selection handle(s) back to DisposeHandle: every handle the host hands out must be disposed");
        // Raises the allowance to what is live now. With 3 live and 1 given back, 2 are reported
        // and the allowance becomes 3; if the next message leaves a fourth, just that one is
        // reported.
        handlesGivenBack_ = host_.ledger().LiveHandles();
    }

    const std::vector<std::string>& alerts = host_.Alerts();
    const std::vector<simhost::ShownDialog>& shown = host_.dialogs().Shown();
    if (result == 0) {
        for (std::size_t k = alertsSeen_; k < alerts.size(); ++k)
            Found("alert-success", message,
                  message + " returned 0 but showed the error alert \"" + alerts[k] +
                      "\": the alert is for a failure only",
                  "ErrorAlert " + alerts[k]);
        for (std::size_t k = dialogsSeen_; k < shown.size(); ++k) {
            if (shown[k].resourceId == kErrorDialogId)
                Found("error-dialog-success", message,
                      message + " returned 0 but showed the Error dialog: it is for a failure only");
        }
    }
    // Unlike the checks above, this one applies to failed messages too.
    for (std::size_t k = dialogsSeen_; k < shown.size(); ++k) {
        if (shown[k].initResult != 0)
            Found("dialog-init", message,
                  message + ": the init procedure of \"" + shown[k].name + "\" returned " +
                      CodeText(shown[k].initResult) + ", not 0");
    }
    // Moved on after both dialog loops, since each starts from the old count.
    alertsSeen_ = alerts.size();
    dialogsSeen_ = shown.size();
}

}  // namespace checks
