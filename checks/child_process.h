// This program started again on one group of runs, so that a module that crashes or hangs ends only
// that process. It reports over a channel of its own (report_channel.h), read line by line, each
// read bounded in time; what it prints on its standard output and standard error, joined, is handed
// line by line to whoever started it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace checks {

class ChildProcess {
public:
    // Starts this program with args (not counting the program's own name); printed hears each line
    // it prints. Throws std::runtime_error with the system's reason.
    ChildProcess(const std::vector<std::string>& args, std::function<void(std::string)> printed);
    // Kills it when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    enum class Read { Line, End, Timeout };
    // The next line of its report (without the line end), the end of its report (and then of what
    // it printed), or nothing within limit.
    Read NextLine(std::string& line, std::chrono::milliseconds limit);
    void Kill();
    // Once its report has ended: "" for a normal exit with status 0, otherwise how it ended in words
    // ("crashed (signal 11, SIGSEGV)", "crashed (exception 0xC0000005)", "ended the process with
    // abort (signal 6, SIGABRT)", "ended the process with exit status 3").
    std::string Ending();
    // Once it has ended or been killed: the lines of its report it had written but not sent, the
    // step and the message it was in.
    std::vector<std::string> Unsent() const;

private:
    struct State;

    std::unique_ptr<State> state_;
    std::function<void(std::string)> printed_;
    std::string buffer_;
    std::string printedLine_;
};

// The processors this process may run on (its affinity, not every processor of the machine).
int ProcessorsAvailable();

// On Windows, in a child: an exception no one handles ends the process at once with its code, with
// no debugger and no dialog. Elsewhere nothing is needed.
void EndOnUnhandledException();

// In a child, the stream its report goes to: the channel the checker gave it, or standard output
// when it was started by hand (--child, --foreground). A flush sends what was written.
std::ostream& ReportStream();

// The descriptor (on Windows, the handle) that stream's lines go over, for a handler of a fault to
// write one last line to at once: standard output when there is no channel.
#if defined(_WIN32)
void* ReportDescriptor();
#else
int ReportDescriptor();
#endif

}  // namespace checks
