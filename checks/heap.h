// How much memory this process has taken: what a module that leaks on every message makes grow.
#pragma once

#include <cstddef>
#include <optional>

namespace checks {

// The bytes of heap the process holds now (the C library's count natively, the address sanitizer's
// under it, the process's private memory on Windows); nullopt where the system does not tell.
std::optional<std::size_t> HeapInUse();

}  // namespace checks
