/*
 * Starts this program again through posix_spawn and follows the child over two pipes and one
 * shared memory record. The constructor sets these up and names the channel and the record to the
 * child in an environment variable; in the child, ReportStream reads that variable and builds its
 * stream on them. In the parent, NextLine is called until the report ends, then Ending reaps the
 * child and puts its status into words, and Unsent reads the record. Kill and the destructor may
 * come at any point, since State notes what is still open and whether the child has been reaped.
 */
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "checks/child_process.h"
#include "checks/report_channel.h"

namespace checks {

namespace {

// Where a child finds its channel and its record.
constexpr int kChannelFd = 3;
constexpr int kRecordFd = 4;

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// fd moved above the descriptors a child's are put at, so that putting one there replaces no other.
int Above(int fd)
{
    // The lowest free descriptor from 10 up, well clear of 0 to 4. Were the record's descriptor 3,
    // for example, putting the channel at 3 in the child would replace it before it was copied to
    // 4. The old descriptor is closed whether or not the move worked, so the caller must use only
    // the returned one.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    if (moved < 0) throw SystemError("cannot move a descriptor");
    return moved;
}

}  // namespace

// A descriptor of -1 is closed or was never opened, and NextLine sets it back to -1 at the end of
// a pipe, so that the destructor does not close it twice.
struct ChildProcess::State {
    pid_t pid = -1;
    int channel = -1;  // the report
    int output = -1;   // what it prints
    UnsentLines* record = nullptr;
    // Once the child is reaped the system may give its pid to another process, so from then on it
    // must be neither signalled nor waited for.
    bool reaped = false;
    int status = 0;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, std::function<void(std::string)> printed)
    : state_(std::make_unique<State>()), printed_(std::move(printed))
{
    // Each end is closed on exec, so that a child started at the same time by another thread does
    // not hold this one's write ends, which would keep its output from ending; the child's own
    // copies are dup2's.
    int outputEnds[2];
    int channelEnds[2];
    if (pipe2(outputEnds, O_CLOEXEC) != 0) throw SystemError("cannot make a pipe");
    state_->output = outputEnds[0];
    if (pipe2(channelEnds, O_CLOEXEC) != 0) {
        close(outputEnds[1]);
        throw SystemError("cannot make a pipe");
    }
    state_->channel = channelEnds[0];
    const int channelEnd = Above(channelEnds[1]);
    const int recordFd = Above(memfd_create("slewline-check-record", MFD_CLOEXEC));
    void* mapped = MAP_FAILED;
    // A new memory file has length 0, and touching a mapped page beyond its end raises SIGBUS, so
    // it is sized before it is mapped. The mapping is shared, so what the child writes there can
    // still be read here after it has crashed.
    if (ftruncate(recordFd, sizeof(UnsentLines)) == 0)
        mapped = mmap(nullptr, sizeof(UnsentLines), PROT_READ | PROT_WRITE, MAP_SHARED, recordFd, 0);
    if (mapped == MAP_FAILED) {
        close(outputEnds[1]);
        close(channelEnd);
        close(recordFd);
        throw SystemError("cannot map the checking process's record");
    }
    state_->record = static_cast<UnsentLines*>(mapped);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: outputEnds[1] was not moved by Above and may itself be 3 or 4, so it is
    // copied to 1 and 2 before those two numbers are replaced. The copies made by dup2 do not
    // carry the close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
    // Standard error joins the same pipe, so that what a crashing module or a sanitizer prints last
    // can be quoted in the step's finding.
    posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channelEnd, kChannelFd);
    posix_spawn_file_actions_adddup2(&actions, recordFd, kRecordFd);
    std::vector<std::string> words = {"/proc/self/exe"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv points into the strings of words, which must not be changed or moved until the spawn is
    // done.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The environment as it is, with the channel's variable said anew.
    const std::string prefix = std::string(kChannelVariable) + "=";
    // With the numbers above, the value after the equals sign is "3 4": the channel, then the
    // record.
    std::string variable = prefix + std::to_string(kChannelFd) + " " + std::to_string(kRecordFd);
    std::vector<char*> environment;
    // An entry of the same name is left out, as there is one when this process is itself a child;
    // with two entries, a lookup could find the old one.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.push_back(*entry);
    }
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    // posix_spawn returns the error number instead of setting errno, which is why the failure
    // below is worded from its result and can wait until the descriptors are closed.
    const int failed = posix_spawn(&state_->pid, "/proc/self/exe", &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // A pipe ends for its reader only when every write end is closed, so this process must drop
    // its own or NextLine would never see the end. The record's mapping outlives its descriptor.
    close(outputEnds[1]);
    close(channelEnd);
    close(recordFd);
    if (failed != 0) throw std::runtime_error(std::string("cannot start a checking process: ") + std::strerror(failed));
}

ChildProcess::~ChildProcess()
{
    // Comes first, so that the child is dead and reaped before its pipes and record go away.
    Kill();
    if (state_->channel >= 0) close(state_->channel);
    if (state_->output >= 0) close(state_->output);
    if (state_->record != nullptr) munmap(state_->record, sizeof(UnsentLines));
}

ChildProcess::Read ChildProcess::NextLine(std::string& line, std::chrono::milliseconds limit)
{
    // One deadline for the whole call, so that output which completes no report line cannot keep
    // extending the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return Read::Line;
        }
        // Once the report has ended, what it printed is read to its end too.
        if (state_->channel < 0 && state_->output < 0) return Read::End;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With the report over, only printed output is left, and a process started by the child
        // may hold that pipe open for long; running out of time then counts as the end.
        if (left.count() <= 0) return state_->channel < 0 ? Read::End : Read::Timeout;
        // poll skips a descriptor of -1 and leaves its revents at 0, so a closed pipe needs no
        // case of its own.
        pollfd waiting[2] = {{state_->channel, POLLIN, 0}, {state_->output, POLLIN, 0}};
        const int ready = poll(waiting, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Read::End;
        if (ready == 0) continue;
        for (int k = 0; k < 2; ++k) {
            int& fd = k == 0 ? state_->channel : state_->output;
            // Tests for any event, not just POLLIN: a closed write end may show as POLLHUP alone,
            // and the read must still happen to find the end.
            if (fd < 0 || waiting[k].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            // End of file (0) and a failed read (-1) both add no bytes and close the pipe below.
            const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (k == 0) {
                buffer_.append(chunk, count);
            } else {
                HandLines(printedLine_, chunk, count, got <= 0, printed_);
            }
            if (got <= 0) {
                close(fd);
                fd = -1;
            }
        }
    }
}

void ChildProcess::Kill()
{
    // The pid check matters: kill with -1 would signal every process this one may signal, and with
    // 0 its whole process group.
    if (state_->pid <= 0 || state_->reaped) return;
    kill(state_->pid, SIGKILL);
    // Reaps the child, so that no zombie stays behind; a later call of Ending answers from the
    // kept status.
    Ending();
}

std::string ChildProcess::Ending()
{
    // Blocks until the child has ended, so call it only after the end of the report or a kill. The
    // wait happens once; later calls word the same status again.
    if (!state_->reaped) {
        while (waitpid(state_->pid, &state_->status, 0) < 0 && errno == EINTR) {
        }
        state_->reaped = true;
    }
    const int status = state_->status;
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Gives the name without "SIG", or null for a number it does not know, and then only the
        // number is shown.
        const char* name = sigabbrev_np(signal);
        const std::string which =
            "(signal " + std::to_string(signal) + (name != nullptr ? std::string(", SIG") + name : "") + ")";
        // abort() ends the process on purpose: no crash.
        return (signal == SIGABRT ? "ended the process with abort " : "crashed ") + which;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "ended the process with exit status " + std::to_string(WEXITSTATUS(status));
    return {};
}

std::vector<std::string> ChildProcess::Unsent() const
{
    return state_->record != nullptr ? LinesOf(*state_->record) : std::vector<std::string>{};
}

int ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's processor mask is larger than cpu_set_t; one processor is
    // then assumed.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

void EndOnUnhandledException() {}

namespace {
int gReportDescriptor = STDOUT_FILENO;
}  // namespace

std::ostream& ReportStream()
{
    // Set up once, on the first call; later calls return the same stream, even if the variable has
    // changed since.
    static std::ostream* stream = [] {
        // Descriptors 0 to 2 are the process's own: a channel is above them.
        const ChannelNumbers given = ChannelNumbersGiven();
        // A number beyond int would change in the cast, so it is refused as 0 to 2 are: 2 gives
        // -1, 3 gives 3.
        const auto descriptor = [](unsigned long number) {
            return number > STDERR_FILENO && number <= INT_MAX ? static_cast<int>(number) : -1;
        };
        const int numbers[2] = {descriptor(given.channel), descriptor(given.record)};
        // F_GETFD fails on a descriptor that is not open, so a leftover variable leads to standard
        // output.
        if (numbers[0] < 0 || fcntl(numbers[0], F_GETFD) < 0) return &std::cout;
        void* mapped = numbers[1] < 0
                           ? MAP_FAILED
                           : mmap(nullptr, sizeof(UnsentLines), PROT_READ | PROT_WRITE, MAP_SHARED, numbers[1], 0);
        // Not passed on to anything the module starts.
        fcntl(numbers[0], F_SETFD, FD_CLOEXEC);
        // The mapping stays after the close. Without a mapping the channel still works, and the
        // buffer gets null for its record.
        if (numbers[1] >= 0) close(numbers[1]);
        const int fd = numbers[0];
        gReportDescriptor = fd;
        static ChannelBuffer buffer(
            [fd](const std::string& bytes) {
                std::size_t sent = 0;
                // write may take only part of the bytes, so it goes on from where it stopped;
                // false tells the buffer that the channel failed.
                while (sent < bytes.size()) {
                    const ssize_t wrote = write(fd, bytes.data() + sent, bytes.size() - sent);
                    if (wrote < 0 && errno == EINTR) continue;
                    if (wrote <= 0) return false;
                    sent += static_cast<std::size_t>(wrote);
                }
                return true;
            },
            mapped == MAP_FAILED ? nullptr : static_cast<UnsentLines*>(mapped));
        static std::ostream channel(&buffer);
        return &channel;
    }();
    return *stream;
}

int ReportDescriptor()
{
    // Called for its effect: it sets gReportDescriptor when there is a channel.
    ReportStream();
    return gReportDescriptor;
}

}  // namespace checks
