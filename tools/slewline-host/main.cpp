// slewline-host: runs the Slewline plug-in in the simulated drawing host, for people.
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "simhost/module.h"
#include "tools/slewline-host/commands.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/options.h"

namespace {

using namespace slewline_host;

constexpr const char* kUsage = R"(Usage: slewline-host COMMAND [OPTIONS]

Runs the Slewline plug-in inside a simulated drawing host.

Commands:
  menu                 start the plug-in and print the menu it built
  run DOC --choose L   run the angle command labelled L on the document DOC
  about                show the About box as the host built it
  demo                 run every angle on a built-in document and draw demo.svg

Options for every command:
  --plugin PATH        the plug-in module (default: Slewline.so beside this program, its
                       resources read from the .res file beside it; Slewline.aip for
                       slewline-host.exe, which reads them from the DLL)
  --fail OP[:N][=CODE] make the Nth call (default 1, or "all") of host operation OP fail
                       with CODE (default -108; a number, 0x..., or four characters
                       like STOP); AcquireSuite@NAME fails the acquisition of one suite.
                       Calls count from the message the command is about: "Startup"
                       for menu and demo, the chosen item for run, "About" for about
  --help               help for a command: slewline-host run --help

Exit status: 0 done, 1 the plug-in returned a failure code, 2 bad input.
)";

constexpr const char* kMenuHelp = R"(Usage: slewline-host menu [--plugin PATH] [--fail ...]

Sends "Startup", prints the menu the plug-in built as a tree (each item's label, name and
automatic-update registration), then sends "Shutdown".
)";

constexpr const char* kRunHelp =
    R"(Usage: slewline-host run DOC --choose LABEL [--select all|ID,...] [--out DOC] [--svg FILE]
                           [--plugin PATH] [--fail ...]

Loads the JSON document DOC, selects (--select; default: the document's own selection),
starts the plug-in, chooses the menu item LABEL ("Slewline 45", ...), prints each object's
matrix and selection before and after, and writes the resulting document (--out) and an
SVG picture of before and after (--svg). Output files are written whole or not at all.
)";

constexpr const char* kAboutHelp = R"(Usage: slewline-host about [--svg FILE] [--plugin PATH] [--fail ...]

Sends the About request and prints the dialog as the host built it from the plug-in's
template: caption, items and their texts. --svg draws it, the About picture included.
)";

constexpr const char* kDemoHelp = R"(Usage: slewline-host demo [--svg FILE] [--plugin PATH] [--fail ...]

Builds a document of nine texts and one object of each kind the command leaves alone,
chooses each angle with its own text selected, and draws before and after into demo.svg
(or FILE).
)";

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

int Help(const std::string& command)
{
    if (command == "menu")
        std::cout << kMenuHelp;
    else if (command == "run")
        std::cout << kRunHelp;
    else if (command == "about")
        std::cout << kAboutHelp;
    else if (command == "demo")
        std::cout << kDemoHelp;
    else
        std::cout << kUsage;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        Options options = ParseOptions(argc, argv);
        if (options.help) return Help(options.command);
        if (options.command.empty()) throw UsageError("no command given");
        std::filesystem::path plugin = options.plugin.value_or(DefaultPlugin());
        if (options.command == "menu") return RunMenu(options, plugin);
        if (options.command == "run") return RunCommand(options, plugin);
        if (options.command == "about") return RunAbout(options, plugin);
        if (options.command == "demo") return RunDemo(options, plugin);
        throw UsageError("unknown command \"" + options.command + "\"");
    } catch (const UsageError& error) {
        std::cerr << "slewline-host: " << error.what() << " (see slewline-host --help)\n";
    } catch (const InputError& error) {
        std::cerr << "slewline-host: " << error.what() << "\n";
    } catch (const simhost::LoadError& error) {
        std::cerr << "slewline-host: cannot load the plug-in: " << error.what() << "\n";
    }
    return 2;
}
