// What the plug-in costs: one outermost host call, and the angle command over large selections next
// to the same host calls made without the plug-in. That the plug-in allocates nothing is proven by
// its imports (tests/build, tests/resources), not measured here.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "simhost/host.h"
#include "simhost/suites.h"

// Never defined: RowOf calls it, which stops the build, for a suite the list lacks.
std::size_t NotASuiteOfTheList(std::string_view name);

namespace {

std::filesystem::path PluginPath() { return SLEWLINE_PLUGIN_PATH; }

std::unique_ptr<simhost::Host> StartedHost(int64_t texts)
{
    auto host = std::make_unique<simhost::Host>(PluginPath());
    for (int64_t i = 0; i < texts; ++i) {
        host->document().Add(
            {.id = "t" + std::to_string(i), .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 3, 4}, false}});
    }
    host->Startup();
    return host;
}

// The host calls of one outermost call, counted from a logged run: all of them, and those that
// touch one art object or its text path.
struct CallCount {
    double all = 0;
    double perObject = 0;
};

CallCount HostCalls(simhost::Host& host, const std::function<void()>& call)
{
    static const char* objectCalls[] = {"SetArtUserAttr",   "GetArtType",    "GetTextPath",
                                        "GetArtFirstChild", "GetTextMatrix", "SetTextMatrix"};
    host.Logging(true);
    host.log().Clear();
    call();
    CallCount count{static_cast<double>(host.log().Calls().size()), 0};
    for (const char* operation : objectCalls) count.perObject += static_cast<double>(host.log().Count(operation));
    host.log().Clear();
    host.Logging(false);
    return count;
}

void RoundTrip(benchmark::State& state)
{
    auto host = StartedHost(0);
    MenuItemHandle item = simhost::MenuBar::Handle(host->menus().FindLabel("Slewline 0"));
    auto update = [&] { host->Send("AI Menu", "AI Update", item); };
    double calls = HostCalls(*host, update).all;
    while (state.KeepRunning()) update();
    state.counters["host_calls"] = calls;
}
BENCHMARK(RoundTrip)->Name("round_trip/AI_Update")->Unit(benchmark::kNanosecond);

// The contract's suites in acquisition order, and a suite's row by its name.
struct SuiteRow {
    const char* name;
    int32_t version;
};
constexpr SuiteRow kSuiteRows[] = {
#define BENCH_SUITE_ROW(row, name, version) {name, version},
    SLEWLINE_SUITES(BENCH_SUITE_ROW)
#undef BENCH_SUITE_ROW
};
constexpr std::size_t kSuiteCount = std::size(kSuiteRows);

consteval std::size_t RowOf(std::string_view name)
{
    for (std::size_t row = 0; row < kSuiteCount; ++row) {
        if (name == kSuiteRows[row].name) return row;
    }
    return NotASuiteOfTheList(name);
}

// The host calls the command makes, made straight from a loop: strings compared, every suite
// acquired, the selection fetched, seven calls per text object, the handle disposed, every suite
// released.
void BareHostCalls(simhost::Host& host)
{
    const BasicSuite* basic = simhost::BasicSuiteTable();
    basic->IsEqual("AI Menu", "SP Access");
    const void* suites[kSuiteCount];
    for (std::size_t row = 0; row < kSuiteCount; ++row)
        basic->AcquireSuite(kSuiteRows[row].name, kSuiteRows[row].version, &suites[row]);
    basic->IsEqual("AI Menu", "SP Interface");
    basic->IsEqual("AI Menu", "AI Menu");
    basic->IsEqual("AI Go", "AI Go");
    const auto* arts = static_cast<const ArtSuite*>(suites[RowOf(kAIArtSuite)]);
    const auto* paths = static_cast<const TextPathSuite*>(suites[RowOf(kAITextPathSuite)]);
    Art** selection = nullptr;
    int32_t count = 0;
    static_cast<const MatchingArtSuite*>(suites[RowOf(kAIMatchingArtSuite)])->GetSelectedArt(&selection, &count);
    for (int32_t k = 0; k < count; ++k) {
        Art art = (*selection)[k];
        int16_t type = 0;
        Art path = nullptr;
        Art child = nullptr;
        TextMatrix matrix;
        arts->SetArtUserAttr(art, 1, 0);
        arts->GetArtType(art, &type);
        paths->GetTextPath(art, &path);
        arts->GetArtFirstChild(path, &child);
        paths->GetTextMatrix(path, &matrix);
        matrix.a = 0.7071f;
        paths->SetTextMatrix(path, &matrix);
        arts->SetArtUserAttr(art, 1, 1);
    }
    static_cast<const MdMemorySuite*>(suites[RowOf(kAIMdMemorySuite)])->DisposeHandle(selection);
    for (const SuiteRow& row : kSuiteRows) basic->ReleaseSuite(row.name, row.version);
    (void)host;
}

