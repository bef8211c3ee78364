/*
 * Reads a whole file into memory after checking its kind and size, and turns each failure it
 * detects into one exception that names the path.
 */
#include "simhost/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace simhost {

std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    auto fail = [&](const std::string& reason) -> std::runtime_error {
        return std::runtime_error(path.string() + ": cannot read: " + reason);
    };
    std::error_code error;
    // Follows symbolic links, so a link to a regular file is accepted. The error_code form lets
    // the failure be reported in the common wording.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) throw fail(error.message());
    if (std::filesystem::is_directory(status)) throw fail("it is a directory");
    if (!std::filesystem::is_regular_file(status)) throw fail("it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw fail(error.message());
    // Compared before the buffer is allocated, so limit also bounds the memory used; a file of
    // exactly limit bytes is read.
    if (size > limit) {
        throw fail("it has " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                   " this host reads");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fail(std::error_code(errno, std::generic_category()).message());
    // As many bytes as the size said: a file that grows meanwhile is read no further.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read means the file shrank after its size was taken; an empty file passes with 0 of
    // 0 bytes.
    if (static_cast<std::size_t>(in.gcount()) != bytes.size()) throw fail("it became shorter while it was read");
    return bytes;
}

}  // namespace simhost
