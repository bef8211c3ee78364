#include "tools/slewline-host/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/temporary_files.h"

namespace slewline_host {

namespace {

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

#if defined(_WIN32)
long WriteSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int FlushToDisk(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
// Replaces the target in one step, as rename does on POSIX.
int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = EACCES;
    return -1;
}
#else
long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int FlushToDisk(int fd) { return ::fsync(fd); }
int CloseFile(int fd) { return ::close(fd); }
int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str());
}
#endif

// A stream buffer that writes to a file descriptor, remembering the first error.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd) : fd_(fd), buffer_(std::size_t{1} << 16)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        if (error_ != 0) return false;
        const char* at = pbase();
        while (at < pptr()) {
            long written = WriteSome(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                error_ = written < 0 ? errno : ENOSPC;
                return false;
            }
            at += written;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

// The file a path writes: symbolic links followed to the end, the folder made canonical.
std::filesystem::path Resolve(const std::string& given)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(given, error);
    if (error) throw InputError(given + ": cannot write: " + error.message());
    for (int hops = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)); ++hops) {
        if (hops == 40) throw InputError(given + ": cannot write: " + Reason(ELOOP));
        std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) throw InputError(given + ": cannot write: " + error.message());
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    std::filesystem::path folder = std::filesystem::canonical(path.parent_path(), error);
    return error ? path : folder / path.filename();
}

#if !defined(_WIN32)
mode_t CurrentUmask()
{
    // The mask is read by setting it; this runs before any thread starts.
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
#endif

}  // namespace

struct OutputFiles::Target {
    std::string option;
    std::string given;
    bool standardOutput = false;
    std::filesystem::path file;       // what is replaced
    std::filesystem::path temporary;  // made exclusively in the same folder
    int fd = -1;
    int slot = -1;  // where a signal handler finds the temporary file
    // The target that existed, opened for writing to prove that this user may replace it, held so
    // that the file renamed over at the end is checked to be the same one.
    int existingFd = -1;
    bool existed = false;
    std::unique_ptr<FileBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
    bool renamed = false;

    [[noreturn]] void Fail(const std::string& what, int error) const
    {
        throw InputError(given + ": " + what + ": " + Reason(error));
    }

    // The file to be replaced is the one checked when the command started: not another put in its
    // place, nor one that appeared meanwhile.
    void CheckStillTheSame() const
    {
#if !defined(_WIN32)
        struct stat now{};
        const bool there = ::stat(file.c_str(), &now) == 0;
        struct stat held{};
        if (!existed) {
            if (there) throw InputError(given + ": not replaced: the file appeared while the command ran");
            return;
        }
        if (!there || ::fstat(existingFd, &held) != 0 || held.st_dev != now.st_dev || held.st_ino != now.st_ino)
            throw InputError(given + ": not replaced: the file was replaced or removed while the command ran");
#endif
    }
};

OutputFiles::OutputFiles() = default;
OutputFiles::OutputFiles(OutputFiles&&) noexcept = default;

OutputFiles::~OutputFiles()
{
    for (const auto& target : targets_) {
        if (target->fd >= 0) (void)CloseFile(target->fd);
        if (target->existingFd >= 0) (void)CloseFile(target->existingFd);
        if (!target->temporary.empty() && !target->renamed) {
            std::error_code ignored;
            std::filesystem::remove(target->temporary, ignored);
        }
        ForgetTemporary(target->slot);
    }
}

std::size_t OutputFiles::Add(const std::string& option, const std::string& path)
{
    auto target = std::make_unique<Target>();
    target->option = option;
    target->given = path;
    if (path == "-") {
        target->standardOutput = true;
        targets_.push_back(std::move(target));
        return targets_.size() - 1;
    }
    if (path.empty()) throw InputError(option + ": an empty path");
    target->file = Resolve(path);
    if (target->file.filename().empty() || target->file.filename() == "." || target->file.filename() == "..")
        throw InputError(path + ": will not write: it names a folder, not a file");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target->file, error);
    const bool exists = std::filesystem::exists(status);
    if (exists && std::filesystem::is_directory(status)) throw InputError(path + ": will not write: it is a directory");
    if (exists && !std::filesystem::is_regular_file(status))
        throw InputError(path + ": will not write: it is not a regular file (a device, FIFO or socket)");
    // The folder as the user named it.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (!exists && !std::filesystem::is_directory(target->file.parent_path(), error))
        throw InputError(path + ": cannot write: the folder " + folder + " does not exist");
