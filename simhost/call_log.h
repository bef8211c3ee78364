// Every suite call the plug-in made, in order, with its key arguments and the answer it got.
#pragma once

#include <string>
#include <vector>

#include "slewline/messages.h"

namespace simhost {

struct Call {
    std::string operation;
    std::string detail;
    HostError result = 0;
    bool injected = false;    // the answer came from fault injection
    std::size_t message = 0;  // which message sent by the host (counted from 1) the call belongs to
    bool nullTable = false;   // an acquisition that answered success with a null table
};

class CallLog {
public:
    // Room for the calls of a usual run at once, so that the log is not copied as it grows.
    CallLog() { calls_.reserve(1024); }
    void Add(Call call) { calls_.push_back(std::move(call)); }
    void SetResult(std::size_t entry, HostError result) { calls_.at(entry).result = result; }
    void MarkNullTable()
    {
        if (!calls_.empty()) calls_.back().nullTable = true;
    }
    const std::vector<Call>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // The calls of one operation, in order.
    std::vector<Call> Of(const std::string& operation) const;
    std::size_t Count(const std::string& operation) const { return Of(operation).size(); }

private:
    std::vector<Call> calls_;
};

}  // namespace simhost
