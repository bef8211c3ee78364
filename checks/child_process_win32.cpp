/*
 * Starts this program again through CreateProcessW and follows the child over two anonymous pipes
 * and a shared memory record. The child inherits the handles and learns the channel's and the
 * record's values from an environment variable, which ReportStream reads on its side. The parent
 * calls NextLine until the report ends, then Ending for the exit code in words and Unsent for the
 * record. Starts are made one at a time under a mutex, because inheritable handles and the
 * environment belong to the whole process. EndOnUnhandledException makes the child's exit code
 * carry the exception's code, which Ending relies on.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "checks/child_process.h"
#include "checks/report_channel.h"

namespace checks {

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with backslashes before a quote doubled.
std::wstring Quoted(const std::string& word)
{
    // Backslashes are counted and written only once the next character is known, since they are
    // special only before a quote. One backslash and a quote become three backslashes and a quote
    // (1 * 2 + 1); before any other character the count stays as it is. An empty word gives a pair
    // of quotes, so the argument is not lost.
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        // Through unsigned char, so that a byte above 127 is not sign-extended: 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    // The closing quote follows, so backslashes at the end are doubled: a word ending in one ends
    // in two, and the quote still closes the argument.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

LONG WINAPI EndWithTheCode(EXCEPTION_POINTERS* exception)
{
    // The exception's code becomes the exit code, from which the parent's Ending words the crash.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// A null handle is closed or was never opened. The process handle is kept until the destructor, so
// the exit code can be asked for again.
struct ChildProcess::State {
    PROCESS_INFORMATION process{};
    HANDLE channel = nullptr;  // the report
    HANDLE output = nullptr;   // what it prints
    HANDLE recordMapping = nullptr;
    UnsentLines* record = nullptr;
    bool ended = false;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, std::function<void(std::string)> printed)
    : state_(std::make_unique<State>()), printed_(std::move(printed))
{
    HANDLE writeEnd = nullptr;
    HANDLE channelEnd = nullptr;
    // Without security attributes the handles start out not inheritable; they are made so only
    // under the mutex below.
    if (!CreatePipe(&state_->output, &writeEnd, nullptr, 0)) throw std::runtime_error("cannot make a pipe");
    // Room for a step's findings, so that the child seldom waits for this process to read.
    if (!CreatePipe(&state_->channel, &channelEnd, nullptr, 1 << 16)) {
        CloseHandle(writeEnd);
        throw std::runtime_error("cannot make a pipe");
    }
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file, not by a file on disk; it
    // starts filled with zeros.
    state_->recordMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(UnsentLines), nullptr);
    if (state_->recordMapping != nullptr)
        state_->record = static_cast<UnsentLines*>(
            MapViewOfFile(state_->recordMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(UnsentLines)));
    if (state_->record == nullptr) {
        CloseHandle(writeEnd);
        CloseHandle(channelEnd);
        throw std::runtime_error("cannot map the checking process's record");
    }
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    // CreateProcessW may write into the command line it is given, so the line is built in a string
    // of its own and passed through data().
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
    // The handles are inheritable only while this child starts, so that a child another thread
    // starts does not hold them, which would keep this one's output from ending; the variable that
    // names them is this child's only for the same time.
    BOOL started = FALSE;
    {
        // Static, so that it is shared by all ChildProcess objects: every start in this process
        // takes its turn.
        static std::mutex starting;
        const std::lock_guard<std::mutex> hold(starting);
        for (HANDLE handle : {writeEnd, channelEnd, state_->recordMapping})
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        const std::wstring variable = Wide(kChannelVariable);
        // Handle values fit in 32 bits.
        const std::string value =
            std::to_string(HandleToULong(channelEnd)) + " " + std::to_string(HandleToULong(state_->recordMapping));
        SetEnvironmentVariableW(variable.c_str(), Wide(value).c_str());
        // TRUE lets the child inherit every handle marked inheritable at this moment. The null
        // environment gives it a copy of this process's own, with the variable just set.
        started =
            CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &state_->process);
        // A null value removes the variable, so that a process started later by other means does
        // not take these handles for its own.
        SetEnvironmentVariableW(variable.c_str(), nullptr);
        // This process keeps the mapping open, so only its inherit flag is cleared. The write ends
        // are closed instead, still under the mutex: the pipes can end only when the child's
        // copies are the last ones.
        SetHandleInformation(state_->recordMapping, HANDLE_FLAG_INHERIT, 0);
        CloseHandle(writeEnd);
        CloseHandle(channelEnd);
    }
    if (!started)
        throw std::runtime_error("cannot start a checking process (error " + std::to_string(GetLastError()) + ")");
}

ChildProcess::~ChildProcess()
{
    // Comes first, because it needs the process handle that is closed below.
    Kill();
    for (HANDLE handle : {state_->channel, state_->output, state_->process.hProcess, state_->process.hThread}) {
        if (handle != nullptr) CloseHandle(handle);
    }
    if (state_->record != nullptr) UnmapViewOfFile(state_->record);
    if (state_->recordMapping != nullptr) CloseHandle(state_->recordMapping);
}

ChildProcess::Read ChildProcess::NextLine(std::string& line, std::chrono::milliseconds limit)
{
    // An anonymous pipe cannot be waited on with a time limit, so both pipes are looked at in turn
    // with a short sleep between rounds.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            // A line that ended in CR LF loses both characters.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, end + 1);
            return Read::Line;
        }
        // Once the report has ended, what it printed is read to its end too.
        if (state_->channel == nullptr && state_->output == nullptr) return Read::End;
        bool any = false;
        for (HANDLE* pipe : {&state_->channel, &state_->output}) {
            if (*pipe == nullptr) continue;
            DWORD available = 0;
            char chunk[4096];
            DWORD got = 0;
            // ReadFile would block on an empty pipe, so it is called only when the peek found
            // bytes. An open pipe with nothing in it counts as open with got at 0; when the write
            // ends are closed and the pipe is drained, the peek fails and the pipe is closed
            // below.
            const bool open = PeekNamedPipe(*pipe, nullptr, 0, nullptr, &available, nullptr) &&
                              (available == 0 || (ReadFile(*pipe, chunk, sizeof chunk, &got, nullptr) && got > 0));
            if (pipe == &state_->channel) {
                buffer_.append(chunk, got);
            } else {
                HandLines(printedLine_, chunk, got, !open, printed_);
            }
            any = any || got > 0;
            if (!open) {
                CloseHandle(*pipe);
                *pipe = nullptr;
            }
        }
        // While bytes keep coming, the next round starts at once; the deadline and the sleep apply
        // only when both pipes had nothing.
        if (any) continue;
        // After the end of the report, a process started by the child may still hold the output
        // pipe open, so running out of time is then the end and not a timeout.
        if (std::chrono::steady_clock::now() >= deadline) return state_->channel == nullptr ? Read::End : Read::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::Kill()
{
    if (state_->ended || state_->process.hProcess == nullptr) return;
    // A child that has already ended keeps its own exit code; only a running one is ended, with
    // status 1.
    if (WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(state_->process.hProcess, 1);
    // TerminateProcess does not wait for the process to be gone; this does.
    Ending();
}

std::string ChildProcess::Ending()
{
    // Waits without limit, so call it only after the end of the report or a kill. On a child that
    // has ended it returns at once, so repeated calls give the same words.
    WaitForSingleObject(state_->process.hProcess, INFINITE);
    state_->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(state_->process.hProcess, &code);
    // Codes from 0xC0000000 up are the system's error statuses, such as an access violation. A
    // lower one is worded as a plain status: 0x80000003 gives 2147483651.
    if (code >= 0xC0000000u) {
        // Room enough: "0x", eight digits and the final null make 11 characters.
        char text[16];
        (void)std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("crashed (exception ") + text + ")";
    }
    // abort() ends with status 3.
    if (code != 0) return "ended the process with exit status " + std::to_string(code);
    return {};
}

std::vector<std::string> ChildProcess::Unsent() const
{
    return state_->record != nullptr ? LinesOf(*state_->record) : std::vector<std::string>{};
}

int ProcessorsAvailable()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    // Each round clears the lowest set bit, so the rounds count the processors: 1011 becomes 1010,
    // 1000, 0, which makes 3. An empty mask gives 1 below.
    for (; process != 0; process &= process - 1) ++count;
    return count > 0 ? count : 1;
}

void EndOnUnhandledException()
{
    // Turns off the system's error boxes, which would keep a crashed child waiting for someone to
    // close them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithTheCode);
}

namespace {
// Stays null when there is no channel, and ReportDescriptor then gives standard output.
HANDLE gReportHandle = nullptr;
}  // namespace

std::ostream& ReportStream()
{
    static std::ostream* stream = [] {
        const ChannelNumbers given = ChannelNumbersGiven();
        // The 32-bit number is widened back to a handle; 0 gives null, which means no channel.
        HANDLE const channel = ULongToHandle(given.channel);
        HANDLE const mapping = ULongToHandle(given.record);
        DWORD flags = 0;
        // Fails for a value that is not an open handle here, so a leftover variable leads to
        // standard output.
        if (channel == nullptr || !GetHandleInformation(channel, &flags)) return &std::cout;
        // Not passed on to anything the module starts.
        SetHandleInformation(channel, HANDLE_FLAG_INHERIT, 0);
        gReportHandle = channel;
        void* record = mapping != nullptr
                           ? MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(UnsentLines))
                           : nullptr;
        // The mapped view keeps the memory alive after its handle is closed.
        if (mapping != nullptr) CloseHandle(mapping);
        static ChannelBuffer buffer(
            [channel](const std::string& bytes) {
                std::size_t sent = 0;
                // Goes on until all bytes are written; a failed write or one of 0 bytes returns
                // false, so the loop cannot spin.
                while (sent < bytes.size()) {
                    DWORD wrote = 0;
                    if (!WriteFile(channel, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &wrote,
                                   nullptr) ||
                        wrote == 0)
                        return false;
                    sent += wrote;
                }
                return true;
            },
            static_cast<UnsentLines*>(record));
        static std::ostream out(&buffer);
        return &out;
    }();
    return *stream;
}

void* ReportDescriptor()
{
    // Runs first because it sets gReportHandle.
    ReportStream();
    return gReportHandle != nullptr ? gReportHandle : GetStdHandle(STD_OUTPUT_HANDLE);
}

}  // namespace checks
