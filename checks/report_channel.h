// How a checking process reports to the checker that started it (child_process.h): its lines go
// over a channel of their own, not its standard output, which the module shares and may close;
// they are sent a step at a time, but for the step and the message running, which are kept in memory
// both processes map instead, for the checker to read when the process crashed or hung in them.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace checks {

// The environment variable that hands a child its channel and its record: two numbers, the
// channel's descriptor (a handle on Windows) and the record's.
inline constexpr const char* kChannelVariable = "SLEWLINE_CHECK_CHANNEL";

// The two numbers kChannelVariable gives a child, in order; 0 for one it lacks or that is not a
// whole number.
struct ChannelNumbers {
    unsigned long channel = 0;
    unsigned long record = 0;
};
ChannelNumbers ChannelNumbersGiven();

// The memory both map: the last "step" line not yet sent, and the last "message" line after it,
// each cut to fit and ended by a NUL.
struct UnsentLines {
    char step[1024];
    char message[1024];
};

// The record's lines, as the checker reads them: within their arrays whatever the child left there.
std::vector<std::string> LinesOf(const UnsentLines& record);

// Adds bytes to partial and hands each whole line in it (without its line end) to each; at the end,
// what is left too.
void HandLines(std::string& partial, const char* bytes, std::size_t count, bool end,
               const std::function<void(std::string)>& each);

// A child's report: the lines written, sent by send at each flush. With a record, its "step" and
// "message" lines go to the record alone, as they are written, and the others are sent.
class ChannelBuffer : public std::streambuf {
public:
    ChannelBuffer(std::function<bool(const std::string&)> send, UnsentLines* record)
        : send_(std::move(send)), record_(record)
    {
    }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // Looks at the lines completed since the last look.
    void Scan();

    std::function<bool(const std::string&)> send_;
    UnsentLines* record_;
    std::string pending_;
    std::size_t scanned_ = 0;
};

}  // namespace checks
