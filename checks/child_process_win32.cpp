/*
 * Starts the running program again with its output on an anonymous pipe, then turns that pipe into
 * lines and the exit code into words. The constructor builds one quoted command line and keeps the
 * process handles and the pipe's read end in State; NextLine polls the pipe and cuts lines from
 * buffer_. In the child, EndOnUnhandledException makes an exception's code the exit code, which
 * the parent's Ending recognises by its range. The process handle stays open until the destructor,
 * so Ending can read the code more than once.
 */
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "checks/child_process.h"

namespace checks {

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with backslashes before a quote doubled.
std::wstring Quoted(const std::string& word)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they need doubling. For
        // a\"b the count is 1 at the quote, so 1 * 2 + 1 = 3 are written before it: one literal
        // backslash and an escaped quote. Before another character they are written as they are.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    // Doubled because the closing quote follows: a word ending in one backslash would otherwise
    // escape it and run on into the next argument.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

LONG WINAPI EndWithTheCode(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

struct ChildProcess::State {
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;
    bool ended = false;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args) : state_(std::make_unique<State>())
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw std::runtime_error("cannot make a pipe");
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    for (const std::string& word : args) line += L" " + Quoted(word);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    // Standard error joins the same pipe, so that what a crashing module prints last can be quoted
    // in the step's finding.
    startup.hStdError = writeEnd;
    // The write end is inheritable only while this child starts, so that a child another thread
    // starts does not hold it, which would keep this one's output from ending.
    BOOL started = FALSE;
    {
        // Shared by all instances, because CreateProcessW with TRUE hands on every inheritable
        // handle of the process. The write end is closed before the lock is released, so the next
        // start cannot pass it on.
        static std::mutex starting;
        const std::lock_guard<std::mutex> hold(starting);
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        // CreateProcessW may write into the command line, so it gets the string's own buffer.
        started =
            CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &state_->process);
        CloseHandle(writeEnd);
    }
    if (!started) {
        CloseHandle(readEnd);
        throw std::runtime_error("cannot start a checking process (error " + std::to_string(GetLastError()) + ")");
    }
    state_->output = readEnd;
}

ChildProcess::~ChildProcess()
{
    Kill();
    if (state_->output != nullptr) CloseHandle(state_->output);
    if (state_->process.hProcess != nullptr) CloseHandle(state_->process.hProcess);
    if (state_->process.hThread != nullptr) CloseHandle(state_->process.hThread);
}

ChildProcess::Read ChildProcess::NextLine(std::string& line, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, end + 1);
            return Read::Line;
        }
        DWORD available = 0;
        // ReadFile on this pipe would block with no limit, so it is called only once bytes are
        // waiting. The peek fails when the pipe is empty and its write end is closed, which is the
        // end of the output.
        if (!PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr)) return Read::End;
        if (available > 0) {
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(state_->output, chunk, sizeof chunk, &got, nullptr) || got == 0) return Read::End;
            buffer_.append(chunk, got);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) return Read::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::Kill()
{
    if (state_->ended || state_->process.hProcess == nullptr) return;
    // The wait of 0 only asks whether the process still runs; one that has already exited keeps
    // its own code.
    if (WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(state_->process.hProcess, 1);
    Ending();
}

std::string ChildProcess::Ending()
{
    WaitForSingleObject(state_->process.hProcess, INFINITE);
    state_->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(state_->process.hProcess, &code);
    // Exception codes of error severity have the top two bits set, as 0xC0000005 has; smaller
    // codes are reported as an ordinary status, including the 1 that Kill gives.
    if (code >= 0xC0000000u) {
        char text[16];
        (void)std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("crashed (exception ") + text + ")";
    }
    if (code != 0) return "exited with status " + std::to_string(code);
    return {};
}

int ProcessorsAvailable()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    // Each step clears the lowest set bit, so the steps count the processors: 1011, 1010, 1000, 0
    // gives 3.
    for (; process != 0; process &= process - 1) ++count;
    return count > 0 ? count : 1;
}

void EndOnUnhandledException()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithTheCode);
}

}  // namespace checks
