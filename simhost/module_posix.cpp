// The native back end: dlopen and the compiled resource file beside the module.
#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <utility>

#include "simhost/module.h"
#include "simhost/module_image.h"

namespace simhost {

namespace {

// The path is taken by value, so the change of extension touches a copy: "dir/plug.so" gives
// "dir/plug.res".
std::filesystem::path ResPath(std::filesystem::path module) { return module.replace_extension(".res"); }

// The resources read beside each module, by path, with the file's stamp when they were read: a
// checker loads one module thousands of times.
std::map<std::string, std::pair<FileStamp, ResourceSet>> gResources;

ResourceSet ReadResources(const std::filesystem::path& path)
{
    // The stamp is taken before the file is read, so a file rewritten meanwhile is kept under its
    // old stamp and read again next time. Without a stamp the cache is neither used nor filled.
    const std::optional<FileStamp> stamp = StampOf(path);
    auto known = gResources.find(path.string());
    if (stamp && known != gResources.end() && known->second.first == *stamp) return known->second.second;
    ResourceSet resources = ResourceSet::FromResFile(path);
    if (stamp) gResources.insert_or_assign(path.string(), std::pair{*stamp, resources});
    return resources;
}

}  // namespace

PluginModule::PluginModule(const std::filesystem::path& path) : path_(std::filesystem::absolute(path)) {}

std::string PluginModule::ResourceOrigin() const { return ResPath(path_).string(); }

PluginModule::~PluginModule()
{
    if (handle_ != nullptr) dlclose(handle_);
}

void PluginModule::Load()
{
    if (handle_ != nullptr) return;
    // The system loader trusts the headers; they are checked against the file first.
    if (std::optional<std::string> problem = ModuleFileProblemOnce(path_)) throw LoadError(*problem);
    // Clears an error left by an earlier call, so the texts read below belong to this load.
    dlerror();
    // RTLD_NOW resolves undefined symbols here, so a missing function fails the load and not a
    // later call.
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw LoadError(dlerror());
    void* entry = dlsym(handle, "PluginMain");
    if (entry == nullptr) {
        // Copied before dlclose, which may replace the text dlerror points to.
        std::string reason = dlerror();
        dlclose(handle);
        throw LoadError(reason);
    }
    try {
        resources_ = ReadResources(ResPath(path_));
    } catch (const std::runtime_error& error) {
        dlclose(handle);
        throw LoadError(error.what());
    }
    // Set only once every step has succeeded: a non-null handle_ is what marks the module as
    // loaded.
    handle_ = handle;
    entry_ = reinterpret_cast<PluginMainProc>(entry);
}

void PluginModule::Unload()
{
    if (handle_ == nullptr) return;
    // resources_ stays filled, so the resource lookups still answer after this.
    dlclose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
}

bool PluginModule::Resident() const
{
    // RTLD_NOLOAD maps nothing and yields a handle only for a module already in the process. That
    // handle counts as a reference, which the dlclose below gives back.
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

std::optional<std::string> PluginModule::String(uint32_t id) const
{
    if (!resources_) return std::nullopt;
    return resources_->String(id);
}

std::optional<std::vector<uint8_t>> PluginModule::ResourceBytes(int type, int id) const
{
    // Numeric and named types share one lookup, in which type 10 is the text "#10".
    return NamedResourceBytes(Ordinal(type), id);
}

std::optional<std::vector<uint8_t>> PluginModule::NamedResourceBytes(const std::string& type, int id) const
{
    if (!resources_) return std::nullopt;
    const Resource* resource = resources_->Find(type, Ordinal(id));
    if (resource == nullptr) return std::nullopt;
    return resource->data;
}

}  // namespace simhost
