/*
 * Tests the in-place conversions between zero-terminated text and counted strings, which hold
 * their length in the first byte and need no terminator. Text of n characters takes n + 1 bytes in
 * either form, so it only shifts by one place within the caller's buffer. A '#' just past that
 * space reveals a write beyond it. One byte counts to 255 at most, hence the lengths tried around
 * that limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/counted_string.h"

namespace {

// A zero-terminated text in a buffer with room for the terminator and a sentinel after it.
std::vector<char> Buffer(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    buffer.push_back('#');
    return buffer;
}

TEST(CountedString, ConvertsTextsUpTo255Bytes)
{
    for (std::size_t length : {0u, 1u, 8u, 254u, 255u}) {
        std::string text(length, 'x');
        // A last character unlike the others exposes a shift that drops or repeats one, which a
        // run of equal letters would hide.
        if (length > 0) text.back() = 'z';
        std::vector<char> buffer = Buffer(text);
        unsigned char* counted = ToCountedString(buffer.data());
        ASSERT_EQ(counted, reinterpret_cast<unsigned char*>(buffer.data())) << length;
        EXPECT_EQ(counted[0], length);
        EXPECT_EQ(std::string(buffer.data() + 1, length), text);
        EXPECT_EQ(buffer[length + 1], '#') << "nothing is written past the old terminator";
    }
}

TEST(CountedString, RefusesTextsOf256BytesAndLeavesThemAlone)
{
    for (std::size_t length : {256u, 300u}) {
        std::vector<char> buffer = Buffer(std::string(length, 'y'));
        // Copied before the call because the conversion works in the buffer itself; a refusal must
        // leave even the first byte as it was.
        std::vector<char> before = buffer;
        EXPECT_EQ(ToCountedString(buffer.data()), nullptr) << length;
        EXPECT_EQ(buffer, before);
    }
}

TEST(CountedString, StopsMeasuringAt256BytesWithoutATerminator)
{
    // Exactly 256 bytes and no terminator: the measure must not read past them.
    std::vector<char> buffer(256, 'q');
    EXPECT_EQ(ToCountedString(buffer.data()), nullptr);
}

TEST(CountedString, TerminatesInPlace)
{
    for (std::size_t length : {0u, 1u, 4u, 255u}) {
        // For length 4 this is 6 bytes: the count at 0, text at 1 to 4, '#' at 5. Afterwards the
        // text is at 0 to 3 and the terminator at 4.
        std::vector<unsigned char> buffer(length + 2, '#');
        buffer[0] = static_cast<unsigned char>(length);
        for (std::size_t i = 1; i <= length; ++i) buffer[i] = static_cast<unsigned char>('a' + i % 26);
        std::string expected(buffer.begin() + 1, buffer.begin() + 1 + static_cast<std::ptrdiff_t>(length));
        char* text = ToTerminatedString(buffer.data());
        EXPECT_EQ(std::string(text), expected);
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(buffer[length + 1], '#');
    }
}

TEST(CountedString, RoundTripsAnyText)
{
    std::vector<char> buffer = Buffer("Slewline -45");
    // The counted form starts where the text did, so the inner result can be passed straight on;
    // 12 characters are well within the limit, so it is not null.
    ToTerminatedString(ToCountedString(buffer.data()));
    EXPECT_STREQ(buffer.data(), "Slewline -45");
}

}  // namespace
