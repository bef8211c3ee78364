// Writes pictures as PNG files, uncompressed: enough for screenshots, with no library needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace simhost {

// rgb holds width * height pixels, three bytes each, rows from the top. Throws std::runtime_error.
void WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

}  // namespace simhost
