#include "tools/slewline-host/commands.h"

#include <iostream>
#include <set>
#include <sstream>

#include "simhost/host.h"
#if defined(_WIN32)
#include "simhost/dialogs_win32.h"
#endif
#include "simhost/resources.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/report.h"
#include "tools/slewline-host/svg.h"

namespace slewline_host {

namespace {

// A host for the plug-in; on Windows, and under Wine with a display, its dialogs are real windows.
std::unique_ptr<simhost::Host> MakeHost(const std::filesystem::path& plugin)
{
    auto host = std::make_unique<simhost::Host>(plugin);
#if defined(_WIN32)
    if (simhost::RealDialogsAvailable()) host->UseDialogs(simhost::MakeRealDialogs(host->module(), std::nullopt));
#endif
    return host;
}

void ApplyFailures(simhost::Host& host, const Options& options)
{
    for (const FailSpec& fault : options.failures) {
        if (!fault.suite.empty()) {
            host.faults().FailAcquire(fault.suite, fault.nth, fault.code);
        } else {
            host.faults().FailNth(fault.operation, fault.nth, fault.code);
        }
    }
}

// Sends one message and tells what it returned and what the plug-in showed.
HostError Report(simhost::Host& host, const std::string& what, HostError result)
{
    std::cout << what << ": " << (result == 0 ? "0 (done)" : CodeText(result)) << "\n";
    PrintShown(std::cout, host);
    host.dialogs().ClearShown();
    host.ClearAlerts();
    return result;
}

std::optional<std::vector<uint8_t>> Picture(simhost::Host& host, const simhost::ShownDialog& dialog)
{
    for (const simhost::DialogItemTemplate& item : dialog.layout.items) {
        if (item.textOrdinal) return host.module().ResourceBytes(simhost::kBitmapType, *item.textOrdinal);
    }
    return std::nullopt;
}

std::vector<std::string> AngleLabels(simhost::Host& host)
{
    std::vector<std::string> labels;
    for (simhost::MenuItem* item : host.menus().ItemsIn("Slewline")) labels.push_back(item->label);
    return labels;
}

void SelectOnly(simhost::Document& document, const std::string& selection, const std::string& origin)
{
    if (selection == "all") {
        for (simhost::ArtNode* node : document.Objects()) node->selected = true;
        return;
    }
    std::set<std::string> ids;
    std::stringstream list(selection);
    for (std::string id; std::getline(list, id, ',');) {
        if (document.FindId(id) == nullptr) {
            std::string message = origin;
            message += ": --select: no object with id \"" + id + "\"";
            throw InputError(message);
        }
        ids.insert(id);
    }
    for (simhost::ArtNode* node : document.Objects()) node->selected = ids.count(node->id) == 1;
}

}  // namespace

int RunMenu(const Options& options, const std::filesystem::path& plugin)
{
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin);
    simhost::Host& host = *owned;
    ApplyFailures(host, options);
    HostError result = Report(host, "Startup", host.Startup());
    PrintMenu(std::cout, host.menus());
    host.faults().Clear();
    Report(host, "Shutdown", host.Shutdown());
    return result == 0 ? 0 : 1;
}

int RunCommand(const Options& options, const std::filesystem::path& plugin)
{
    if (options.arguments.size() != 1) throw UsageError("run takes one document");
    auto choose = options.values.find("--choose");
    if (choose == options.values.end()) throw UsageError("run needs --choose LABEL");
    const std::filesystem::path document = options.arguments[0];
    std::vector<simhost::ArtSpec> objects = ReadDocument(document);

    std::unique_ptr<simhost::Host> owned = MakeHost(plugin);
    simhost::Host& host = *owned;
    for (const simhost::ArtSpec& art : objects) host.document().Add(art);
    if (auto select = options.values.find("--select"); select != options.values.end()) {
        SelectOnly(host.document(), select->second, document.string());
    }
    std::vector<simhost::ArtSpec> before = Snapshot(host.document());

    if (Report(host, "Startup", host.Startup()) != 0) {
        host.Shutdown();
        throw InputError("the plug-in did not start, so there is no item \"" + choose->second + "\" to choose");
    }
    if (host.menus().FindLabel(choose->second) == nullptr) {
        std::string valid;
        for (const std::string& label : AngleLabels(host)) valid += (valid.empty() ? "\"" : ", \"") + label + "\"";
        host.Shutdown();
        throw InputError("--choose: no menu item \"" + choose->second + "\"; the items are " + valid);
    }
    // Failures count from the chosen command on.
    ApplyFailures(host, options);
    HostError result = Report(host, choose->second, host.Choose(choose->second));
    std::vector<simhost::ArtSpec> after = Snapshot(host.document());
    PrintChanges(std::cout, before, after);
    host.faults().Clear();
    Report(host, "Shutdown", host.Shutdown());

    if (auto out = options.values.find("--out"); out != options.values.end()) {
        WriteFileAtomically(out->second, FormatDocument(after));
        std::cout << "Wrote " << out->second << "\n";
    }
    if (auto svg = options.values.find("--svg"); svg != options.values.end()) {
        WriteFileAtomically(svg->second, DocumentSvg({{"Before", before, {}}, {"After " + choose->second, after, {}}}));
        std::cout << "Wrote " << svg->second << "\n";
    }
    return result == 0 ? 0 : 1;
}