#if !defined(_WIN32)
    // Where the shell's > would refuse the file, so does this program, though it could rename a
    // new file over it: a write-protected file stays as it is.
    if (exists) {
        target->existed = true;
        target->existingFd = ::open(target->file.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (target->existingFd < 0) throw InputError(path + ": will not replace it: " + Reason(errno));
        struct stat opened{};
        if (::fstat(target->existingFd, &opened) != 0 || !S_ISREG(opened.st_mode))
            throw InputError(path + ": will not write: it is not a regular file (a device, FIFO or socket)");
    }
#endif

    std::string name = (target->file.parent_path() / ("." + target->file.filename().string() + ".XXXXXX")).string();
    target->fd = MakeTemporary(name, &target->slot);
    if (target->fd < 0) {
        const int reason = errno;
        if (reason == EACCES || reason == EPERM || reason == EROFS)
            throw InputError(path + ": cannot write in the folder " + folder + ": " + Reason(reason));
        target->Fail("cannot make a temporary file in the folder " + folder, reason);
    }
    target->temporary = name;
    // From here on the destructor removes the temporary file, whatever fails.
    targets_.push_back(std::move(target));
    Target& made = *targets_.back();
#if !defined(_WIN32)
    // An existing file keeps its permission bits, and its owner and group where this process may
    // give them; a new one gets what the umask allows.
    // The permissions of the file checked and held, not of whatever the name leads to now.
    struct stat existing{};
    const bool known = made.existingFd >= 0 && ::fstat(made.existingFd, &existing) == 0;
    const mode_t mode = known ? existing.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (known) (void)::fchown(made.fd, existing.st_uid, existing.st_gid);
    if (::fchmod(made.fd, mode) != 0) made.Fail("cannot set the permissions of a temporary file", errno);
#endif
    made.buffer = std::make_unique<FileBuffer>(made.fd);
    made.stream = std::make_unique<std::ostream>(made.buffer.get());
    return targets_.size() - 1;
}

std::ostream& OutputFiles::Stream(std::size_t index)
{
    Target& target = *targets_.at(index);
    return target.standardOutput ? std::cout : *target.stream;
}

bool OutputFiles::ToStandardOutput(std::size_t index) const { return targets_.at(index)->standardOutput; }

bool WouldWrite(const std::string& output, const std::filesystem::path& path)
{
    if (output == "-" || path == "-") return output == path;
    if (output.empty() || path.empty()) return false;
    const std::filesystem::path file = Resolve(output);
    std::error_code error;
    if (std::filesystem::equivalent(file, path, error)) return true;
    return Resolve(path.string()) == file;
}

void OutputFiles::Finish(std::size_t index)
{
    Target& target = *targets_.at(index);
    if (target.standardOutput) {
        std::cout.flush();
        if (!std::cout) throw InputError(target.option + " -: cannot write to standard output");
        return;
    }
    if (target.fd < 0) return;
    target.stream->flush();
    if (target.buffer->Error() != 0) target.Fail("cannot write", target.buffer->Error());
    if (FlushToDisk(target.fd) != 0) target.Fail("cannot write", errno);
    const int fd = target.fd;
    target.fd = -1;
    if (CloseFile(fd) != 0) target.Fail("cannot write", errno);
}

void OutputFiles::Commit()
{
    for (std::size_t index = 0; index < targets_.size(); ++index) Finish(index);
    // Every output is complete on disk before the first one replaces its target.
    for (const auto& target : targets_) {
        if (target->standardOutput) continue;
        target->CheckStillTheSame();
    }
    for (const auto& target : targets_) {
        if (target->standardOutput) continue;
        if (ReplaceFile(target->temporary, target->file) != 0) target->Fail("cannot replace the file", errno);
        target->renamed = true;
        ForgetTemporary(target->slot);
    }
}

}  // namespace slewline_host
