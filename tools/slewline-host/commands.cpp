#include "tools/slewline-host/commands.h"

#include <algorithm>
#include <functional>
#include <future>
#include <iostream>
#include <set>

#include "simhost/host.h"
#if defined(_WIN32)
#include "simhost/dialogs_win32.h"
#endif
#include "simhost/resources.h"
#include "tools/slewline-host/command_files.h"
#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/mistakes.h"
#include "tools/slewline-host/report.h"
#include "tools/slewline-host/svg.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

namespace {

// A host for the plug-in; on Windows, and under Wine with a display, its dialogs are real windows.
std::unique_ptr<simhost::Host> MakeHost(const std::filesystem::path& plugin, const Options& options,
                                        std::ostream& report)
{
    auto host = std::make_unique<simhost::Host>(plugin);
    // Nothing here reads the call log, and on a big document it would outgrow the document.
    host->Logging(false);
#if defined(_WIN32)
    if (simhost::RealDialogsAvailable()) {
        host->UseDialogs(simhost::MakeRealDialogs(host->module(), std::nullopt, options.pressOk));
    } else {
        report << "Dialogs are simulated: there is no display (DISPLAY is not set).\n";
    }
#else
    (void)options;
    (void)report;
#endif
    return host;
}

// Says on the error stream which requested failures never came: their call was not made that
// often. The exit status stays the plug-in's.
void WarnUnfired(simhost::Host& host, const Options& options)
{
    const std::vector<simhost::FaultRule>& rules = host.faults().Rules();
    for (std::size_t i = 0; i < rules.size() && i < options.failures.size(); ++i) {
        const simhost::FaultRule& rule = rules[i];
        if (simhost::Faults::Fired(rule)) continue;
        std::string what = rule.operation + (rule.detail.empty() ? "" : " of " + rule.detail);
        std::cerr << "slewline-host: --fail " << Printable(options.failures[i].text)
                  << " never fired: the plug-in made " << rule.seen << " " << what << " call"
                  << (rule.seen == 1 ? "" : "s") << " after it was set\n";
    }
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

// Tells what one message returned and what the plug-in showed; what went wrong inside the host
// goes to the error stream, one line each.
HostError Report(std::ostream& out, simhost::Host& host, const std::string& what, HostError result)
{
    out << what << ": " << (result == 0 ? "0 (done)" : CodeText(result)) << "\n";
    PrintShown(out, host);
    for (const std::string& problem : host.Problems()) std::cerr << "slewline-host: " << Printable(problem) << "\n";
    host.dialogs().ClearShown();
    host.ClearAlerts();
    host.ClearProblems();
    return result;
}

std::optional<std::vector<uint8_t>> Picture(simhost::Host& host, const simhost::ShownDialog& dialog)
{
    for (const simhost::DialogItemTemplate& item : dialog.layout.items) {
        if (item.textOrdinal) return host.module().ResourceBytes(simhost::kBitmapType, *item.textOrdinal);
    }
    return std::nullopt;
}

std::vector<std::string> MenuLabels(simhost::Host& host)
{
    std::vector<std::string> labels;
    for (simhost::MenuItem* item : host.menus().ItemsIn("Slewline")) labels.push_back(item->label);
    return labels;
}

void SelectOnly(std::vector<simhost::ArtSpec>& objects, const std::string& selection, const std::string& origin)
{
    if (selection.empty()) throw InputError("--select: an empty list: give \"all\" or ids separated by commas");
    if (selection == "all") {
        for (simhost::ArtSpec& art : objects) art.selected = true;
        return;
    }
    std::set<std::string> ids;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(selection.find(',', start), selection.size());
        if (comma == start) throw InputError("--select: an empty id in \"" + Printable(selection) + "\"");
        ids.insert(selection.substr(start, comma - start));
        if (comma == selection.size()) break;
        start = comma + 1;
    }
    std::set<std::string> found;
    for (simhost::ArtSpec& art : objects) {
        art.selected = ids.contains(art.id);
        if (art.selected) found.insert(art.id);
    }
    for (const std::string& id : ids) {
        if (found.contains(id)) continue;
        std::string message = origin;
        message += ": --select: no object with id \"" + id + "\"";
        throw InputError(message);
    }
}

// Where the report goes: the error stream when an output takes standard output.
std::ostream& ReportStream(const OpenedOutputs& outputs)
{
    return outputs.AnyToStandardOutput() ? std::cerr : std::cout;
}

// Where the lines of each object go: the report, or nowhere with --summary. A stream without a
// buffer drops what it is given.
struct Detail {
    std::ostream null{nullptr};
    std::ostream& stream;
    Detail(std::ostream& report, const Options& options) : stream(options.summary ? null : report) {}
};

// The changes of one chosen item: a line per object when the document is small or --objects asks,
// then the summary line.
void PrintOutcome(std::ostream& report, std::ostream& detail, const Options& options, const std::string& label,
                  const std::vector<simhost::ArtSpec>& before, const std::vector<simhost::ArtSpec>& after,
                  HostError result)
{
    if (options.objects || before.size() <= kListedObjects) {
        PrintChanges(detail, before, after);
    } else {
        detail << "  (" << before.size() << " objects: more than " << kListedObjects
               << ", so each one's line is left out; --objects lists them)\n";
    }
    PrintSummary(report, label, before, after, result);
}

// Tells a person which file a command wrote; standard output needs no such line.
void Wrote(std::ostream& report, const std::optional<std::string>& path, const char* what = "")
{
    if (path && *path != "-") report << "Wrote " << Printable(*path) << what << "\n";
}

}  // namespace

