// The files a command writes, each whole or not at all: a temporary file made exclusively beside
// the target when the command starts, written, flushed to disk and renamed over the target at the
// end; on any failure the temporary files go and no target is touched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace slewline_host {

// Whether an output given as output ("-" for standard output) would write the file at path: the
// same file, or the same name once links are followed. Checked before any file is made.
bool WouldWrite(const std::string& output, const std::filesystem::path& path);

class OutputFiles {
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    OutputFiles(OutputFiles&& other) noexcept;
    OutputFiles& operator=(OutputFiles&&) = delete;

    // Checks the target of an option and makes its temporary file now, so that a path that cannot
    // be written fails before the plug-in runs; "-" is standard output. Following a symbolic link,
    // the file it leads to is written and the link stays. A target that exists must be a regular
    // file; its permission bits are kept. Throws InputError naming the path. Returns the index.
    std::size_t Add(const std::string& option, const std::string& path);

    std::ostream& Stream(std::size_t index);
    bool ToStandardOutput(std::size_t index) const;

    // Flushes the output's temporary file to disk and closes it; outputs written by threads of
    // their own each finish in their thread. Throws InputError.
    void Finish(std::size_t index);
    // Finishes every output not yet finished, then renames each over its target. Throws InputError.
    void Commit();

private:
    struct Target;
    std::vector<std::unique_ptr<Target>> targets_;
};

}  // namespace slewline_host
