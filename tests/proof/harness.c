// A host for the value analysis: every suite function answers any code and, success or not, writes
// anything its out-parameters allow. The analyser follows the plug-in through every such answer;
// the assertions below are what a host must never see.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "__fc_builtin.h"
#include "slewline/suites.h"
#include "state/globals.h"
#include "state/suite_table.h"

// The host's own objects behind the opaque handles.
struct PluginRecord {
    int tag;
};
struct ArtObject {
    int tag;
};
struct MenuItemRecord {
    int tag;
};
struct MenuGroupRecord {
    int tag;
};
struct DialogRecord {
    int tag;
};
struct DialogItemRecord {
    int tag;
};
struct NotifierRecord {
    int tag;
};

#define kArtCount 4
#define kSelectionMax 3
// The "Slewline" item, one per angle, and two more that the plug-in never adds.
#define kMenuItemCount (1 + kAngleItemCount + 2)
#define kDialogItemCount 4
#define kOkItemId 1  // the OK button of both dialogs

static struct PluginRecord self;
static struct ArtObject arts[kArtCount];
static struct MenuItemRecord menuItems[kMenuItemCount];
static struct MenuGroupRecord menuGroup;
static struct DialogRecord dialog;
static struct DialogItemRecord dialogItems[kDialogItemCount];
static struct NotifierRecord notifier;
static struct MenuItemRecord foreignItem;

// The assertions are comments to a C compiler; a (void) after one marks the value it reads as used.

// Answers that any host may give.
static int Any(void) { return Frama_C_nondet(0, 1); }
static int honest;  // set: every answer is a success
static HostError AnyCode(void)
{
    if (honest || Any()) return 0;
    // Kept apart so that the analyser knows a failure is never 0.
    return Any() ? Frama_C_int_interval(INT_MIN, -1) : Frama_C_int_interval(1, INT_MAX);
}
static void* AnyHandle(void)
{
    if (Any()) return NULL;
    if (Any()) return &foreignItem;
    return &menuItems[Frama_C_interval(0, kMenuItemCount - 1)];
}
static Art AnyArt(void) { return Any() ? NULL : &arts[Frama_C_interval(0, kArtCount - 1)]; }

// ---- Suites held ----------------------------------------------------------------------------

#define SUITE_NAME(row, name, version) name,
#define SUITE_VERSION(row, name, version) version,
static const char* const kSuiteNames[kSuiteRowCount] = {SLEWLINE_SUITES(SUITE_NAME)};
static const int32_t kSuiteVersions[kSuiteRowCount] = {SLEWLINE_SUITES(SUITE_VERSION)};
static const void* suiteTables[kSuiteRowCount];

// A comparison the analyser follows exactly, where the library's strcmp is only specified.
static int Same(const char* a, const char* b)
{
    //@ loop unroll 64;
    for (size_t i = 0;; ++i) {
        if (a[i] != b[i]) return 0;
        if (a[i] == '\0') return 1;
    }
}

// Reads a zero-terminated text byte by byte, as a host does; every read is checked.
static size_t Length(const char* text)
{
    size_t length = 0;
    //@ loop unroll 257;
    while (text[length] != '\0') ++length;
    return length;
}

static int FindSuite(const char* name, int32_t version)
{
    //@ loop unroll kSuiteRowCount;
    for (int k = 0; k < kSuiteRowCount; ++k) {
        if (Same(name, kSuiteNames[k]) && version == kSuiteVersions[k]) return k;
    }
    return -1;
}

static HostError HOSTCALL AcquireSuite(const char* name, int32_t version, const void** suite)
{
    int k = FindSuite(name, version);
    //@ assert known_suite: k >= 0;
    HostError result = AnyCode();
    if (result == 0) {
        // A success always hands out the table here; one that hands out null is given back at once,
        // which the behaviour tests' hostile hosts show.
        *suite = suiteTables[k];
    } else if (Any()) {
        *suite = Any() ? NULL : suiteTables[k];
    }
    return result;
}

// The plug-in releases a suite only while its own record holds the table this host handed out for
// it: a row it never acquired, or whose acquisition failed, is empty there. This is checked at the
// call, before the paths of different messages join; that every acquisition is released exactly
// once is counted by simhost's ledger in every scenario and fault sweep (see README.md here).
static HostError HOSTCALL ReleaseSuite(const char* name, int32_t version)
{
    int k = FindSuite(name, version);
    //@ assert released_suite_is_known: k >= 0;
    //@ assert released_suite_is_held: gSuiteRefs[k] == suiteTables[k];
    (void)k;
    return AnyCode();
}

