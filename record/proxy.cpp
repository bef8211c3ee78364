// The recording proxy, Slewline-record: the host loads it in place of the plug-in. It loads the
// plug-in from its own folder, where it lies set aside under a name the host does not load
// (Slewline.aip.recording), passes every message on with a copy of the host's record, and hands the
// plug-in tables of its own in place of the host's suites, whose functions write each call and its
// answer to the session log and pass it on unchanged. The tables and their functions come from the
// contract's lists of suites and functions; the callbacks the plug-in hands the host (a dialog's
// init, an item's notify) are passed through the same way. What the messages are, the proxy learns
// from the host's own IsEqual as the plug-in asks it: it compares none of the host's strings itself.
#include <string.h>

#include "record/about_item.h"
#include "record/call_values.h"
#include "record/platform.h"
#include "record/session_log.h"
#include "record/set_aside.h"
#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

// The plug-in's own file name, which the host loads when it finds it (the name it is set aside under
// is in set_aside.h).
#if defined(_WIN32)
#define RECORD_EXPORT  // proxy.def exports it
#define RECORD_PLUGIN_FILE L"Slewline.aip"
#define RECORD_PLUGIN_TEXT "Slewline.aip"
#define RECORD_PLUGIN_EXTENSION ".aip"
#define RECORD_SET_ASIDE_MISNAMED L"Slewline.aip.recording.aip"
#else
#define RECORD_EXPORT __attribute__((visibility("default")))
#define RECORD_PLUGIN_FILE "Slewline.so"
#define RECORD_PLUGIN_TEXT "Slewline.so"
#define RECORD_PLUGIN_EXTENSION ".so"
#define RECORD_SET_ASIDE_MISNAMED "Slewline.so.recording.so"
#endif