int RunMenu(const Options& options, const std::filesystem::path& plugin)
{
    std::ostream& out = std::cout;
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin, options, out);
    simhost::Host& host = *owned;
    ApplyFailures(host, options);
    HostError result = Report(out, host, kStartupSelector, host.Startup());
    PrintMenu(out, host.menus());
    WarnUnfired(host, options);
    host.faults().Clear();
    Report(out, host, kShutdownSelector, host.Shutdown());
    return result == 0 ? 0 : 1;
}

int RunCommand(const Options& options, const std::filesystem::path& plugin)
{
    const std::filesystem::path document = options.document;
    std::vector<simhost::ArtSpec> before = ReadDocument(document);
    if (options.select) SelectOnly(before, *options.select, document.string());
    OpenedOutputs outputs = OpenOutputs(options, plugin);
    const std::optional<std::size_t> documentOut = outputs.Of("--out");
    const std::optional<std::size_t> svgOut = outputs.Of("--svg");
    std::ostream& report = ReportStream(outputs);
    Detail detail(report, options);
    std::ostream& out = detail.stream;

    std::unique_ptr<simhost::Host> owned = MakeHost(plugin, options, out);
    simhost::Host& host = *owned;
    host.document().Reserve(before.size());
    for (const simhost::ArtSpec& art : before) host.document().Add(art);

    if (Report(out, host, kStartupSelector, host.Startup()) != 0) {
        Report(out, host, kShutdownSelector, host.Shutdown());
        throw InputError("the plug-in did not start, so there is no item \"" + options.choose + "\" to choose");
    }
    if (const simhost::MenuItem* item = host.menus().FindLabel(options.choose);
        item != nullptr && !item->submenu.empty()) {
        // The item a submenu hangs from carries out nothing: the plug-in does nothing for it.
        const std::vector<std::string> labels = MenuLabels(host);
        Report(out, host, kShutdownSelector, host.Shutdown());
        throw InputError("--choose: \"" + Shortened(options.choose) + "\" is the item the submenu hangs from, which " +
                         "runs no command; choose one of its items" +
                         (labels.empty() ? std::string() : ", such as \"" + labels.front() + "\""));
    }
    if (host.menus().FindLabel(options.choose) == nullptr) {
        // The items are the ones this module built: the plug-in's labels, not a list of ours.
        const std::vector<std::string> labels = MenuLabels(host);
        std::string valid;
        for (const std::string& label : labels) valid += (valid.empty() ? "\"" : ", \"") + label + "\"";
        Report(out, host, kShutdownSelector, host.Shutdown());
        const std::string unknown = "--choose: no menu item \"" + Shortened(options.choose) + "\"";
        if (std::optional<std::string> meant = SuggestLabel(options.choose, labels))
            throw InputError(unknown + "; " + *meant);
        if (labels.empty())
            throw InputError(unknown + "; " + plugin.filename().string() + " built no menu item to choose");
        throw InputError(unknown + "; the items " + plugin.filename().string() + " built are " + valid);
    }
    // Failures count from the chosen command on.
    ApplyFailures(host, options);
    const HostError result = Report(out, host, options.choose, host.Choose(options.choose));
    const std::vector<simhost::ArtSpec> after = Snapshot(host.document());
    WarnUnfired(host, options);
    host.faults().Clear();
    const HostError shutdown = host.Shutdown();

    // The report, the document and the picture go to three streams. A file is written by a thread
    // of its own; standard output is written here, after the report, since the error stream
    // flushes it. Each output is on disk before any replaces its target.
    const auto writeDocument = [&] {
        WriteDocument(outputs.files.Stream(*documentOut), after);
        outputs.files.Finish(*documentOut);
    };
    const auto writePicture = [&] {
        std::string title = "After " + options.choose;
        if (result != 0) title += " (the command stopped with " + CodeText(result) + ")";
        WriteDocumentSvg(outputs.files.Stream(*svgOut),
                         {{"Before", before, {}, true}, {std::move(title), after, {}, true}});
        outputs.files.Finish(*svgOut);
    };
    std::vector<std::function<void()>> later;
    std::vector<std::future<void>> writers;
    const auto schedule = [&](const std::optional<std::size_t>& index, const std::function<void()>& write) {
        if (!index) return;
        if (outputs.files.ToStandardOutput(*index)) {
            later.push_back(write);
        } else {
            writers.push_back(std::async(std::launch::async, write));
        }
    };
    schedule(documentOut, writeDocument);
    schedule(svgOut, writePicture);
    PrintOutcome(report, out, options, options.choose, before, after, result);
    Report(out, host, kShutdownSelector, shutdown);
    // The host and its copy of the document are done with: they go while the outputs are written.
    owned.reset();
    for (const std::function<void()>& write : later) write();
    for (std::future<void>& writer : writers) writer.get();
    outputs.files.Commit();
    Wrote(report, options.out);
    Wrote(report, options.svg);
    WarnExtensions(outputs.outputs);
    return result == 0 ? 0 : 1;
}

