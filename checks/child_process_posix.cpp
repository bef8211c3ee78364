/*
 * Starts the running program again with its output on a pipe, then turns that pipe into lines and
 * the exit into words. The constructor leaves the pid and the pipe's read end in State; NextLine
 * fills buffer_ from the pipe and cuts lines off its front. Ending waits for the process and reaps
 * it, and Kill goes through Ending after SIGKILL, so the destructor leaves no zombie.
 */
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "checks/child_process.h"

namespace checks {

struct ChildProcess::State {
    pid_t pid = -1;
    int output = -1;
    // Once this is set the system may give pid to another process, so it must not be signalled or
    // waited for again.
    bool reaped = false;
    int status = 0;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args) : state_(std::make_unique<State>())
{
    int pipeEnds[2];
    // Closed on exec, so that a child started at the same time by another thread does not hold this
    // one's write end, which would keep its output from ending; the child's own copies are dup2's.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // Standard error joins the same pipe, so that what a crashing module or a sanitizer prints last
    // can be quoted in the step's finding.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<std::string> words = {"/proc/self/exe"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // These pointers lead into words, which must not change before the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn returns the error number rather than setting errno, hence strerror(failed)
    // below.
    const int failed = posix_spawn(&state_->pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report the end of the output.
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error(std::string("cannot start a checking process: ") + std::strerror(failed));
    }
    state_->output = pipeEnds[0];
}

ChildProcess::~ChildProcess()
{
    Kill();
    if (state_->output >= 0) close(state_->output);
}

ChildProcess::Read ChildProcess::NextLine(std::string& line, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return Read::Line;
        }
        // Worked out again on each pass, so that partial lines and interrupted calls do not extend
        // the limit; less than a millisecond rounds down to 0 and counts as Timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Read::Timeout;
        pollfd waiting{state_->output, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Read::Timeout;
        char chunk[4096];
        const ssize_t got = read(state_->output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // poll also wakes when the last write end closes; read gives what is left in the pipe
        // first, then 0.
        if (got <= 0) return Read::End;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

void ChildProcess::Kill()
{
    // A pid of 0 or -1 would make kill signal many processes instead of one.
    if (state_->pid <= 0 || state_->reaped) return;
    kill(state_->pid, SIGKILL);
    Ending();
}

std::string ChildProcess::Ending()
{
    if (!state_->reaped) {
        while (waitpid(state_->pid, &state_->status, 0) < 0 && errno == EINTR) {
        }
        state_->reaped = true;
    }
    const int status = state_->status;
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // The name comes without its prefix, "SEGV" for 11, and is null for a signal that has
        // none.
        const char* name = sigabbrev_np(signal);
        return "crashed (signal " + std::to_string(signal) + (name != nullptr ? std::string(", SIG") + name : "") + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return {};
}

int ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

void EndOnUnhandledException() {}

}  // namespace checks
