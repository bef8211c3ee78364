// slewline-host: runs the Slewline plug-in in the simulated drawing host, for people.
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "simhost/module.h"
#include "tools/slewline-host/commands.h"
#include "tools/slewline-host/mistakes.h"
#include "tools/slewline-host/options.h"
#include "tools/slewline-host/temporary_files.h"
#include "tools/slewline-host/text.h"

namespace {

using namespace slewline_host;

std::filesystem::path DefaultPlugin()
{
#if defined(_WIN32)
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::filesystem::path folder =
        length > 0 && length < MAX_PATH ? std::filesystem::path(self).parent_path() : std::filesystem::current_path();
    return folder / "Slewline.aip";
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::current_path() : self.parent_path()) / "Slewline.so";
#endif
}

int Run(const Options& options)
{
    const std::filesystem::path plugin = options.plugin.value_or(DefaultPlugin());
    if (options.command == "menu") return RunMenu(options, plugin);
    if (options.command == "run") return RunCommand(options, plugin);
    if (options.command == "about") return RunAbout(options, plugin);
    if (options.command == "check") return RunCheck(options, plugin);
    if (options.command == "replay") return RunReplay(options, plugin);
    return RunDemo(options, plugin);
}

// The message with the module's path, made absolute to load it, as it was typed again: the
// resources beside it (X.res) included, as they share its path but for the extension.
std::string WithPathAsTyped(std::string message, const std::optional<std::filesystem::path>& typed)
{
    if (!typed || typed->is_absolute()) return message;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(*typed, error);
    if (error) return message;
    std::filesystem::path shown = *typed;
    const std::string from = full.replace_extension().string();
    const std::string to = shown.replace_extension().string();
    for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
        message.replace(at, from.size(), to);
    return message;
}

}  // namespace

int main(int argc, char** argv)
{
    // The report of a big document is millions of lines; C's stdio is not written to.
    std::ios::sync_with_stdio(false);
    InstallSignalCleanup();
    std::string message;
    std::optional<std::filesystem::path> typedPlugin;
    try {
        ParsedCommandLine parsed = ParseCommandLine(argc, argv);
        if (!parsed.options) return parsed.exitStatus;
        typedPlugin = parsed.options->plugin;
        const int status = Run(*parsed.options);
        // A report that did not reach standard output is not a success, though a closed pipe
        // stops no output: they are written by then.
        std::cout.flush();
        if (status > 1 || std::cout) return status;
        message = "standard output: the report could not be written (the command ran, and wrote any output given)";
    } catch (const simhost::LoadError& error) {
        message = std::string("cannot load the plug-in: ") + error.what();
        // A module that is not there: say where this program looked, and how to name another.
        std::error_code missing;
        const std::filesystem::path plugin = DefaultPlugin();
        if (!typedPlugin && !std::filesystem::exists(plugin, missing)) {
            message += "; without --plugin PATH this program loads " + plugin.filename().string() +
                       " from its own folder: build it there, or name the module with --plugin";
        }
    } catch (const std::exception& error) {
        // A usage error, bad input, or what the system said: each a whole line already.
        message = error.what();
    }
    std::cout.flush();
    std::cerr << "slewline-host: " << Printable(WithLongWordsCut(WithPathAsTyped(message, typedPlugin))) << "\n";
    return 2;
}