int RunAbout(const Options& options, const std::filesystem::path& plugin)
{
    OpenedOutputs outputs = OpenOutputs(options, plugin);
    const std::optional<std::size_t> svgOut = outputs.Of("--svg");
    std::ostream& out = ReportStream(outputs);
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin, options, out);
    simhost::Host& host = *owned;
    Report(out, host, kStartupSelector, host.Startup());
    ApplyFailures(host, options);
    // The About message's few calls are logged, to say why a box was not shown.
    host.Logging(true);
    const std::size_t firstCall = host.log().Calls().size();
    const std::size_t problemsBefore = host.Problems().size();
    HostError result = host.About();
    host.Logging(false);
    std::vector<simhost::ShownDialog> shown = host.dialogs().Shown();
    Report(out, host, kAboutSelector, result);
    if (shown.empty()) {
        // The plug-in does not act on Modal's result: a Modal that failed leaves About's own result.
        out << "The About box was not shown";
        const std::vector<simhost::Call>& calls = host.log().Calls();
        const auto modal =
            std::find_if(calls.begin() + static_cast<std::ptrdiff_t>(std::min(firstCall, calls.size())), calls.end(),
                         [](const simhost::Call& call) { return call.operation == "Modal"; });
        if (modal == calls.end()) {
            out << ": the plug-in did not call Modal";
        } else if (modal->injected) {
            out << ": Modal failed with " << CodeText(modal->result)
                << " (--fail), a result the plug-in does not act on, so About returned " << result;
        } else {
            out << ": the host's Modal failed with " << CodeText(modal->result);
            for (std::size_t k = problemsBefore; k < host.Problems().size(); ++k) out << "; " << host.Problems()[k];
        }
        out << "\n";
    }
    WarnUnfired(host, options);
    host.faults().Clear();
    Report(out, host, kShutdownSelector, host.Shutdown());
    if (svgOut) {
        if (shown.empty())
            throw InputError(*options.svg + ": the About box was not shown, so there is nothing to draw");
        WriteDialogSvg(outputs.files.Stream(*svgOut), shown.front(), Picture(host, shown.front()));
    }
    outputs.files.Commit();
    Wrote(out, options.svg);
    WarnExtensions(outputs.outputs);
    // The exit status is the plug-in's: a box the host did not show, while About returned 0, is
    // said on its own line above.
    return result == 0 ? 0 : 1;
}

