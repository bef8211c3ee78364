/*
 * Builds a whole PNG in memory from RGB rows and then writes it out in one go. WritePng puts a
 * filter byte before each row, wraps the rows in a zlib stream that stores them uncompressed, and
 * passes header, pixels and end mark to Chunk, which frames each with its length and CRC. A pixel
 * count that does not fit the size throws before the file is opened.
 */
#include "simhost/png.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

namespace simhost {

namespace {

uint32_t Crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0)
{
    // Built on the first call: entry n is the remainder of the single byte n, so the loop below
    // handles a byte per step instead of a bit.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverted on entry and again on return, so an earlier result passed as crc continues that
    // checksum.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Chunk(std::vector<uint8_t>& file, const char type[5], const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the CRC below covers the four type letters as well.
    PutBig32(file, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    PutBig32(file, Crc32(body.data(), body.size()));
}

}  // namespace

void WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    // Widened before multiplying, so the product is not cut to 32 bits.
    if (rgb.size() != std::size_t{width} * height * 3)
        throw std::invalid_argument("pixel data does not match the size");
    // Each row starts with filter type 0.
    std::vector<uint8_t> raw;
    // One filter byte per row: a 2 by 2 picture takes 2 * (6 + 1) = 14 bytes.
    raw.reserve((std::size_t{width} * 3 + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = rgb.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width * 3);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{width} * 3));
    }
    // A zlib stream of stored blocks.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // The Adler-32 sums run over the filtered rows, not the block headers. Reducing at each step
    // keeps both below 65536, so they pack into one 32-bit value.
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465,
    // the second marked final.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + size >= raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(size));
        zlib.push_back(static_cast<uint8_t>(size >> 8));
        // The length is repeated with its bits inverted: 4465 is stored as 71 11, then 8E EE.
        zlib.push_back(static_cast<uint8_t>(~size));
        zlib.push_back(static_cast<uint8_t>(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (raw.empty()) break;
    }
    PutBig32(zlib, b << 16 | a);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", zlib);
    Chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers it too.
    if (!out) throw std::runtime_error(path.string() + ": cannot write the picture");
}

}  // namespace simhost
