// A session log's host side read against what the contract says a host does: the messages and
// their order, the caller and selector strings, and the shape of every answer. The first log from
// a real host shows at once where the contract's description of the host is wrong.
#pragma once

#include <string>
#include <vector>

#include "replay/session_log.h"

namespace replay {

struct ContractFinding {
    std::size_t line = 0;
    std::string rule;  // a short stable name of what the contract says
    std::string text;
};

std::vector<ContractFinding> CompareWithContract(const SessionLog& log);

}  // namespace replay
