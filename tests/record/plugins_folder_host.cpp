// A host that loads every plug-in of a folder tree, as a drawing host loads its Plug-ins folder:
// every file with the plug-in's extension (.aip on Windows, .so elsewhere) in the folder and the
// folders below it, in the order of their paths or the reverse. Each module gets a simulated host
// of its own, in this one process, so that they share the process's loader as a real host's
// plug-ins do. Then each is sent "Startup", "About" and "Shutdown"; it prints what each did.
//
// Usage: plugins_folder_host FOLDER name|reverse each|all-first
// each: each module is loaded and started before the next is loaded; all-first: every module is
// loaded, then each started.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "simhost/host.h"

namespace {

#if defined(_WIN32)
constexpr const char* kPluginExtension = ".aip";
#else
constexpr const char* kPluginExtension = ".so";
#endif

std::vector<std::filesystem::path> PluginsIn(const std::filesystem::path& folder, bool reverse)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == kPluginExtension) found.push_back(entry.path());
    }
    std::ranges::sort(found);
    if (reverse) std::ranges::reverse(found);
    return found;
}

std::string Name(const std::filesystem::path& module, const std::filesystem::path& folder)
{
    return module.lexically_relative(folder).generic_string();
}

void Start(simhost::Host& host, const std::string& name)
{
    std::cout << "start " << name << ": " << host.Startup() << "\n";
    for (const simhost::MenuItem* top : host.menus().ItemsIn(simhost::MenuBar::kHostGroup)) {
        std::cout << "  menu " << top->label << ":";
        for (const simhost::MenuItem* item : host.menus().ItemsIn(top->submenu))
            std::cout << " \"" << item->label << "\"";
        std::cout << "\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string order = argc == 4 ? argv[2] : "";
        const std::string mode = argc == 4 ? argv[3] : "";
        if ((order != "name" && order != "reverse") || (mode != "each" && mode != "all-first")) {
            std::cerr << "usage: plugins_folder_host FOLDER name|reverse each|all-first\n";
            return 2;
        }
        const std::filesystem::path folder = argv[1];
        std::vector<std::filesystem::path> modules = PluginsIn(folder, order == "reverse");
        std::vector<std::unique_ptr<simhost::Host>> hosts;
        for (const std::filesystem::path& module : modules) {
            std::cout << "load " << Name(module, folder) << "\n";
            hosts.push_back(std::make_unique<simhost::Host>(module));
            if (mode == "each") Start(*hosts.back(), Name(module, folder));
        }
        if (mode == "all-first") {
            for (std::size_t k = 0; k < hosts.size(); ++k) Start(*hosts[k], Name(modules[k], folder));
        }
        for (std::size_t k = 0; k < hosts.size(); ++k) {
            simhost::Host& host = *hosts[k];
            const std::string name = Name(modules[k], folder);
            std::cout << "about " << name << ": " << host.About() << "\n";
            std::cout << "shutdown " << name << ": " << host.Shutdown() << "\n";
            for (const std::string& alert : host.Alerts()) std::cout << "  alert " << alert << "\n";
        }
        // The hosts go in the reverse order of their making, as they were made.
        while (!hosts.empty()) hosts.pop_back();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "plugins_folder_host: " << error.what() << "\n";
        return 2;
    }
}
