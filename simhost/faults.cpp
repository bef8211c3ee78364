/*
 * Counts each checked call against the rules and answers with the code to fail it with, or
 * nothing.
 */
#include "simhost/faults.h"

namespace simhost {

std::optional<HostError> Faults::Check(std::string_view operation, std::string_view detail,
                                       std::optional<std::string_view> shown)
{
    ++checked_;
    const auto name = [&] {
        std::string text(operation);
        const std::string_view named = shown.value_or(detail);
        if (!named.empty()) text.append(" ").append(named);
        return text;
    };
    if (recordChecked_) checkedCalls_.push_back(name());
    std::optional<HostError> fault;
    for (FaultRule& rule : rules_) {
        if (!rule.operation.empty() && rule.operation != operation) continue;
        if (!rule.detail.empty() && rule.detail != detail) continue;
        ++rule.seen;
        // The earliest rule that is due gives the code, but the loop runs on so later rules still
        // count the call. With nth 2, the first match passes and the second fails.
        if (!fault && (rule.nth == 0 || rule.seen == rule.nth)) fault = rule.code;
    }
    if (fault) {
        ++injected_;
        injectedCalls_.push_back(name());
    }
    return fault;
}

}  // namespace simhost