static int32_t HOSTCALL IsEqual(const char* a, const char* b)
{
    return Same(a, b) ? Frama_C_int_interval(1, INT_MAX) : 0;
}

static const BasicSuite basic = {AcquireSuite, ReleaseSuite, IsEqual};

// ---- The globals block ----------------------------------------------------------------------

enum { kNoBlock, kBlockLive, kBlockFreed };
static int blockState;
static void* liveBlock;

static HostError HOSTCALL AllocateBlock(size_t size, const char* debugName, void** block)
{
    (void)Length(debugName);
    HostError result = AnyCode();
    if (result == 0) {
        // Fresh host memory holds whatever was there: here any of the host's handles, or none.
        liveBlock = malloc(size);
        void** slots = (void**)liveBlock;
        for (size_t i = 0; i < size / sizeof(void*); ++i) slots[i] = AnyHandle();
        blockState = kBlockLive;
        *block = liveBlock;
    } else if (Any()) {
        *block = NULL;
    }
    return result;
}

static HostError HOSTCALL FreeBlock(void* block)
{
    //@ assert freed_block_is_live: blockState == kBlockLive && block == liveBlock;
    free(block);
    blockState = kBlockFreed;
    return AnyCode();
}

static const BlocksSuite blocks = {AllocateBlock, FreeBlock};

// ---- The selection handle -------------------------------------------------------------------

enum { kNoHandle, kHandleGiven, kHandleDisposed };
static int handleState;
static Art arraysA[kSelectionMax];
static Art arraysB[kSelectionMax];
static Art* selectionCell;  // what the handle points to: the array, which the host may move

// The host may move the selection array at any of its calls.
static void MaybeMove(void)
{
    if (selectionCell != NULL) selectionCell = Any() ? arraysA : arraysB;
}

static HostError HOSTCALL DisposeHandle(void* handle)
{
    //@ assert disposed_once: handleState == kHandleGiven && handle == &selectionCell;
    handleState = kHandleDisposed;
    selectionCell = NULL;
    return AnyCode();
}

static const MdMemorySuite mdMemory = {NULL, DisposeHandle};

static HostError HOSTCALL GetSelectedArt(Art*** matches, int32_t* count)
{
    HostError result = AnyCode();
    if (Any()) *count = Frama_C_int_interval(INT_MIN, kSelectionMax);
    if (Any()) {
        if (Any()) {
            *matches = NULL;
        } else {
            //@ assert one_selection_at_a_time: handleState != kHandleGiven;
            for (int i = 0; i < kSelectionMax; ++i) {
                arraysA[i] = &arts[Frama_C_interval(0, kArtCount - 1)];
                arraysB[i] = arraysA[i];
            }
            selectionCell = Any() ? NULL : arraysA;
            handleState = kHandleGiven;
            *matches = &selectionCell;
        }
    }
    return result;
}

static const MatchingArtSuite matchingArt = {GetSelectedArt};

// ---- Art and text paths ---------------------------------------------------------------------

static HostError HOSTCALL GetArtType(Art art, int16_t* type)
{
    //@ assert \valid_read(art);
    MaybeMove();
    if (Any()) *type = Frama_C_short_interval(SHRT_MIN, SHRT_MAX);
    return AnyCode();
}

static HostError HOSTCALL SetArtUserAttr(Art art, int32_t which, int32_t value)
{
    //@ assert \valid_read(art) && which == kArtSelectedAttr && (value == 0 || value == 1);
    MaybeMove();
    return AnyCode();
}

static HostError HOSTCALL GetArtFirstChild(Art art, Art* child)
{
    //@ assert \valid_read(art);
    MaybeMove();
    if (Any()) *child = AnyArt();
    return AnyCode();
}

static const ArtSuite artSuite = {
    {NULL, NULL, NULL, NULL, NULL, NULL}, GetArtType, NULL, SetArtUserAttr, NULL, GetArtFirstChild};

static HostError HOSTCALL GetTextPath(Art text, Art* path)
{
    //@ assert \valid_read(text);
    MaybeMove();
    if (Any()) *path = AnyArt();
    return AnyCode();
}

static HostError HOSTCALL GetTextMatrix(Art path, TextMatrix* matrix)
{
    //@ assert \valid_read(path);
    MaybeMove();
    // Any bits: NaN and infinities among them.
    if (Any()) Frama_C_make_unknown((char*)matrix, sizeof *matrix);
    return AnyCode();
}

static HostError HOSTCALL SetTextMatrix(Art path, const TextMatrix* matrix)
{
    //@ assert \valid_read(path);
    TextMatrix copy;
    memcpy(&copy, matrix, sizeof copy);
    //@ assert \initialized(&copy);
    MaybeMove();
    return AnyCode();
}