namespace record {

namespace {

// The proxy's answer when it has no host table to pass a call to ("REC?"). A host that follows the
// contract never sees it: the plug-in has a table only from a successful acquisition.
constexpr HostError kNoHostTable = 0x5245433F;

// The host's table of each suite, as last handed out, and the proxy's table the plug-in gets.
template <class Table>
const Table* gHost = nullptr;
// Whether the last acquisition of the suite succeeded: the proxy's own calls (the About box's line)
// go through a table only while the module holds it, never through one whose acquisition failed.
template <class Table>
bool gHeld = false;
template <class Table>
Table gProxy;

template <FunctionId F>
struct Tag {};

// The answer to a call the proxy cannot pass on: kNoHostTable, or null for a function that answers
// with a pointer.
template <class Result>
struct NoTable {
    static Result Answer() { return Result(kNoHostTable); }
};
template <class Pointee>
struct NoTable<Pointee*> {
    static Pointee* Answer() { return nullptr; }
};

// What a call's out-parameters hold after it succeeded; an in-parameter's place holds null.
template <class Value>
void Out(Line& line, Value /*in*/)
{
    line.Null();
}
void Out(Line& line, Art* art) { art != nullptr ? line.Id(*art, kArt) : line.Null(); }
void Out(Line& line, int16_t* value)  // NOLINT(readability-non-const-parameter): the function's own type
{
    value != nullptr ? line.Number(*value) : line.Null();
}
void Out(Line& line, int32_t* value)  // NOLINT(readability-non-const-parameter): the function's own type
{
    value != nullptr ? line.Number(*value) : line.Null();
}
void Out(Line& line, float* value)  // NOLINT(readability-non-const-parameter): the function's own type
{
    value != nullptr ? In(line, *value) : line.Null();
}
void Out(Line& line, TextMatrix* matrix) { In(line, static_cast<const TextMatrix*>(matrix)); }
void Out(Line& line, void** block) { block != nullptr ? line.Id(*block, kBlock) : line.Null(); }
void Out(Line& line, const void** suite)
{
    if (suite == nullptr || *suite == nullptr) {
        line.Null();
    } else {
        line.Word("table");
    }
}
void Out(Line& line, MenuItemHandle* item) { item != nullptr ? line.Id(*item, kMenuItem) : line.Null(); }
void Out(Line& line, MenuGroupHandle* group) { group != nullptr ? line.Id(*group, kMenuGroup) : line.Null(); }
void Out(Line& line, Art*** matches) { matches != nullptr ? line.Id(*matches, kSelection) : line.Null(); }
// GetIndexString's buffer, kIndexStringBufferSize bytes: the text up to its terminator.
void Out(Line& line, char* buffer)
{
    if (buffer == nullptr) {
        line.Null();
        return;
    }
    const void* end = memchr(buffer, '\0', kIndexStringBufferSize);
    const size_t size =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer) : kIndexStringBufferSize;
    line.Text(reinterpret_cast<const unsigned char*>(buffer), size);
}
// RealToString's counted string, in a buffer of kCountedStringBufferSize bytes.
void Out(Line& line, unsigned char* counted) { In(line, static_cast<const unsigned char*>(counted)); }

// Whatever else a successful call handed out: the selection's array, as far as it can be read.
template <class... Values>
void Extra(Line& /*line*/, Values... /*values*/)
{
}
void Extra(Line& line, Art*** matches, int32_t* count)  // NOLINT(readability-non-const-parameter): its own type
{
    // A selection's ids beyond this many are not written: the line says the array was cut.
    // An art id takes at most 27 bytes ("art#" and 20 digits, quoted, and a comma), so the line
    // stays within its buffer with room for the rest of it.
    constexpr int32_t kMostEntries = 35000;
    static_assert(size_t{kMostEntries} * 27 + 65536 <= Line::kCapacity, "a cut selection fits its line");
    line.Key("array");
    if (matches == nullptr || *matches == nullptr || count == nullptr || !Readable(*matches, sizeof(Art*))) {
        line.Null();
        return;
    }
    const Art* array = **matches;
    const int32_t entries = *count < 1 ? 0 : (*count > kMostEntries ? kMostEntries : *count);
    if (array == nullptr || !Readable(array, static_cast<size_t>(entries) * sizeof(Art))) {
        line.Null();
        return;
    }
    line.BeginArray();
    for (int32_t k = 0; k < entries; ++k) line.Id(array[k], kArt);
    line.EndArray();
    if (entries < *count) {
        line.Key("arrayCut");
        line.Number(entries);
    }
}

// What a call that failed still handed out, where the contract says the plug-in takes it: the
// selection handle a failing GetSelectedArt may leave, which the plug-in gives back.
template <class... Values>
void AfterFailure(Line& /*line*/, Values... /*values*/)
{
}
void AfterFailure(Line& line, Art*** matches, int32_t* /*count*/)
{
    if (matches == nullptr || *matches == nullptr) return;
    line.Key("handle");
    line.Id(*matches, kSelection);
}

// The message being passed: the host's strings and record, the copy the plug-in gets, and what the
// host's IsEqual said of them when the plug-in asked it which of the contract's callers and
// selectors they are.
struct Said {
    bool access;
    bool spInterface;
    bool menu;
    bool unload;
    bool shutdown;
};
const char* gCaller;
const char* gSelector;
const HostMessage* gRecord;
MenuMessage* gCopy;
Said gSaid;

// Whether the host's string is the plug-in's constant; the constant is the plug-in's, so reading it
// to its terminator is safe once its first byte can be read.
bool Is(const char* text, const char* constant)
{
    return text != nullptr && Readable(text, 1) && strcmp(text, constant) == 0;
}

// What a call's answer tells the proxy besides its values: when the host's IsEqual says the
// message's caller is "AI Menu", the host's record is a MenuMessage, whose item the plug-in's copy
// gets then, before the plug-in reads it; it is written on that line, once a message.
template <FunctionId F, class Result, class... Values>
void Answered(Tag<F> /*function*/, Line& /*line*/, Result /*result*/, Values... /*values*/)
{
}
void Answered(Tag<kBasicSuite_IsEqual> /*function*/, Line& line, int32_t equal, const char* a, const char* b)
{
    if (equal == 0 || gRecord == nullptr || gCopy == nullptr) return;
    const bool callerFirst = a == gCaller && a != nullptr;
    const bool callerSecond = b == gCaller && b != nullptr;
    if (callerFirst || callerSecond) {
        const char* constant = callerFirst ? b : a;
        if (Is(constant, kSPAccessCaller)) gSaid.access = true;
        if (Is(constant, kSPInterfaceCaller)) gSaid.spInterface = true;
        if (Is(constant, kAIMenuCaller) && !gSaid.menu) {
            gSaid.menu = true;
            const MenuMessage* menu = reinterpret_cast<const MenuMessage*>(gRecord);
            gCopy->menuItem = Readable(&menu->menuItem, sizeof(MenuItemHandle)) ? menu->menuItem : nullptr;
            line.Key("menuItem");
            In(line, gCopy->menuItem);
        }
    }
    const bool selectorFirst = a == gSelector && a != nullptr;
    const bool selectorSecond = b == gSelector && b != nullptr;
    if (selectorFirst || selectorSecond) {
        const char* constant = selectorFirst ? b : a;
        if (Is(constant, kUnloadSelector)) gSaid.unload = true;
        if (Is(constant, kShutdownSelector)) gSaid.shutdown = true;
    }
}

// The dialog init procedure the plug-in passed to Modal, called through InitTrampoline, and the
// dialog it is for.
DialogInitProc gInit;
int32_t gDialogId;

// What the About box's recording line says: where the log is, or why there is none.
void AboutText(char* text, size_t capacity);
// A note of the proxy's own in the log; failed when it says the recording is not what the host and
// the plug-in did (the replay then does not call it whole).
void Note(const char* note, bool failed);

// The About box the host builds from the proxy's resources has a line for the log's place; the
// proxy fills it in once the plug-in's init is done, through the host's own dialog suites.
void ShowRecordingInAbout(DialogRef dialog)
{
    const ADMDialogSuite* dialogs = gHost<ADMDialogSuite>;
    const ADMItemSuite* items = gHost<ADMItemSuite>;
    if (!gHeld<ADMDialogSuite> || !gHeld<ADMItemSuite>) return;
    if (dialogs == nullptr || dialogs->GetItem == nullptr || items == nullptr || items->SetText == nullptr) return;
    ItemRef item = dialogs->GetItem(dialog, kRecordingItem);
    if (item == nullptr) {
        Note("the host's GetItem answered no item for the About box's recording line: it stays empty", false);
        return;
    }
    char text[600];
    AboutText(text, sizeof text);
    if (items->SetText(item, text) != 0) {
        Note("the host's SetText failed for the About box's recording line: it stays as the template has it", false);
        return;
    }
    Note("set the About box's recording line", false);
}

HostError HOSTCALL InitTrampoline(DialogRef dialog)
{
    const DialogInitProc init = gInit;
    Line& line = CurrentLine();
    line.Begin("callback");
    line.Key("function");
    line.Utf8(kDialogInitName);
    line.Key("args");
    WriteArguments(line, dialog);
    line.End();
    const HostError result = init != nullptr ? init(dialog) : 0;
    line.Begin("callback end");
    line.Key("function");
    line.Utf8(kDialogInitName);
    line.Key("result");
    line.Number(result);
    line.End();
    if (gDialogId == kAboutDialogId) ShowRecordingInAbout(dialog);
    return result;
}

// The notify procedures the plug-in set, by item; the oldest row makes room for a new item.
struct NotifyRow {
    ItemRef item;
    NotifyProc proc;
};
constexpr size_t kNotifyRows = 64;
NotifyRow gNotify[kNotifyRows];
size_t gNotifyNext;

void HOSTCALL NotifyTrampoline(ItemRef item, NotifierRef notifier)
{
    NotifyProc proc = nullptr;
    for (const NotifyRow& row : gNotify) {
        if (row.item == item && row.proc != nullptr) proc = row.proc;
    }
    Line& line = CurrentLine();
    line.Begin("callback");
    line.Key("function");
    line.Utf8(kNotifyName);
    line.Key("args");
    WriteArguments(line, item, notifier);
    line.End();
    if (proc != nullptr) proc(item, notifier);
    line.Begin("callback end");
    line.Key("function");
    line.Utf8(kNotifyName);
    line.End();
}

// Before a call: the plug-in's callbacks are kept and the trampolines passed on in their place.
template <FunctionId F, class... Values>
void Before(Tag<F> /*function*/, Values&... /*values*/)
{
}
void Before(Tag<kADMDialogSuite_Modal> /*function*/, PluginRef& /*self*/, const char*& /*name*/, int32_t& dialogId,
            int32_t& /*style*/, DialogInitProc& init, void*& /*userData*/)
{
    gInit = init;
    gDialogId = dialogId;
    if (init != nullptr) init = &InitTrampoline;
}
void Before(Tag<kADMItemSuite_SetNotifyProc> /*function*/, ItemRef& item, NotifyProc& proc)
{
    NotifyRow* row = nullptr;
    for (NotifyRow& candidate : gNotify) {
        if (candidate.item == item) row = &candidate;
    }
    if (row == nullptr) row = &gNotify[gNotifyNext++ % kNotifyRows];
    row->item = item;
    row->proc = proc;
    if (proc != nullptr) proc = &NotifyTrampoline;
}

// After a successful acquisition of a suite with functions: the proxy's table in place of the
// host's, which the proxy's functions call.
void FillTables();

template <class Table>
void Substitute(const void** suite)
{
    if constexpr (kHasTable<Table>) {
        const Table* host = static_cast<const Table*>(*suite);
        gHost<Table> = host;
        gHeld<Table> = true;
        // The positions the contract does not list hold the host's own functions: a module that
        // calls one is not recorded there, but reaches the host as it would without the proxy.
        if (Readable(host, sizeof(Table))) memcpy(&gProxy<Table>, host, sizeof(Table));
        FillTables();
        *suite = &gProxy<Table>;
    }
}

template <class Table>
void Unheld()
{
    if constexpr (kHasTable<Table>) gHeld<Table> = false;
}

template <FunctionId F, class Result, class... Values>
void After(Tag<F> /*function*/, Result /*result*/, Values&... /*values*/)
{
}
void After(Tag<kBasicSuite_AcquireSuite> /*function*/, HostError result, const char*& name, int32_t& version,
           const void**& suite)
{
    if (name == nullptr || suite == nullptr) return;
    const bool held = result == 0 && *suite != nullptr;
#define RECORD_SUBSTITUTE(row, suiteName, suiteVersion)              \
    if (strcmp(name, suiteName) == 0 && version == (suiteVersion)) { \
        if (held) {                                                  \
            Substitute<::row##Suite>(suite);                         \
        } else {                                                     \
            Unheld<::row##Suite>();                                  \
        }                                                            \
        return;                                                      \
    }
    SLEWLINE_SUITES(RECORD_SUBSTITUTE)
#undef RECORD_SUBSTITUTE
}

template <FunctionId F, auto Member>
struct Wrap;

template <FunctionId F, class Table, class Result, class... Values, Result (HOSTCALL* Table::*Member)(Values...)>
struct Wrap<F, Member> {
    static Result HOSTCALL Call(Values... values)
    {
        const Table* host = gHost<Table>;
        if (host == nullptr || host->*Member == nullptr) return NoTable<Result>::Answer();
        Before(Tag<F>{}, values...);
        Line& line = CurrentLine();
        line.Begin("call");
        line.Key("function");
        line.Utf8(kFunctionNames[F]);
        line.Key("args");
        WriteArguments(line, values...);
        line.End();
        const Result result = (host->*Member)(values...);
        line.Begin("return");
        line.Key("function");
        line.Utf8(kFunctionNames[F]);
        line.Key("result");
        In(line, result);
        if (!kAnswersWithCode[F] || result == Result(0)) {
            line.Key("out");
            line.BeginArray();
            (Out(line, values), ...);
            line.EndArray();
            Extra(line, values...);
        } else {
            AfterFailure(line, values...);
        }
        Answered(Tag<F>{}, line, result, values...);
        line.End();
        After(Tag<F>{}, result, values...);
        return result;
    }
};

void FillTables(){
#define RECORD_FILL(table, member, position, result) \
    gProxy<table>.member = &Wrap<k##table##_##member, &table::member>::Call;
    SLEWLINE_SUITE_FUNCTIONS(RECORD_FILL)
#undef RECORD_FILL
}

PluginMainProc gPlugin;
bool gStarted;
// An alert the user is still to see, shown once in the first message that may show one: why
// nothing is recorded, or what is wrong with the recording.
char gAlert[600];
bool gAlertDue;
// Why the About box's line cannot say where the log is; empty while the recording goes well.
char gFailure[600];

// Appends addition to the C string in into, cutting what does not fit.
void Append(char* into, size_t capacity, const char* addition)
{
    size_t length = strlen(into);
    while (*addition != '\0' && length + 1 < capacity) into[length++] = *addition++;
    into[length] = '\0';
}

void Note(const char* note, bool failed)
{
    Line& line = CurrentLine();
    line.Begin("proxy");
    line.Key("note");
    line.Utf8(note);
    if (failed) {
        line.Key("failed");
        line.Boolean(true);
    }
    line.End();
}

// Something the user must know: noted in the log as a failure, said in an alert once, and said by
// the About box's line.
void Fail(const char* text)
{
    gFailure[0] = '\0';
    Append(gFailure, sizeof gFailure, text);
    gAlert[0] = '\0';
    Append(gAlert, sizeof gAlert, text);
    gAlertDue = true;
    Note(text, true);
}

// The plug-in set aside beside the proxy: its path, as text for messages, and the loaded module.
PathChar gPluginPath[1024];
char gPluginText[1024];
void* gModule;

// Whether the host has loaded the plug-in itself, from anywhere (in its Plug-ins folder, under
// its own name); where, when it has. Looked at before each message until it is found once.
bool gHostCopyFound;
char gHostCopy[1024];

bool HostLoadedPlugin()
{
    if (gHostCopyFound) return true;
    gHostCopyFound = LoadedByName(RECORD_PLUGIN_FILE, gHostCopy, sizeof gHostCopy);
    return gHostCopyFound;
}

// Says that the host loaded the plug-in itself. Before the proxy started its own, the proxy runs
// nothing; after, the host has two, and the log holds only what the proxy's did.
void FailHostCopy(bool running)
{
    char text[sizeof gAlert] = "Slewline-record: the host has loaded ";
    Append(text, sizeof text, gHostCopy);
    Append(text, sizeof text,
           running ? " itself as well, so Slewline's menu is there twice and the log holds only what one of them did"
                   : " itself, so the recorder runs nothing: its log holds this note alone");
    Append(text, sizeof text,
           ". Quit the host and rename that file " RECORD_SET_ASIDE_TEXT ", as the recorder's INSTALL.txt says.");
    Fail(text);
}

bool gLogged;

// The proxy's folder, where the plug-in must lie set aside: its length in gPluginPath.
size_t gFolder;

// Whether a file of this name is in the proxy's folder, and whether it is the proxy's own.
enum class Found { kNone, kOther, kOwn };
Found InFolder(const PathChar* name, size_t size)
{
    PathChar path[sizeof gPluginPath / sizeof gPluginPath[0]];
    if (gFolder + size / sizeof(PathChar) > sizeof path / sizeof path[0]) return Found::kNone;
    memcpy(path, gPluginPath, gFolder * sizeof(PathChar));
    memcpy(path + gFolder, name, size);
    if (!FileExists(path)) return Found::kNone;
    return IsOwnFile(path) ? Found::kOwn : Found::kOther;
}

// Says that the plug-in is not where it must be, and the likeliest reason: renamed with its
// extension still on (as File Explorer does when it hides extensions), not renamed yet, or the
// proxy put into another folder.
void FailMissingPlugin()
{
    const PathChar withExtension[] = RECORD_SET_ASIDE_MISNAMED;
    const PathChar plugin[] = RECORD_PLUGIN_FILE;
    char text[sizeof gAlert] = "Slewline-record: there is no ";
    Append(text, sizeof text, gPluginText);
    const Found named = InFolder(plugin, sizeof plugin);
    if (InFolder(withExtension, sizeof withExtension) == Found::kOther) {
        Append(text, sizeof text,
               ", but a file " RECORD_SET_ASIDE_TEXT RECORD_PLUGIN_EXTENSION
               " is there: its name still ends in " RECORD_PLUGIN_EXTENSION
               ", which File Explorer hides. Show file name extensions and rename it " RECORD_SET_ASIDE_TEXT);
    } else if (named == Found::kOwn) {
        Append(text, sizeof text,
               ", and the recorder itself is named " RECORD_PLUGIN_TEXT
               ". Name it Slewline-record" RECORD_PLUGIN_EXTENSION ", then put it beside " RECORD_SET_ASIDE_TEXT);
    } else if (named == Found::kOther) {
        Append(text, sizeof text,
               ", but " RECORD_PLUGIN_TEXT " is there, not renamed yet. Quit the host and rename " RECORD_PLUGIN_TEXT
               " to " RECORD_SET_ASIDE_TEXT);
    } else {
        Append(text, sizeof text,
               ". Put the recorder into the folder that holds " RECORD_PLUGIN_TEXT " and rename " RECORD_PLUGIN_TEXT
               " to " RECORD_SET_ASIDE_TEXT);
    }
    Append(text, sizeof text, ", as the recorder's INSTALL.txt says; until then the recorder runs nothing.");
    Fail(text);
}

// Loads the plug-in set aside beside the proxy; on failure says why.
void LoadPlugin()
{
    gPlugin = nullptr;
    void* entry = nullptr;
    if (gPluginText[0] == '\0') {
        Fail("Slewline-record: cannot tell its own folder, where the plug-in must be");
        return;
    }
    // Found while the proxy's plug-in already ran, the host's copy is said once and both go on.
    if (!gHostCopyFound && HostLoadedPlugin()) {
        FailHostCopy(false);
        return;
    }
    if (!FileExists(gPluginPath)) {
        FailMissingPlugin();
        return;
    }
    char reason[400] = "";
    gModule = LoadEntryPoint(gPluginPath, kPluginEntryName, &entry, reason, sizeof reason);
    if (gModule == nullptr) {
        char text[sizeof gAlert] = "Slewline-record: cannot load ";
        Append(text, sizeof text, gPluginText);
        Append(text, sizeof text, ": ");
        Append(text, sizeof text, reason);
        Fail(text);
        return;
    }
    gPlugin = reinterpret_cast<PluginMainProc>(entry);
    if (!gLogged) {
        // Nothing can be noted: there is no log. The plug-in runs, and the user is told once.
        gFailure[0] = '\0';
        Append(gFailure, sizeof gFailure,
               "Slewline-record: cannot create its log beside it or in the temporary folder; the plug-in runs "
               "unrecorded");
        gAlert[0] = '\0';
        Append(gAlert, sizeof gAlert, gFailure);
        gAlertDue = true;
    }
}

void Start()
{
    gStarted = true;
    FillTables();
    KeepLoaded();
    const size_t folder = OwnFolder(gPluginPath, sizeof gPluginPath / sizeof gPluginPath[0] - 32);
    const PathChar file[] = RECORD_SET_ASIDE_FILE;
    gFolder = folder;
    if (folder > 0) {
        memcpy(gPluginPath + folder, file, sizeof file);
        if (PathText(gPluginPath, gPluginText, sizeof gPluginText) == 0) gPluginText[0] = '\0';
    }
    gLogged = OpenLog("Slewline-record " RECORD_VERSION, gPluginText);
    LoadPlugin();
}

// After "Unload" and after a "Shutdown" that returned 0, the messages after which a host may
// unload the module, the plug-in is given back to the loader, and loaded again for the next
// message: the plug-in starts again from what the globals word holds, as behind a host that
// unloads it, whether or not the host unloads the proxy (which stays loaded, so that its ids and
// its log go on). After a "Shutdown" that failed the host may send "Shutdown" again, which frees
// the block the plug-in still holds: the plug-in stays loaded.
bool gReload;

void UnloadPlugin()
{
    if (gModule == nullptr) return;
    UnloadModule(gModule);
    gModule = nullptr;
    gPlugin = nullptr;
    gReload = true;
    Line& line = CurrentLine();
    line.Begin("unload");
    line.End();
}

// An alert through the host's own suite, outside what the log records of the plug-in.
void Alert(const HostMessage* message, const char* text)
{
    const BasicSuite* basic = message->basic;
    if (basic->AcquireSuite == nullptr || basic->ReleaseSuite == nullptr) return;
    const void* table = nullptr;
    if (basic->AcquireSuite(kADMBasicSuite, kADMBasicSuiteVersion, &table) != 0) return;
    const ADMBasicSuite* adm = static_cast<const ADMBasicSuite*>(table);
    if (adm != nullptr && adm->ErrorAlert != nullptr) (void)adm->ErrorAlert(text);
    (void)basic->ReleaseSuite(kADMBasicSuite, kADMBasicSuiteVersion);
}

// Shows the alert that is due in a message that may show one: not an "SP Access" one, in which the
// plug-in holds no suite. access is what the host's IsEqual said of the caller.
void AlertIfDue(const HostMessage* record, bool access)
{
    if (!gAlertDue || record == nullptr || record->basic == nullptr || access) return;
    gAlertDue = false;
    Alert(record, gAlert);
}

void AboutText(char* text, size_t capacity)
{
    text[0] = '\0';
    if (gFailure[0] != '\0') {
        Append(text, capacity, gFailure);
        return;
    }
    Append(text, capacity, "Recording this session: the log is ");
    Append(text, capacity, LogPlace());
    Append(text, capacity, ", ");
    Append(text, capacity, LogPath());
}

HostError Pass(const char* caller, const char* selector, HostMessage* message)
{
    gSaid = Said{};
    Line& line = CurrentLine();
    if (message == nullptr) {
        line.Begin("message");
        line.Key("caller");
        In(line, caller);
        line.Key("selector");
        In(line, selector);
        line.Key("record");
        line.Null();
        line.End();
        const HostError result = gPlugin(caller, selector, nullptr);
        line.Begin("message end");
        line.Key("result");
        line.Number(result);
        line.End();
        return result;
    }
    // The plug-in gets a copy of the host's record with the proxy's basic suite in place of the
    // host's: the host's record is never written but for the globals word the plug-in changes, so a
    // record the host keeps read-only stays so. The copy holds the fields every message has; the
    // menu's item comes into it once the host's IsEqual has said the message is the menu's, and no
    // plug-in of this interface reads further.
    MenuMessage copy;
    memset(&copy, 0, sizeof copy);
    memcpy(&copy.d, message, sizeof(HostMessage));
    const BasicSuite* const outer = gHost<BasicSuite>;
    const BasicSuite* const basic = copy.d.basic;
    if (basic != nullptr) {
        gHost<BasicSuite> = basic;
        copy.d.basic = &gProxy<BasicSuite>;
    }
    line.Begin("message");
    line.Key("caller");
    In(line, caller);
    line.Key("selector");
    In(line, selector);
    line.Key("check");
    line.Number(copy.d.check);
    line.Key("self");
    In(line, copy.d.self);
    line.Key("globals");
    In(line, copy.d.globals);
    line.Key("basic");
    basic != nullptr ? line.Word("basic") : line.Null();
    line.End();
    gCaller = caller;
    gSelector = selector;
    gRecord = message;
    gCopy = &copy;
    const HostError result = gPlugin(caller, selector, &copy);
    gRecord = nullptr;
    gCopy = nullptr;
    if (message->globals != copy.d.globals) message->globals = copy.d.globals;
    line.Begin("message end");
    line.Key("result");
    line.Number(result);
    line.Key("globals");
    In(line, copy.d.globals);
    line.End();
    gHost<BasicSuite> = outer;
    return result;
}

// Whether the host's IsEqual says the caller is "SP Access": the proxy's own question, asked only
// when the plug-in did not run to ask it and an alert is due.
bool HostSaysAccess(const char* caller, const HostMessage* record)
{
    if (record == nullptr || record->basic == nullptr || record->basic->IsEqual == nullptr) return false;
    return record->basic->IsEqual(caller, kSPAccessCaller) != 0;
}

}  // namespace

}  // namespace record

extern "C" RECORD_EXPORT HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message)
{
    using namespace record;
    if (!gStarted) Start();
    if (gReload) {
        gReload = false;
        LoadPlugin();
    }
    HostMessage* record = static_cast<HostMessage*>(message);
    if (gPlugin == nullptr) {
        if (gAlertDue) AlertIfDue(record, HostSaysAccess(caller, record));
        return 0;
    }
    if (!gHostCopyFound && HostLoadedPlugin()) FailHostCopy(true);
    const HostError result = Pass(caller, selector, record);
    const Said said = gSaid;
    if ((said.access && said.unload) || (said.spInterface && said.shutdown && result == 0)) UnloadPlugin();
    AlertIfDue(record, said.access);
    return result;
}
