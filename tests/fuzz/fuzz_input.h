// The fuzzer's bytes, read as the answers a host gives. Past the end every read gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// A property every input must keep; a broken one is a finding.
#define CHECK(condition)                \
    do {                                \
        if (!(condition)) std::abort(); \
    } while (0)

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    float Real()
    {
        uint32_t bits = Word();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A string of up to max bytes, its length from the input.
    std::string Text(std::size_t max)
    {
        std::size_t length = Byte();
        if (max > 255) length = length * 2 + (Byte() & 1);
        if (length > max) length = max;
        std::string out;
        for (std::size_t i = 0; i < length && offset_ < size_; ++i) out.push_back(static_cast<char>(Byte()));
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};
