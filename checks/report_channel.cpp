/*
 * Carries a child process's report lines to its checker. In the child, ChannelNumbersGiven reads
 * where to write, and a ChannelBuffer gathers stream output in pending_ until a flush hands it to
 * send_. With a record, Scan pulls completed step and message lines out of pending_ into the
 * record, so they are never sent once taken. On the checker's side, HandLines cuts received bytes
 * into lines and LinesOf reads what the record still holds. The record is the state both sides
 * share, and sync empties it once a batch has gone to send_.
 */
#include "checks/report_channel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "checks/runs.h"

namespace checks {

namespace {

// The parameter is a reference to the array, so sizeof gives 1024 and not a pointer's size. At
// most 1023 bytes are kept: a line of 2000 bytes loses its last 977, and the NUL lands in
// slot[1023].
void Keep(char (&slot)[1024], std::string_view line)
{
    const std::size_t length = std::min(line.size(), sizeof slot - 1);
    std::memcpy(slot, line.data(), length);
    slot[length] = '\0';
}

// strnlen stops at the array's end, so a slot whose NUL was overwritten yields 1024 bytes rather
// than a read past it.
std::string Bounded(const char (&slot)[1024]) { return {slot, strnlen(slot, sizeof slot)}; }

}  // namespace

std::vector<std::string> LinesOf(const UnsentLines& record)
{
    std::vector<std::string> out;
    // The step comes before its message, the order in which they were written; an empty slot gives
    // no line. Each line is a copy because the elements of an initializer list are const and could
    // not be moved from.
    for (std::string line : {Bounded(record.step), Bounded(record.message)}) {
        if (!line.empty()) out.push_back(std::move(line));
    }
    return out;
}

ChannelNumbers ChannelNumbersGiven()
{
    // Both numbers start at 0, which is what remains when the variable is unset or ends early: "12
    // 7" gives channel 12 and record 7, while "12" gives channel 12 and record 0.
    ChannelNumbers out;
    const char* given = std::getenv(kChannelVariable);
    if (given == nullptr) return out;
    const char* at = given;
    const char* end = given + std::strlen(given);
    for (unsigned long* number : {&out.channel, &out.record}) {
        while (at < end && *at == ' ') ++at;
        // from_chars skips no blanks itself, hence the loop before it. When it finds no digit,
        // next stays where it was, so in "x 7" the second number fails at the same x and both are
        // 0.
        const auto [next, error] = std::from_chars(at, end, *number);
        if (error != std::errc{}) *number = 0;
        at = next;
    }
    return out;
}

void HandLines(std::string& partial, const char* bytes, std::size_t count, bool end,
               const std::function<void(std::string)>& each)
{
    // What is left of an unfinished line waits in partial for the next call, so the caller must
    // pass the same string each time. "ab\ncd" hands over "ab" and keeps "cd"; a later "\r\n"
    // completes it, and "cd" is handed over without its '\r'.
    partial.append(bytes, count);
    std::size_t start = 0;
    for (std::size_t at = partial.find('\n'); at != std::string::npos; at = partial.find('\n', start)) {
        std::string line = partial.substr(start, at - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        each(std::move(line));
        start = at + 1;
    }
    // Erased once after the loop, because start and at are offsets into partial as it was; for the
    // same reason each must not change partial.
    partial.erase(0, start);
    if (end && !partial.empty()) each(std::exchange(partial, {}));
}

ChannelBuffer::int_type ChannelBuffer::overflow(int_type c)
{
    // The class sets up no put area, so single characters arrive here one by one. An eof carries
    // no character and only asks for a flush of such an area, so it is answered with success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    Scan();
    return c;
}

std::streamsize ChannelBuffer::xsputn(const char* text, std::streamsize count)
{
    pending_.append(text, static_cast<std::size_t>(count));
    Scan();
    return count;
}

int ChannelBuffer::sync()
{
    // Returning before the record is cleared matters: after a step line and a flush, pending_ is
    // empty because Scan moved the line out, and the record must go on naming the running step.
    if (pending_.empty()) return 0;
    // Sent before the record is cleared, so a process that dies inside send_ still leaves its step
    // there. Lines that could not be sent are dropped as well; the -1 tells the stream of the
    // failure.
    const bool sent = send_(pending_);
    pending_.clear();
    scanned_ = 0;
    if (record_ != nullptr) record_->step[0] = record_->message[0] = '\0';
    return sent ? 0 : -1;
}

void ChannelBuffer::Scan()
{
    if (record_ == nullptr) {
        // Without a record, step and message lines stay in pending_ and are sent like the others.
        scanned_ = pending_.size();
        return;
    }
    const std::string step = std::string(kLineMark) + "step ";
    const std::string message = std::string(kLineMark) + "message ";
    // scanned_ is the start of the first line not yet complete, so a line written in pieces is
    // looked at whole once its newline arrives.
    for (std::size_t end = pending_.find('\n', scanned_); end != std::string::npos;
         end = pending_.find('\n', scanned_)) {
        const std::string_view line = std::string_view(pending_).substr(scanned_, end - scanned_);
        const bool isStep = line.starts_with(step);
        if (isStep || line.starts_with(message)) {
            // Kept in the record alone: the checker needs them only when the process stops.
            Keep(isStep ? record_->step : record_->message, line);
            // The message kept so far belonged to the step before, and would otherwise be read as
            // part of the new one.
            if (isStep) record_->message[0] = '\0';
            // The following line slides down to scanned_, which therefore stays put. With
            // "result\n", a step line and "ab" pending, scanned_ becomes 7, the step line goes,
            // and "ab" waits at 7. The erase must follow Keep, since line is a view into pending_.
            pending_.erase(scanned_, end + 1 - scanned_);
            continue;
        }
        scanned_ = end + 1;
    }
}

}  // namespace checks
