// Reading a file the host does not trust: only a regular file, at most a given size, read in one go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace simhost {

// The file's bytes; throws std::runtime_error "PATH: cannot read: REASON" when the path is not a
// regular file (a directory, device or FIFO is never opened), cannot be read, or is larger than limit.
std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace simhost
