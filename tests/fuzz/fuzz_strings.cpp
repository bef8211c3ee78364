// The counted-string and four-character conversions on any bytes.
#include <cstdlib>
#include <vector>

#include "strings/counted_string.h"
#include "strings/four_char_code.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    // A text as a host or a caller leaves it: terminated, or at least 256 bytes without one.
    std::string text = input.Text(400);
    // The text may hold zero bytes of its own, so the length measured below can be shorter than
    // the text even when no terminator is added.
    bool terminated = input.Byte() & 1;
    std::vector<char> buffer(text.begin(), text.end());
    if (terminated) {
        buffer.push_back('\0');
    } else if (buffer.size() < 256) {
        buffer.resize(256, 'x');
    }
    // The conversion works in place, so the original bytes are kept for comparison.
    std::vector<char> before = buffer;
    std::size_t length = strnlen(buffer.data(), buffer.size());
    unsigned char* counted = ToCountedString(buffer.data());
    // One length byte holds at most 255: a text of 255 converts, while one of 256 is refused and
    // its buffer must stay unchanged.
    if (length >= 256) {
        CHECK(counted == nullptr);
        CHECK(buffer == before);
    } else {
        CHECK(counted == reinterpret_cast<unsigned char*>(buffer.data()));
        CHECK(counted[0] == length);
        CHECK(std::memcmp(counted + 1, before.data(), length) == 0);
        char* back = ToTerminatedString(counted);
        CHECK(std::strlen(back) == length);
        CHECK(std::memcmp(back, before.data(), length) == 0);
    }

    // Any counted string, in a buffer exactly its length byte plus one.
    std::string raw = input.Text(255);
    // With no spare byte, a read or write past the counted text leaves the allocation, where a
    // sanitizer sees it.
    std::vector<unsigned char> countedBuffer(raw.size() + 1);
    countedBuffer[0] = static_cast<unsigned char>(raw.size());
    std::memcpy(countedBuffer.data() + 1, raw.data(), raw.size());
    FourCharCode code = ReadFourCharKey(countedBuffer.data());
    // Characters the key lacks must read as zero: for a text of 2, bits 16 to 31 are checked.
    for (std::size_t i = raw.size(); i < 4; ++i) CHECK(((code >> (8 * i)) & 0xFF) == 0);
    ToTerminatedString(countedBuffer.data());
    CHECK(std::memcmp(countedBuffer.data(), raw.data(), raw.size()) == 0);
    // Dropping the length byte frees exactly the room the terminator needs.
    CHECK(countedBuffer[raw.size()] == 0);

    // A length byte of 4 and the four characters, with no terminator.
    unsigned char written[5];
    FourCharCode any = input.Word();
    WriteFourCharCode(any, written);
    CHECK(written[0] == 4);
    CHECK(ReadFourCharKey(written) == any);
    return 0;
}
