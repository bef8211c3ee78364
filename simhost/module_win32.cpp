// The Win32 back end: the operating system's loader, and the resources inside the loaded module.
#include <windows.h>

#include "simhost/module.h"
#include "simhost/module_image.h"

namespace simhost {

namespace {

// The system's text for the last error, with the module's name where the text has an insert.
std::string LastErrorText(const std::filesystem::path& module)
{
    // Read before anything else, since later system calls may overwrite it.
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of &text. IGNORE_INSERTS leaves "%1" in place for the loop below to
    // fill.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The number stands alone when the system has no text for the code.
    std::string out = "error " + std::to_string(code);
    if (text != nullptr) {
        std::u16string wide(reinterpret_cast<char16_t*>(text));
        LocalFree(text);
        while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ')) wide.pop_back();
        std::string message = Narrow(wide);
        // For plug.dll, "%1 is not a valid Win32 application." becomes "plug.dll is not a valid
        // Win32 application."
        for (std::size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1", at + 1))
            message.replace(at, 2, module.filename().string());
        out += ": " + message;
    }
    return out;
}

HMODULE Module(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

PluginModule::PluginModule(const std::filesystem::path& path) : path_(std::filesystem::absolute(path)) {}

std::string PluginModule::ResourceOrigin() const { return path_.string(); }

PluginModule::~PluginModule()
{
    if (handle_ != nullptr) FreeLibrary(Module(handle_));
}

void PluginModule::Load()
{
    if (handle_ != nullptr) return;
    // The system loader trusts the headers; they are checked against the file first.
    if (std::optional<std::string> problem = ModuleFileProblemOnce(path_)) throw LoadError(*problem);
    HMODULE module = LoadLibraryW(path_.wstring().c_str());
    // The loader answers an exception in the module's DllMain with this error: it crashed at load.
    if (module == nullptr && GetLastError() == ERROR_NOACCESS)
        throw LoadError(path_.string() + ": it crashed at load, in its DllMain (" + LastErrorText(path_) + ")");
    if (module == nullptr) throw LoadError(path_.string() + ": " + LastErrorText(path_));
    FARPROC entry = GetProcAddress(module, "PluginMain");
    if (entry == nullptr) {
        std::string reason = path_.string() + ": PluginMain: " + LastErrorText(path_);
        FreeLibrary(module);
        throw LoadError(reason);
    }
    handle_ = module;
    entry_ = reinterpret_cast<PluginMainProc>(reinterpret_cast<void*>(entry));
}

void PluginModule::Unload()
{
    if (handle_ == nullptr) return;
    // Clearing both members makes a second Unload and the destructor do nothing, and the resource
    // lookups, which read from the mapped module, then answer nothing.
    FreeLibrary(Module(handle_));
    handle_ = nullptr;
    entry_ = nullptr;
}

// GetModuleHandleW adds no reference, so there is nothing to give back.
bool PluginModule::Resident() const { return GetModuleHandleW(path_.filename().wstring().c_str()) != nullptr; }

std::optional<std::string> PluginModule::String(uint32_t id) const
{
    if (handle_ == nullptr) return std::nullopt;
    // With no buffer, LoadString hands out the string in the module's own table.
    const wchar_t* text = nullptr;
    // The string in the table need not end in a zero, so the returned length bounds the copy. A
    // length of 0 covers both a missing and an empty string.
    int length = LoadStringW(Module(handle_), id, reinterpret_cast<wchar_t*>(&text), 0);
    if (length <= 0 || text == nullptr) return std::nullopt;
    return Narrow(std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length)));
}

namespace {

// Serves both lookups below; type is either a string or a number packed into the pointer by
// MAKEINTRESOURCEW.
std::optional<std::vector<uint8_t>> Bytes(void* handle, const wchar_t* type, int id)
{
    if (handle == nullptr) return std::nullopt;
    HMODULE module = Module(handle);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (bytes == nullptr) return std::nullopt;
    // The bytes lie in the module's own memory and go with it when it is unloaded, so the caller
    // gets a copy. The handle from LoadResource needs no freeing.
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

}  // namespace

std::optional<std::vector<uint8_t>> PluginModule::ResourceBytes(int type, int id) const
{
    return Bytes(handle_, MAKEINTRESOURCEW(type), id);
}

std::optional<std::vector<uint8_t>> PluginModule::NamedResourceBytes(const std::string& type, int id) const
{
    // Each char becomes one wchar_t, which keeps ASCII names intact. FindResourceW reads a name
    // such as "#10" as the number 10, so the text form of an ordinal works here too.
    const std::wstring wide(type.begin(), type.end());
    return Bytes(handle_, wide.c_str(), id);
}

}  // namespace simhost
