// This program started again on one group of runs, so that a module that crashes or hangs ends only
// that process: its standard output and standard error, joined, read line by line, each read
// bounded in time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace checks {

class ChildProcess {
public:
    // Starts this program with args (not counting the program's own name); throws
    // std::runtime_error with the system's reason.
    explicit ChildProcess(const std::vector<std::string>& args);
    // Kills it when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    enum class Read { Line, End, Timeout };
    // The next line of its output (without the line end), the end of its output, or nothing
    // within limit.
    Read NextLine(std::string& line, std::chrono::milliseconds limit);
    void Kill();
    // Once its output has ended: "" for a normal exit with status 0, otherwise how it ended in words
    // ("crashed (signal 11, SIGSEGV)", "crashed (exception 0xC0000005)", "exited with status 3").
    std::string Ending();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string buffer_;
};

// The processors this process may run on (its affinity, not every processor of the machine).
int ProcessorsAvailable();

// On Windows, in a child: an exception no one handles ends the process at once with its code, with
// no debugger and no dialog. Elsewhere nothing is needed.
void EndOnUnhandledException();

}  // namespace checks
