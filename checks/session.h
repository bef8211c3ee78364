// One scenario's messages to a module in a fresh simulated host, and the discipline of the boundary
// checked after each: what any plug-in of this interface must do, whatever its commands are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "simhost/host.h"

namespace checks {

class Session {
public:
    // announce, when given, hears each message's name before it is sent: what was running when
    // a module crashed or hung.
    explicit Session(simhost::Host& host, std::function<void(const std::string&)> announce = {})
        : host_(host), announce_(std::move(announce))
    {
    }

    simhost::Host& host() { return host_; }

    // Each sends one message, then checks what the module left behind.
    HostError Startup() { return Send(kSPInterfaceCaller, kStartupSelector); }
    HostError About() { return Send(kSPInterfaceCaller, kAboutSelector); }
    HostError Shutdown();
    HostError Unload();
    HostError Reload();
    HostError Choose(simhost::MenuItem* item);
    HostError Send(const std::string& caller, const std::string& selector, MenuItemHandle item = nullptr);

    // The items the module added that carry out a command (not the ones a submenu hangs from), in
    // the order they were added.
    std::vector<simhost::MenuItem*> CommandItems();

    // What went wrong so far, one line each, naming the message, the call or the suite.
    const std::vector<std::string>& Findings() const { return findings_; }
    void Finding(std::string text) { findings_.push_back(std::move(text)); }

private:
    // Announces the message, sends it with send, and checks what it left.
    HostError Checked(const std::string& name, const std::function<HostError()>& send);
    void CheckAfter(const std::string& message, HostError result, std::size_t firstCall);
    void Announce(const std::string& message)
    {
        if (announce_) announce_(message);
    }

    simhost::Host& host_;
    std::function<void(const std::string&)> announce_;
    std::vector<std::string> findings_;
    std::size_t violationsSeen_ = 0;
    std::size_t problemsSeen_ = 0;
    std::size_t alertsSeen_ = 0;
    std::size_t dialogsSeen_ = 0;
    bool releaseFailedBefore_ = false;
    // Handles and blocks the module gave back to a DisposeHandle or FreeBlock that failed: the host
    // still has them, and the module did its part.
    std::size_t handlesGivenBack_ = 0;
    std::size_t blocksGivenBack_ = 0;
};

// A failure code as people read it: the number, and its four characters when it has them.
std::string CodeText(HostError code);

}  // namespace checks
