/*
 * Checks the conversion between a 32-bit code and a counted key whose first character is the
 * code's lowest byte. Reading is tried on short, long and empty keys, writing on its exact five
 * bytes, and then both together on codes with awkward byte values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/four_char_code.h"

namespace {

// The text must be at most 255 bytes, since the cast would wrap a larger size.
std::vector<unsigned char> Counted(const std::string& text)
{
    std::vector<unsigned char> out{static_cast<unsigned char>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TEST(FourCharCode, ReadsKeysInMemoryOrder)
{
    struct Case {
        std::string key;
        FourCharCode code;
    };
    // "ab" gives 0x61 + (0x62 << 8) = 0x6261, the upper two bytes staying zero.
    const Case cases[] = {
        {"dF!S", 0x53214664u},       // shown for "S!Fd"
        {"POTS", 0x53544F50u},       // "STOP"
        {"dF!Sextra", 0x53214664u},  // only the first four characters count
        {"ab", 0x00006261u},         // missing characters are zero bytes
        {"", 0u},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> counted = Counted(c.key);
        counted.resize(counted.size() + 4, 0xEE);  // what lies past the key must not be read as it
        EXPECT_EQ(ReadFourCharKey(counted.data()), c.code) << c.key;
    }
}

TEST(FourCharCode, WritesTheCodeLeastSignificantByteFirst)
{
    unsigned char buffer[6] = {0, 0, 0, 0, 0, '#'};
    WriteFourCharCode(0x53214664u, buffer);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), 4), "dF!S");
    EXPECT_EQ(buffer[5], '#');
}

TEST(FourCharCode, WriteThenReadGivesTheCodeBack)
{
    // 0x00010000 has zero bytes before its last nonzero one, so a reader that stopped at a zero
    // would lose it.
    for (FourCharCode code : {0x53214664u, 0x41424344u, 0x00010000u, 0xFFFFFFFFu}) {
        unsigned char buffer[5];
        WriteFourCharCode(code, buffer);
        EXPECT_EQ(ReadFourCharKey(buffer), code);
    }
}

}  // namespace
