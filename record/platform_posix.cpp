// The proxy's system calls on Linux, where it is built to test it with Slewline.so.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "record/platform.h"

namespace record {

namespace {

// Keeps everything up to and including the last slash: "/opt/a/x.so" gives "/opt/a/", length 7,
// and needs a capacity of 8 for the terminator. A name without a slash gives 0.
size_t CopyFolder(const char* file, PathChar* path, size_t capacity)
{
    const char* slash = strrchr(file, '/');
    if (slash == nullptr) return 0;
    const size_t length = static_cast<size_t>(slash - file) + 1;
    if (length + 1 > capacity) return 0;
    memcpy(path, file, length);
    path[length] = '\0';
    return length;
}

}  // namespace

size_t OwnFolder(PathChar* path, size_t capacity)
{
    Dl_info info;
    // The function's own address makes dladdr report the module this code was linked into, not the
    // host's executable.
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return 0;
    return CopyFolder(info.dli_fname, path, capacity);
}

size_t TemporaryFolder(PathChar* path, size_t capacity)
{
    const char* folder = getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp, so the folder has at least one
    // character and folder[length - 1] below is in bounds.
    if (folder == nullptr || folder[0] != '/') folder = "/tmp";
    const size_t length = strlen(folder);
    const bool slash = folder[length - 1] == '/';
    // Reserves room for a separator and the terminator, even if the folder already ends in a
    // slash.
    if (length + 2 > capacity) return 0;
    memcpy(path, folder, length);
    size_t end = length;
    if (!slash) path[end++] = '/';
    path[end] = '\0';
    return end;
}

void KeepLoaded()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&KeepLoaded), &info) == 0 || info.dli_fname == nullptr) return;
    // The extra reference is never given back, and RTLD_NODELETE keeps the module mapped after the
    // host's last dlclose.
    (void)dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

namespace {

struct Search {
    const char* fileName;
    const char* own;  // this module's path, which is no copy of the plug-in's
    char* where;
    size_t capacity;
    bool found;
};

int LookAt(dl_phdr_info* info, size_t /*size*/, void* data)
{
    Search& search = *static_cast<Search*>(data);
    const char* path = info->dlpi_name;
    if (path == nullptr) return 0;
    const char* slash = strrchr(path, '/');
    if (strcmp(slash != nullptr ? slash + 1 : path, search.fileName) != 0) return 0;
    if (search.own != nullptr && strcmp(path, search.own) == 0) return 0;
    search.found = true;
    (void)snprintf(search.where, search.capacity, "%s", path);
    return 1;
}

}  // namespace

bool LoadedByName(const PathChar* fileName, char* where, size_t capacity)
{
    Dl_info own;
    const bool known = dladdr(reinterpret_cast<void*>(&LoadedByName), &own) != 0 && own.dli_fname != nullptr;
    Search search{fileName, known ? own.dli_fname : nullptr, where, capacity, false};
    (void)dl_iterate_phdr(&LookAt, &search);
    return search.found;
}

bool FileExists(const PathChar* path)
{
    struct stat status;
    return stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

bool IsOwnFile(const PathChar* path)
{
    Dl_info info;
    struct stat own;
    struct stat other;
    if (dladdr(reinterpret_cast<void*>(&IsOwnFile), &info) == 0 || info.dli_fname == nullptr) return false;
    return stat(info.dli_fname, &own) == 0 && stat(path, &other) == 0 && own.st_dev == other.st_dev &&
           own.st_ino == other.st_ino;
}

void* LoadEntryPoint(const PathChar* path, const char* name, void** entry, char* reason, size_t reasonCapacity)
{
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        // The loader's reason begins with the path, which the proxy's message names already.
        const size_t length = strlen(path);
        if (error != nullptr && strncmp(error, path, length) == 0 && strncmp(error + length, ": ", 2) == 0)
            error += length + 2;
        (void)snprintf(reason, reasonCapacity, "%s", error != nullptr ? error : "the loader gave no reason");
        return nullptr;
    }
    *entry = dlsym(module, name);
    if (*entry == nullptr) {
        (void)snprintf(reason, reasonCapacity, "it exports no %s", name);
        dlclose(module);
        return nullptr;
    }
    return module;
}

void UnloadModule(void* module) { dlclose(module); }

bool CreateNewFile(const PathChar* path, LogFile* file)
{
    file->handle = nullptr;
    // O_EXCL makes open fail if the path exists, and O_APPEND puts each write at the end of the
    // file.
    file->descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    return file->descriptor >= 0;
}

bool WriteBytes(const LogFile& file, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(file.descriptor, bytes, size);
        if (written <= 0) return false;
        // write may take fewer bytes than asked: if 60 of 100 are taken, the next pass sends the
        // remaining 40.
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

uint64_t Microseconds()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void UtcNow(int fields[6])
{
    const time_t now = time(nullptr);
    tm utc{};
    if (gmtime_r(&now, &utc) == nullptr) utc = tm{};
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    const int values[6] = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
    memcpy(fields, values, sizeof values);
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

bool Readable(const void* address, size_t size)
{
    if (size == 0) return true;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(address);
    // Rejects a range that wraps past the top of the address space, which would put end below the
    // start and skip the loop.
    if (first + size < first) return false;
    // mincore fails with ENOMEM for any page of the range that is not mapped.
    char* at = const_cast<char*>(static_cast<const char*>(address)) - (first & (page - 1));
    const char* end = static_cast<const char*>(address) + size;
    unsigned char residency[64];
    while (at < end) {
        const auto left = static_cast<size_t>(end - at);
        // mincore fills one byte per page, so a pass covers at most the 64 pages residency can
        // hold: 262144 bytes with 4096-byte pages.
        const size_t span = left < 64 * page ? left : 64 * page;
        if (mincore(at, span, residency) != 0) return false;
        at += span;
    }
    return true;
}

size_t PathText(const PathChar* path, char* out, size_t capacity)
{
    const size_t length = strlen(path);
    if (length + 1 > capacity) return 0;
    memcpy(out, path, length + 1);
    return length;
}

}  // namespace record
