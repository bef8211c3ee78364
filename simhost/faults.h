// Fault injection: which suite calls fail, and with which code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slewline/messages.h"

namespace simhost {

struct FaultRule {
    std::string operation;  // empty: any call that answers with a code
    std::string detail;     // empty: any; otherwise the call's detail must equal it (a suite name)
    int nth = 1;            // the nth matching call fails; 0: every matching call
    HostError code = 0;
    int seen = 0;
};

class Faults {
public:
    // The nth call of operation (counted from 1 since the rule was made) fails with code.
    void FailNth(const std::string& operation, int nth, HostError code)
    {
        rules_.push_back({operation, "", nth, code});
    }
    // The nth call of operation with this detail, as the host logs it, fails with code.
    void FailNthOf(const std::string& operation, const std::string& detail, int nth, HostError code)
    {
        rules_.push_back({operation, detail, nth, code});
    }
    // The nth call of any operation that answers with a code fails: the fault sweep's knob.
    void FailCall(int nth, HostError code) { rules_.push_back({"", "", nth, code}); }
    // Every acquisition of the named suite fails: the host cannot supply it.
    void Unavailable(const std::string& suite, HostError code) { rules_.push_back({"AcquireSuite", suite, 0, code}); }
    // The nth acquisition of the named suite fails.
    void FailAcquire(const std::string& suite, int nth, HostError code)
    {
        rules_.push_back({"AcquireSuite", suite, nth, code});
    }
    void Clear()
    {
        rules_.clear();
        injected_ = 0;
        checked_ = 0;
        injectedCalls_.clear();
    }

    // Called for every call that answers with a code; the code to fail it with, if any.
    // shown, when given, is how the call is named in the lists of calls checked and failed, where
    // detail alone is what the rules match (an acquisition's suite name, its version shown too).
    std::optional<HostError> Check(std::string_view operation, std::string_view detail,
                                   std::optional<std::string_view> shown = std::nullopt);
    int Injected() const { return injected_; }
    // The calls a rule failed, in their order, as "operation detail".
    const std::vector<std::string>& InjectedCalls() const { return injectedCalls_; }
    // The rules in the order they were made, each with the count of the calls it matched.
    const std::vector<FaultRule>& Rules() const { return rules_; }
    // Whether a rule failed a call: its nth matching call came, or any for "every call".
    static bool Fired(const FaultRule& rule) { return rule.nth == 0 ? rule.seen > 0 : rule.seen >= rule.nth; }
    // How many calls that answer with a code were checked: the calls a fault could hit.
    int Checked() const { return checked_; }
    // With a record of them kept (off by default), the calls checked, as "operation detail".
    void RecordChecked(bool on) { recordChecked_ = on; }
    const std::vector<std::string>& CheckedCalls() const { return checkedCalls_; }

private:
    std::vector<FaultRule> rules_;
    int injected_ = 0;
    int checked_ = 0;
    bool recordChecked_ = false;
    std::vector<std::string> checkedCalls_;
    std::vector<std::string> injectedCalls_;
};

}  // namespace simhost