static const TextPathSuite textPath = {GetTextPath, {NULL, NULL, NULL}, GetTextMatrix, SetTextMatrix};

// ---- Numbers as text ------------------------------------------------------------------------

static HostError HOSTCALL RealToString(float value, int16_t precision, unsigned char* counted)
{
    (void)value;
    (void)precision;
    if (Any()) {
        unsigned char length = Frama_C_unsigned_char_interval(0, UCHAR_MAX);
        counted[0] = length;
        Frama_C_make_unknown((char*)counted + 1, length);
    }
    return AnyCode();
}

static HostError HOSTCALL StringToReal(const unsigned char* counted, float* value)
{
    //@ assert \valid_read(counted + (0 .. counted[0])) && \initialized(counted + (0 .. counted[0]));
    if (Any()) Frama_C_make_unknown((char*)value, sizeof *value);
    return AnyCode();
}

static const UserSuite user = {{NULL, NULL, NULL, NULL}, RealToString, StringToReal};

// ---- Menus ----------------------------------------------------------------------------------

static int itemsAdded;

static HostError HOSTCALL AddMenuItem(PluginRef plugin, const char* name, const MenuItemData* data, int32_t options,
                                      MenuItemHandle* item)
{
    //@ assert plugin == &self && options == 0;
    (void)Length(name);
    (void)Length(data->groupName);
    //@ assert \valid_read(data->itemText + (0 .. data->itemText[0]));
    //@ assert \initialized(data->itemText + (0 .. data->itemText[0]));
    HostError result = AnyCode();
    if (result == 0 || Any()) {
        *item = itemsAdded < kMenuItemCount ? &menuItems[itemsAdded] : NULL;
        ++itemsAdded;
    }
    return result;
}

static HostError HOSTCALL UpdateMenuItemAutomatically(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2,
                                                      int32_t c3, int32_t c4, int32_t c5, int32_t c6)
{
    (void)item;
    (void)action;
    (void)c1;
    (void)c2;
    (void)c3;
    (void)c4;
    (void)c5;
    (void)c6;
    return AnyCode();
}

static HostError HOSTCALL AddMenuGroupAsSubMenu(const char* name, int32_t options, MenuItemHandle parent,
                                                MenuGroupHandle* group)
{
    (void)Length(name);
    (void)options;
    (void)parent;
    if (Any()) *group = Any() ? NULL : &menuGroup;
    return AnyCode();
}

static const MenuSuite menu = {AddMenuItem,
                               {NULL, NULL, NULL, NULL, NULL, NULL, NULL},
                               UpdateMenuItemAutomatically,
                               {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL},
                               AddMenuGroupAsSubMenu};

// ---- Dialogs --------------------------------------------------------------------------------

static HostError HOSTCALL GetIndexString(PluginRef plugin, int32_t listId, int32_t index, char* buffer,
                                         int32_t maxLength)
{
    //@ assert plugin == &self && maxLength >= 0;
    (void)listId;
    (void)index;
    // Up to maxLength bytes, with or without a terminator.
    if (Any()) Frama_C_make_unknown(buffer, (size_t)Frama_C_int_interval(0, maxLength));
    return AnyCode();
}

static HostError HOSTCALL ErrorAlert(const char* text)
{
    (void)Length(text);
    return AnyCode();
}

static const ADMBasicSuite admBasic = {GetIndexString, {NULL, NULL}, ErrorAlert};

static void* dialogUserData;
static NotifyProc okNotify;

static int32_t HOSTCALL Modal(PluginRef plugin, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                              void* userData)
{
    //@ assert plugin == &self && style == 0;
    (void)Length(name);
    (void)dialogId;
    dialogUserData = userData;
    okNotify = NULL;
    HostError initResult = init(&dialog);
    //@ assert init_returns_0: initResult == 0;
    (void)initResult;
    if (okNotify != NULL) okNotify(&dialogItems[kOkItemId], &notifier);
    return Frama_C_int_interval(INT_MIN, INT_MAX);
}

static void* HOSTCALL GetUserData(DialogRef dialogRef)
{
    //@ assert dialogRef == &dialog;
    return dialogUserData;
}

static ItemRef HOSTCALL GetItem(DialogRef dialogRef, int32_t itemId)
{
    //@ assert dialogRef == &dialog;
    if (itemId < 1 || itemId >= kDialogItemCount || Any()) return NULL;
    return &dialogItems[itemId];
}

static const ADMDialogSuite admDialog = {NULL, Modal, {NULL}, GetUserData, {NULL}, GetItem};

