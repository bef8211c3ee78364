// The proxy's system calls on Windows.
#include <windows.h>

#include "record/platform.h"

namespace record {

namespace {

// Passing the address of one of its own functions finds the module this code is linked into, where
// a null module name would give the process's executable. The reference count is left as it was,
// so the handle needs no FreeLibrary.
HMODULE OwnModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnModule), &module)) {
        return nullptr;
    }
    return module;
}

}  // namespace

size_t OwnFolder(PathChar* path, size_t capacity)
{
    HMODULE module = OwnModule();
    if (module == nullptr || capacity > 0x7FFFFFFF) return 0;
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(capacity));
    if (length == 0 || length >= capacity) return 0;
    for (size_t at = length; at > 0; --at) {
        if (path[at - 1] == L'\\' || path[at - 1] == L'/') {
            path[at] = L'\0';
            return at;
        }
    }
    return 0;
}

bool FileExists(const PathChar* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsOwnFile(const PathChar* path)
{
    wchar_t own[1024];
    HMODULE module = OwnModule();
    const DWORD length = module != nullptr ? GetModuleFileNameW(module, own, 1024) : 0;
    return length > 0 && length < 1024 && lstrcmpiW(own, path) == 0;
}

size_t TemporaryFolder(PathChar* path, size_t capacity)
{
    if (capacity > 0x7FFFFFFF) return 0;
    const DWORD length = GetTempPathW(static_cast<DWORD>(capacity), path);
    // When the buffer is too small the call returns the size it needs, hence the comparison with
    // capacity.
    return length == 0 || length >= capacity ? 0 : length;
}

// Pins the module until the process ends, so the tables, trampolines and log state handed around
// stay valid even after the host frees it.
void KeepLoaded()
{
    HMODULE module = nullptr;
    (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&KeepLoaded), &module);
}

bool LoadedByName(const PathChar* fileName, char* where, size_t capacity)
{
    // A name without a folder is compared with the file name of every module loaded.
    HMODULE module = GetModuleHandleW(fileName);
    // The recorder itself under the plug-in's name is no copy of the plug-in's.
    if (module == nullptr || module == OwnModule()) return false;
    wchar_t path[1024];
    const DWORD length = GetModuleFileNameW(module, path, 1024);
    if (length == 0 || length >= 1024 || PathText(path, where, capacity) == 0)
        lstrcpynA(where, "Slewline.aip", static_cast<int>(capacity));
    return true;
}

// On success the caller owns one load of the module and gives it back through UnloadModule. On
// failure the result is null, reason holds the text and *entry is untouched.
void* LoadEntryPoint(const PathChar* path, const char* name, void** entry, char* reason, size_t reasonCapacity)
{
    reason[0] = '\0';
    // The altered search path makes the loader look for the module's own dependencies in that
    // module's folder rather than the executable's.
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        const DWORD error = GetLastError();
        const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                            0, reason, static_cast<DWORD>(reasonCapacity), nullptr);
        if (length == 0) lstrcpynA(reason, "Windows gave no reason", static_cast<int>(reasonCapacity));
        // The system's sentence ends in a line break, which an alert does not need.
        for (DWORD at = length; at > 0 && (reason[at - 1] == '\r' || reason[at - 1] == '\n' || reason[at - 1] == '.');
             --at) {
            reason[at - 1] = '\0';
        }
        return nullptr;
    }
    FARPROC found = GetProcAddress(module, name);
    if (found == nullptr) {
        lstrcpynA(reason, "it exports no entry point PluginMain", static_cast<int>(reasonCapacity));
        FreeLibrary(module);
        return nullptr;
    }
    *entry = reinterpret_cast<void*>(found);
    return module;
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

bool CreateNewFile(const PathChar* path, LogFile* file)
{
    file->descriptor = -1;
    // CREATE_NEW fails when the name is taken, which is what makes CreateIn try its next number.
    // Append access puts each write at the end, and other programs may read the log while it is
    // open.
    file->handle =
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file->handle != INVALID_HANDLE_VALUE;
}

bool WriteBytes(const LogFile& file, const char* bytes, size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write may take only part of the chunk, so the loop goes on from there; zero bytes
        // written counts as failure, or it would never end.
        if (!WriteFile(file.handle, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

uint64_t Microseconds()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&now) || frequency.QuadPart <= 0) {
        return static_cast<uint64_t>(GetTickCount64()) * 1000u;
    }
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    const uint64_t rate = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder are scaled apart, because ticks * 1000000 would overflow 64
    // bits much sooner. At a rate of 10000000, 25000003 ticks give 2000000 + 500000.
    return ticks / rate * 1000000u + ticks % rate * 1000000u / rate;
}

void UtcNow(int fields[6])
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    fields[0] = now.wYear;
    fields[1] = now.wMonth;
    fields[2] = now.wDay;
    fields[3] = now.wHour;
    fields[4] = now.wMinute;
    fields[5] = now.wSecond;
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

bool Readable(const void* address, size_t size)
{
    const char* at = static_cast<const char*>(address);
    const char* end = at + size;
    if (end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(at, &region, sizeof region) == 0) return false;
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        // Touching a guard page raises an exception and clears its guard, so it counts as
        // unreadable although its protection bits allow reading.
        if (region.State != MEM_COMMIT || (region.Protect & readable) == 0 || (region.Protect & PAGE_GUARD) != 0) {
            return false;
        }
        // Continues at the end of the region, so a range across several regions passes only if
        // each one does.
        at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

size_t PathText(const PathChar* path, char* out, size_t capacity)
{
    if (capacity > 0x7FFFFFFF) return 0;
    const int length = WideCharToMultiByte(CP_UTF8, 0, path, -1, out, static_cast<int>(capacity), nullptr, nullptr);
    // The -1 makes the converted length include the terminator, which is not counted here.
    return length <= 0 ? 0 : static_cast<size_t>(length - 1);
}

}  // namespace record
