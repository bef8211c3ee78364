// One scenario's messages to a module in a fresh simulated host, and after each the boundary's
// discipline and what the contract says the message does (message_rules.h): what any plug-in of
// this interface must do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks/finding.h"
#include "simhost/host.h"

namespace checks {

// Thrown by a message after which the scenario cannot go on: its finding is in Findings().
struct ScenarioStops {};

class Session {
public:
    // announce, when given, hears each message's name before it is sent: what was running when
    // a module crashed or hung.
    explicit Session(simhost::Host& host, std::function<void(const std::string&)> announce = {})
        : host_(host), announce_(std::move(announce))
    {
        // So that an item a failed AddMenuItem left is known wherever the module passes it on.
        host_.behaviour().markFailedItems = true;
    }

    simhost::Host& host() { return host_; }

    // Each sends one message, then checks what the module left behind. An "Unload" that leaves the
    // globals word null while the module has a block, or a first command after "Reload" that does
    // not ask for the selection, throws ScenarioStops: the module has lost its block, and what
    // follows would only repeat that.
    HostError Startup() { return Send(kSPInterfaceCaller, kStartupSelector); }
    HostError About() { return Send(kSPInterfaceCaller, kAboutSelector); }
    // A Shutdown whose own acquisition of the blocks suite failed (or answered a null table) leaves
    // the block allocated; it is sent once more, as a host may, and that one frees it.
    HostError Shutdown();
    HostError Unload();
    HostError Reload();
    HostError Choose(simhost::MenuItem* item);
    HostError Send(const std::string& caller, const std::string& selector, MenuItemHandle item = nullptr,
                   simhost::NullName null = simhost::NullName::None);
    // Sends the message with no record, or with a null basic suite: the module answers
    // kNoMessageRecord and calls nothing.
    HostError SendBroken(const std::string& caller, const std::string& selector, bool nullRecord);
    // Gives the module back to the loader, as a host does after the last message, and looks at
    // what it called meanwhile (its destructors, a thread of its own).
    void UnloadForGood();
    // Forgets what the host recorded of the messages checked so far, its calls, alerts and dialogs
    // shown, which would otherwise grow the host's memory with every message of a long run.
    void ForgetChecked();
    // About how much of the heap the findings so far hold: the checker's own memory, which grows with
    // a module that breaks a rule at every message, not the module's.
    std::size_t FindingBytes() const;

    // The items the module added that carry out a command (not the ones a submenu hangs from), in
    // the order they were added.
    std::vector<simhost::MenuItem*> CommandItems();

    // What the last "Startup" returned, if one was sent.
    std::optional<HostError> StartupResult() const { return startup_; }

    // What went wrong so far, each naming its rule, the message and the call.
    const std::vector<Finding>& Findings() const { return findings_; }
    void Add(Finding finding) { findings_.push_back(std::move(finding)); }

private:
    // Announces the message, sends it with send, and checks what it left.
    HostError Checked(const std::string& caller, const std::string& selector, MenuItemHandle item,
                      const std::function<HostError()>& send);
    void Discipline(const std::string& message, bool shutdown, HostError result, std::size_t firstCall);
    // The calls from other threads and the misuses the ledger recorded since the last look, each a
    // finding of when.
    void Misuses(const std::string& when);
    void Found(const char* rule, const std::string& message, std::string text, std::string call = {})
    {
        findings_.push_back({rule, message, std::move(call), std::nullopt, std::move(text)});
    }
    void Announce(const std::string& message)
    {
        if (announce_) announce_(message);
    }

    simhost::Host& host_;
    std::function<void(const std::string&)> announce_;
    std::vector<checks::Finding> findings_;
    std::size_t violationsSeen_ = 0;
    std::size_t problemsSeen_ = 0;
    std::size_t alertsSeen_ = 0;
    std::size_t dialogsSeen_ = 0;
    std::optional<HostError> startup_;
    std::vector<std::string> kept_;       // the suites the module kept, held at the last message's end
    std::vector<std::string> forgotten_;  // those it kept before it was unloaded, which it knows no more
    bool releaseFailedBefore_ = false;
    void* reloadedWith_ = nullptr;     // the globals word the last "Reload" was sent, to read back
    bool shutdownAgain_ = false;       // the Shutdown being sent follows one whose own acquisition failed
    bool firstGoAfterReload_ = false;  // the next command is the first since it gave back a block
    // Handles and blocks the module gave back to a DisposeHandle or FreeBlock that failed: the host
    // still has them, and the module did its part. The handles count those an earlier message was
    // found to keep too, so that each message is told only of its own.
    std::size_t handlesGivenBack_ = 0;
    std::size_t blocksGivenBack_ = 0;
};

}  // namespace checks