static HostError HOSTCALL SetNotifyProc(ItemRef item, NotifyProc proc)
{
    if (item == &dialogItems[kOkItemId]) okNotify = proc;
    return AnyCode();
}

static HostError HOSTCALL DefaultNotify(ItemRef item, NotifierRef notifierRef)
{
    (void)item;
    //@ assert notifierRef == &notifier;
    return AnyCode();
}

static HostError HOSTCALL SetText(ItemRef item, const char* text)
{
    (void)item;
    (void)Length(text);
    return AnyCode();
}

static const ADMItemSuite admItem = {{NULL}, SetNotifyProc, NULL, DefaultNotify, {NULL}, SetText};

// The suites the plug-in only acquires: tables it never calls into.
static const SuiteSlot untouched[1];

// ---- Messages -------------------------------------------------------------------------------

static void* parkedGlobals;

// Sends one message and checks what the host holds afterwards.
static HostError Send(const char* caller, const char* selector, MenuItemHandle item)
{
    MenuMessage message;
    message.d.check = Frama_C_int_interval(INT_MIN, INT_MAX);
    message.d.self = &self;
    message.d.globals = parkedGlobals;
    message.d.basic = &basic;
    message.menuItem = item;
    HostError result = PluginMain(caller, selector, &message);
    parkedGlobals = message.d.globals;
    //@ assert selection_disposed: handleState != kHandleGiven;
    return result;
}

// The library unloaded and loaded again: its statics start from zero.
static void ReloadStatics(void)
{
    for (int row = 0; row < kSuiteRowCount; ++row) gSuiteRefs[row] = NULL;
    SuiteNestCount = 0;
    gPluginGlobals = NULL;
}

int main(void)
{
    suiteTables[kBlocksRow] = &blocks;
    suiteTables[kAccessRow] = untouched;
    suiteTables[kMdMemoryRow] = &mdMemory;
    suiteTables[kArtRow] = &artSuite;
    suiteTables[kRealMathRow] = untouched;
    suiteTables[kTextPathRow] = &textPath;
    suiteTables[kUserRow] = &user;
    suiteTables[kMatchingArtRow] = &matchingArt;
    suiteTables[kMenuRow] = &menu;
    suiteTables[kADMBasicRow] = &admBasic;
    suiteTables[kADMDialogRow] = &admDialog;
    suiteTables[kADMItemRow] = &admItem;
    suiteTables[kADMIconRow] = untouched;

    // No record, and a record without a basic suite.
    HostError result = PluginMain("SP Interface", "Startup", NULL);
    //@ assert no_record: result == kNoMessageRecord;
    (void)result;
    HostMessage bare = {0, &self, NULL, NULL};
    result = PluginMain("SP Interface", "Startup", &bare);
    //@ assert no_basic_suite: result == kNoMessageRecord;
    (void)result;

    Send("SP Interface", "Startup", NULL);
    Send("AI Menu", "AI Update", NULL);
    for (int i = 0; i < kMenuItemCount; ++i) Send("AI Menu", "AI Go", &menuItems[i]);
    Send("AI Menu", "AI Go", &foreignItem);
    Send("AI Menu", "AI Go", NULL);
    Send("AI Menu", "AI Unknown", &menuItems[2]);
    Send("Some Caller", "AI Go", &menuItems[2]);
    Send("SP Access", "Unknown", NULL);
    Send("SP Interface", "About", NULL);

    // Two ordinary messages in a row: what the first leaves held meets the second's failures.
    Send("AI Menu", "AI Update", NULL);
    Send("AI Menu", "AI Go", &menuItems[Frama_C_interval(0, kMenuItemCount - 1)]);

    Send("SP Access", "Unload", NULL);
    ReloadStatics();
    Send("SP Access", "Reload", NULL);
    Send("AI Menu", "AI Go", &menuItems[Frama_C_interval(0, kMenuItemCount - 1)]);

    // A shut-down the host answers without a failure frees the block start-up allocated.
    if (Any()) {
        int liveBeforeShutdown = blockState == kBlockLive;
        honest = 1;
        Send("SP Interface", "Shutdown", NULL);
        honest = 0;
        //@ assert freed_at_shutdown: liveBeforeShutdown ==> blockState == kBlockFreed;
        (void)liveBeforeShutdown;
    } else {
        Send("SP Interface", "Shutdown", NULL);
    }
    Send("AI Menu", "AI Go", &menuItems[Frama_C_interval(0, kMenuItemCount - 1)]);
    Send("SP Access", "Unload", NULL);
    ReloadStatics();
    Send("SP Access", "Reload", NULL);
    return 0;
}