int RunDemo(const Options& options, const std::filesystem::path& plugin)
{
    OpenedOutputs outputs = OpenOutputs(options, plugin);
    const std::size_t svgOut = outputs.Of("--svg").value_or(0);
    std::ostream& report = ReportStream(outputs);
    Detail detail(report, options);
    std::ostream& out = detail.stream;
    std::unique_ptr<simhost::Host> owned = MakeHost(plugin, options, out);
    simhost::Host& host = *owned;
    ApplyFailures(host, options);
    int status = Report(out, host, kStartupSelector, host.Startup()) == 0 ? 0 : 1;
    // One text for each angle item the plug-in built, named by the label's last word ("text45").
    std::vector<std::string> labels = MenuLabels(host);
    std::vector<std::string> angles;
    angles.reserve(labels.size());
    for (const std::string& label : labels) angles.push_back(label.substr(label.rfind(' ') + 1));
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
    // Each text is drawn as its own run found it and left it: before and after that angle.
    std::vector<simhost::ArtSpec> before = Snapshot(host.document());
    std::vector<simhost::ArtSpec> after = before;
    auto keep = [](std::vector<simhost::ArtSpec>& into, const std::vector<simhost::ArtSpec>& from,
                   const std::string& id) {
        auto source = std::find_if(from.begin(), from.end(), [&](const simhost::ArtSpec& a) { return a.id == id; });
        auto target = std::find_if(into.begin(), into.end(), [&](const simhost::ArtSpec& a) { return a.id == id; });
        if (source != from.end() && target != into.end()) *target = *source;
    };
    std::map<std::string, std::string> captions;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::string& label = labels[k];
        const std::string& angle = angles[k];
        captions["text" + angle] = label;
        // Each angle is chosen with its own text and every object the command must not turn.
        for (simhost::ArtNode* node : host.document().Objects()) node->selected = false;
        host.document().FindId("text" + angle)->selected = true;
        for (const char* id : kLeftAlone) host.document().FindId(id)->selected = true;
        std::vector<simhost::ArtSpec> step = Snapshot(host.document());
        const HostError result = Report(out, host, label, host.Choose(label));
        if (result != 0) status = 1;
        const std::vector<simhost::ArtSpec> done = Snapshot(host.document());
        PrintOutcome(report, out, options, label, step, done, result);
        keep(before, step, "text" + angle);
        keep(after, done, "text" + angle);
        // The objects not turned: as every run found them, and as the last one left them.
        for (const char* id : kLeftAlone) {
            keep(before, step, id);
            keep(after, done, id);
        }
    }
    WarnUnfired(host, options);
    host.faults().Clear();
    Report(out, host, kShutdownSelector, host.Shutdown());
    captions["onPath"] = "path has a child";

    WriteDocumentSvg(outputs.files.Stream(svgOut),
                     {{"Before each angle", before, captions}, {"After each angle", after, captions}});
    outputs.files.Commit();
    Wrote(report, outputs.outputs.front().path, " (before and after, one text per angle)");
    WarnExtensions(outputs.outputs);
    return status;
}

}  // namespace slewline_host
