#include "simhost/call_log.h"

namespace simhost {

std::vector<Call> CallLog::Of(const std::string& operation) const
{
    std::vector<Call> out;
    for (const Call& call : calls_) {
        if (call.operation == operation) out.push_back(call);
    }
    return out;
}

std::vector<std::string> CallLog::Lines() const
{
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const Call& call : calls_) out.push_back(call.detail.empty() ? call.operation : call.operation + " " + call.detail);
    return out;
}

}  // namespace simhost
