/*
 * Filters the recorded calls by exact operation name into copies that outlive Clear.
 */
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

}  // namespace simhost