int RunAbout(const Options& options, const std::filesystem::path& plugin)
{
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin);
    simhost::Host& host = *owned;
    Report(host, "Startup", host.Startup());
    ApplyFailures(host, options);
    HostError result = host.About();
    std::vector<simhost::ShownDialog> shown = host.dialogs().Shown();
    Report(host, "About", result);
    host.faults().Clear();
    Report(host, "Shutdown", host.Shutdown());
    if (auto svg = options.values.find("--svg"); svg != options.values.end()) {
        if (shown.empty()) throw InputError("the About box was not shown, so there is nothing to draw");
        WriteFileAtomically(svg->second, DialogSvg(shown.front(), Picture(host, shown.front())));
        std::cout << "Wrote " << svg->second << "\n";
    }
    return result == 0 ? 0 : 1;
}

int RunDemo(const Options& options, const std::filesystem::path& plugin)
{
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin);
    simhost::Host& host = *owned;
    const std::vector<std::string> angles = {"90", "60", "45", "30", "0", "-30", "-45", "-60", "-90"};
    const char* kLeftAlone[] = {"outline", "frame", "onPath", "noPath"};
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Three texts a row.
        const auto column = static_cast<float>(i % 3);
        const std::size_t rowIndex = i / 3;
        const auto row = static_cast<float>(rowIndex);
        TextMatrix at{1, 0, 0, 1, 40.0f + 170.0f * column, 300.0f - 120.0f * row};
        host.document().Add(
            {.id = "text" + angles[i], .text = "Slewline text", .textPath = simhost::TextPathSpec{at, false}});
    }
    host.document().Add({.id = "outline", .type = simhost::kPathArt});
    host.document().Add({.id = "frame", .type = simhost::kGroupArt});
    host.document().Add(
        {.id = "onPath", .text = "text on a path", .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 210, -60}, true}});
    host.document().Add({.id = "noPath", .text = "text without a path"});
    std::vector<simhost::ArtSpec> before = Snapshot(host.document());
    ApplyFailures(host, options);

    int status = Report(host, "Startup", host.Startup()) == 0 ? 0 : 1;
    std::map<std::string, std::string> captions;
    for (const std::string& angle : angles) {
        const std::string label = "Slewline " + angle;
        captions["text" + angle] = label;
        // Each angle is chosen with its own text and every object the command must leave alone.
        for (simhost::ArtNode* node : host.document().Objects()) node->selected = false;
        host.document().FindId("text" + angle)->selected = true;
        for (const char* id : kLeftAlone) host.document().FindId(id)->selected = true;
        std::vector<simhost::ArtSpec> step = Snapshot(host.document());
        if (Report(host, label, host.Choose(label)) != 0) status = 1;
        PrintChanges(std::cout, step, Snapshot(host.document()));
    }
    host.faults().Clear();
    Report(host, "Shutdown", host.Shutdown());
    std::vector<simhost::ArtSpec> after = Snapshot(host.document());
    captions["onPath"] = "path has a child";

    std::string path = options.values.contains("--svg") ? options.values.at("--svg") : "demo.svg";
    WriteFileAtomically(path, DocumentSvg({{"Before", before, captions}, {"After each angle", after, captions}}));
    std::cout << "Wrote " << path << " (before and after, one text per angle)\n";
    return status;
}

}  // namespace slewline_host