void Rotate(benchmark::State& state)
{
    const int64_t texts = state.range(0);
    auto host = StartedHost(texts);
    MenuItemHandle item = simhost::MenuBar::Handle(host->menus().FindLabel("Slewline 45"));
    auto command = [&] { host->Send("AI Menu", "AI Go", item); };
    CallCount commandCalls = HostCalls(*host, command);
    CallCount bareCalls = HostCalls(*host, [&] { BareHostCalls(*host); });
    // One round of each first, so neither pays for touching the document first.
    command();
    BareHostCalls(*host);
    double pluginSeconds = 0;
    double bareSeconds = 0;
    using Clock = std::chrono::steady_clock;
    while (state.KeepRunning()) {
        auto start = Clock::now();
        command();
        auto middle = Clock::now();
        BareHostCalls(*host);
        auto end = Clock::now();
        double plugin = std::chrono::duration<double>(middle - start).count();
        pluginSeconds += plugin;
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(plugin);
    }
    auto n = static_cast<double>(texts);
    auto iterations = static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = pluginSeconds / iterations / n * 1e9;
    state.counters["bare_ns_per_object"] = bareSeconds / iterations / n * 1e9;
    state.counters["ratio_to_bare"] = pluginSeconds / bareSeconds;
    state.counters["host_calls_per_object"] = commandCalls.perObject / n;
    state.counters["host_calls_beside_objects"] = commandCalls.all - commandCalls.perObject;
    state.counters["bare_calls_match"] = commandCalls.all == bareCalls.all ? 1 : 0;
}
BENCHMARK(Rotate)
    ->Name("rotate_selected_text")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->MinTime(2.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintSize(const std::filesystem::path& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        std::printf("%s: not built\n", path.string().c_str());
    } else {
        std::printf("%s: %ju bytes\n", path.string().c_str(), static_cast<uintmax_t>(size));
    }
}

// Under callgrind: each phase's instructions in a dump of its own, named after the phase, for
// scripts/bench to total by object file. Instructions do not vary with the machine's load.
void InstructionPhases()
{
    constexpr int kUpdates = 100;
    auto idle = StartedHost(0);
    idle->Logging(false);
    MenuItemHandle updateItem = simhost::MenuBar::Handle(idle->menus().FindLabel("Slewline 0"));
    idle->Send("AI Menu", "AI Update", updateItem);
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < kUpdates; ++i) idle->Send("AI Menu", "AI Update", updateItem);
    CALLGRIND_DUMP_STATS_AT("update x100");
    idle.reset();

    for (int64_t texts : {1000, 2000}) {
        auto host = StartedHost(texts);
        host->Logging(false);
        MenuItemHandle item = simhost::MenuBar::Handle(host->menus().FindLabel("Slewline 45"));
        host->Send("AI Menu", "AI Go", item);
        BareHostCalls(*host);
        std::string size = std::to_string(texts);
        CALLGRIND_ZERO_STATS;
        host->Send("AI Menu", "AI Go", item);
        CALLGRIND_DUMP_STATS_AT(("command " + size).c_str());
        BareHostCalls(*host);
        CALLGRIND_DUMP_STATS_AT(("bare " + size).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--instruction-phases") {
        InstructionPhases();
        return 0;
    }
    PrintSize(PluginPath());
    PrintSize(std::filesystem::path(PluginPath()).parent_path().parent_path() / "win32" / "Slewline.aip");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
