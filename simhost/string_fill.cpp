#include "simhost/string_fill.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "simhost/pages.h"

namespace simhost {

namespace {

// Memory that is never accessible, and the address the fill writes: its middle, so that a field at
// any offset up to half of it from a pointer read out of a filled buffer still lies within.
constexpr std::size_t kTrapBytes = std::size_t{64} * 1024;
std::atomic<std::uintptr_t> gTrap{0};
char gWords[320] = {};

std::uintptr_t Trap()
{
    if (gTrap.load() == 0) gTrap.store(reinterpret_cast<std::uintptr_t>(ReserveNoAccess(kTrapBytes)));
    return gTrap.load();
}

}  // namespace

// Not watched by the address sanitizer, so that a buffer smaller than it says is found as in every
// other build: by the module's use of what follows it.
__attribute__((no_sanitize("address"))) void FillWithTrap(char* buffer, std::size_t from, std::size_t to,
                                                          const std::string& words)
{
    if (from >= to) return;
    const std::size_t length = std::min(words.size(), sizeof gWords - 1);
    std::memcpy(gWords, words.data(), length);
    gWords[length] = '\0';
    const std::uintptr_t value = Trap() + kTrapBytes / 2;
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (std::size_t k = from; k < to; ++k) {
        const auto at = reinterpret_cast<std::uintptr_t>(buffer + k);
        buffer[k] = static_cast<char>(bytes[at % sizeof value]);
    }
}

LockedWords TrapAt(std::uintptr_t address)
{
    const std::uintptr_t trap = gTrap.load();
    if (trap == 0 || address < trap || address - trap >= kTrapBytes) return {nullptr, nullptr};
    return {"index-string", gWords};
}

}  // namespace simhost
