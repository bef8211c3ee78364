// The compiled plug-in, loaded by the platform's own loader, with the resources it carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/resources.h"
#include "slewline/messages.h"

namespace simhost {

// The loader's own reason why a module could not be loaded or lacks its entry point.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginModule {
public:
    // Remembers the module's path, a relative one resolved against the working folder now; Load()
    // loads it.
    explicit PluginModule(const std::filesystem::path& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the module and finds PluginMain; throws LoadError.
    void Load();
    // Gives the module back to the loader; its process-wide state goes with it.
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    // Whether the loader still has the module mapped, loaded by us or not.
    bool Resident() const;
    PluginMainProc Entry() const { return entry_; }
    const std::filesystem::path& Path() const { return path_; }
    // The file the resources come from, for messages: the .res beside a native module, the DLL itself.
    std::string ResourceOrigin() const;

    // The plug-in's resources: string id of its string table, the bytes of a resource by type and id.
    std::optional<std::string> String(uint32_t id) const;
    std::optional<std::vector<uint8_t>> ResourceBytes(int type, int id) const;
    // The bytes of a resource whose type is a name ("PIPL").
    std::optional<std::vector<uint8_t>> NamedResourceBytes(const std::string& type, int id) const;
    // The platform's module handle (HMODULE on Windows), for the platform's dialog manager.
    void* NativeHandle() const { return handle_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    PluginMainProc entry_ = nullptr;
    std::optional<ResourceSet> resources_;  // the .res file beside a native module
};

}  // namespace simhost
