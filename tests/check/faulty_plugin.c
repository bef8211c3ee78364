// A small plug-in of this interface written from the contract alone: it does what the contract says
// the plug-in does (the "Slewline" item, its submenu and the angle items read from the module's
// label list; the commands; the About box; the life cycle; the Error dialog, its message looked up
// by the keys of the module's error list and its code's text). Built with one
// FAULT_... defined it carries that fault; slewline-host check must report each by the rule the
// tests expect; built with none it passes every level, and so it does built with WITH_OWN_COMMAND,
// which adds a command of its own after the angle items ("Upright", which sets the linear part of
// each selected text's matrix to the identity).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32) && \
    (defined(FAULT_CALLS_FROM_THREAD) || defined(FAULT_CALLS_AFTER_UNLOAD) || defined(FAULT_CRASHES_AT_LOAD))
#include <windows.h>
#define HOSTTHREAD DWORD WINAPI
#elif defined(FAULT_CALLS_FROM_THREAD)
#include <pthread.h>
#define HOSTTHREAD void*
#endif

#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

#if defined(_WIN32)
#define FAULTY_EXPORT __declspec(dllexport)
#else
#define FAULTY_EXPORT __attribute__((visibility("default")))
#endif
// The module that exports no entry point keeps its function to itself.
#if defined(FAULT_NO_ENTRY_POINT)
#undef FAULTY_EXPORT
#define FAULTY_EXPORT
#endif

#define kHostGroup "Type Plugins2"
#define kSubmenu "Slewline"

// The contract's suites in acquisition order, each row's place named after it (kRowBlocks ...), and
// the table the module holds for each; the tables it calls by their types. A new suite is acquired
// and given back with the others, and a row the module calls that the list lacks does not build.
enum SuiteRow {
#define SUITE_ROW_PLACE(row, name, version) kRow##row,
    SLEWLINE_SUITES(SUITE_ROW_PLACE)
#undef SUITE_ROW_PLACE
        kRowCount
};
static const void* tables[kRowCount];
#define blocks ((const BlocksSuite*)tables[kRowBlocks])
#define memory ((const MdMemorySuite*)tables[kRowMdMemory])
#define art ((const ArtSuite*)tables[kRowArt])
#define textPath ((const TextPathSuite*)tables[kRowTextPath])
#define user ((const UserSuite*)tables[kRowUser])
#define matching ((const MatchingArtSuite*)tables[kRowMatchingArt])
#define menu ((const MenuSuite*)tables[kRowMenu])
#define adm ((const ADMBasicSuite*)tables[kRowADMBasic])
#define dialogs ((const ADMDialogSuite*)tables[kRowADMDialog])
#define items ((const ADMItemSuite*)tables[kRowADMItem])

// The globals block: the angle items, to know which one a command is for.
typedef struct Globals {
    MenuItemHandle angles[kAngleItemCount];
#if defined(WITH_OWN_COMMAND)
    MenuItemHandle upright;
#endif
} Globals;
static Globals* globals;
#if defined(FAULT_KEEPS_TABLE)
// The fault: the table Startup acquired, used in later messages after its release.
static const MatchingArtSuite* kept;
#endif

typedef struct Row {
    const char* name;
    int32_t version;
} Row;

static const Row kRows[kRowCount] = {
#define SUITE_ROW(row, name, version) {name, version},
    SLEWLINE_SUITES(SUITE_ROW)
#undef SUITE_ROW
};

// The row acquired k-th: the list's order.
static size_t RowAt(size_t k)
{
#if defined(FAULT_ACQUIRES_OUT_OF_ORDER)
    if (k < 2) return 1 - k;  // the fault: the first two suites are acquired the other way round
#endif
    return k;
}

// The linear part of each angle item's matrix, by its place, from the contract's list.
#define ANGLE_ROW(label, a, b, c, d) {a, b, c, d},
static const float kAngleRows[][4] = {SLEWLINE_ANGLE_ITEMS(ANGLE_ROW)};
#undef ANGLE_ROW

// How many times each row's suite is held: acquired and not given back. A failed release keeps the
// suites not yet given back, so a later message may begin holding some.
static int holds[kRowCount];

// The OK item's notify procedure: the host's own handling, which closes the dialog.
static void HOSTCALL PassOn(ItemRef item, NotifierRef notifier)
{
#if defined(FAULT_OK_NOT_PASSED_ON)
    (void)item;
    (void)notifier;  // the fault: the press goes nowhere
#else
    items->DefaultNotify(item, notifier);
#endif
}

#if !defined(FAULT_NO_ERROR_DIALOG)
// The Error dialog's texts: its message and its code's text.
typedef struct ErrorTexts {
    char message[kIndexStringBufferSize];
    char code[16];
} ErrorTexts;

static HostError HOSTCALL ErrorInit(DialogRef dialog)
{
    items->SetNotifyProc(dialogs->GetItem(dialog, kOkItem), PassOn);
    const ErrorTexts* texts = (const ErrorTexts*)dialogs->GetUserData(dialog);
#if defined(FAULT_CODE_TEXT_FIRST)
    items->SetText(dialogs->GetItem(dialog, kCodeItem), texts->code);  // the fault: the code's text first
#endif
    items->SetText(dialogs->GetItem(dialog, kMessageItem), texts->message);
#if !defined(FAULT_NO_CODE_TEXT) && !defined(FAULT_CODE_TEXT_FIRST)
    items->SetText(dialogs->GetItem(dialog, kCodeItem), texts->code);
#endif
    return 0;
}

// Whether a key names the code: a number through the host's conversion, its value truncated toward
// zero for a code shown as a number, or its low 16 bits signed; or up to four characters, the first
// the least significant.
static bool KeyMatches(const char* key, HostError code)
{
    unsigned char counted[kCountedStringBufferSize];
    size_t length = strlen(key);
    if (length > kCountedStringMax) length = kCountedStringMax;
    counted[0] = (unsigned char)length;
    for (size_t k = 0; k < length; ++k) counted[1 + k] = (unsigned char)key[k];
#if defined(FAULT_CONVERTS_EVERY_KEY)
    {
        // The fault: every key goes to the conversion, the four-character ones too, whose answer is
        // then dropped.
        float ignored = 0.0f;
        if (holds[kRowUser] > 0 && !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9')))
            (void)user->StringToReal(counted, &ignored);
    }
#endif
    if (key[0] == '-' || (key[0] >= '0' && key[0] <= '9')) {
        // Without the number conversions held, the key reads as 0.
        float value = 0.0f;
#if defined(FAULT_KEY_PASSED_CSTRING)
        // The fault: the key's text passed as it is, with no length byte before it.
        (void)counted;
        if (holds[kRowUser] == 0 || user->StringToReal((const unsigned char*)key, &value) != 0) value = 0.0f;
#elif defined(FAULT_FAILED_KEY_USES_VALUE)
        // The fault: what a failed conversion wrote is taken as the key's value.
        if (holds[kRowUser] > 0) (void)user->StringToReal(counted, &value);
#else
        if (holds[kRowUser] == 0 || user->StringToReal(counted, &value) != 0) value = 0.0f;
#endif
#if defined(FAULT_KEY_HUGE_WRAPS)
        // The fault: a key up to 32 bits unsigned still matches by its low 16 bits.
        if (value >= 2147483648.0f && value < 4294967296.0f)
            return (HostError)(int16_t)(uint16_t)(uint32_t)value == code;
#endif
        if (value != value || value < -2147483648.0f || value >= 2147483648.0f) return false;
        int32_t whole = (int32_t)value;
#if !defined(FAULT_KEY_NO_WIDE_MATCH)  // the fault: a key matches by its low 16 bits only
        if (whole == code && whole >= -65536 && whole <= 65535) return true;
#endif
        return (HostError)(int16_t)(uint16_t)(uint32_t)whole == code;
    }
#if defined(FAULT_KEY_SHORT_NOMATCH)
    if (length != 4) return false;  // the fault: a key of other than four characters matches nothing
#endif
    uint32_t read = 0;
#if defined(FAULT_KEY_FIRST_CHAR_HIGH)
    // The fault: a four-character key read as codes are named, its first character most significant.
    for (size_t i = 0; i < 4 && i < length; ++i) read |= (uint32_t)(unsigned char)key[i] << (8 * (3 - i));
#else
    for (size_t i = 0; i < 4 && i < length; ++i) read |= (uint32_t)(unsigned char)key[i] << (8 * i);
#endif
    return (HostError)read == code;
}

// The code's text: the host's decimal text for a code of 16 bits, at most 15 characters; otherwise
// its four bytes from the least significant up.
static void CodeText(HostError code, char* text)
{
    const uint32_t upper = (uint32_t)code >> 16;
    memset(text, 0, 16);
#if defined(FAULT_CODE_RANGE_16)
    (void)upper;
    if (code >= -32768 && code <= 32767) {  // the fault: "16 bits" read as a signed 16-bit range
#else
    if (upper == 0 || upper == 0xFFFF) {
#endif
        unsigned char number[kCountedStringBufferSize];
        memset(number, 0, sizeof number);
#if defined(FAULT_CODE_AS_INT16)
        // The fault: the code converted as a 16-bit number, so 40000 shows as -25536.
        if (holds[kRowUser] > 0) user->RealToString((float)(int16_t)code, 0, number);
#else
        if (holds[kRowUser] > 0) user->RealToString((float)code, 0, number);
#endif
#if defined(FAULT_CODE_TEXT_CSTRING)
        memcpy(text, number + 1, 15);  // the fault: read up to a zero byte, not the length byte's count
#else
        memcpy(text, number + 1, number[0] < 15 ? number[0] : 15);
#endif
        return;
    }
    for (int i = 0; i < 4; ++i) text[i] = (char)((uint32_t)code >> (8 * i));
}
#endif

// The Error dialog for a failure, while the dialog suites are held and its message can be read: the
// message after the key that matches the code, or that of the last pair read.
static void ShowFailure(PluginRef self, HostError code)
{
#if defined(FAULT_NO_ERROR_DIALOG)
    (void)self;
    (void)code;
#else
    if (code == 0 || code == kSilentFailure || code == kStopFailure) return;
    if (holds[kRowADMBasic] == 0 || holds[kRowADMDialog] == 0 || holds[kRowADMItem] == 0) return;
    int32_t message = 0;
#if defined(FAULT_LOOKUP_LIMIT_OFF)
    for (int32_t index = 1; index < kLastErrorKeyIndex; index += 2) {  // the fault: the last key is never read
#else
    for (int32_t index = 1; index <= kLastErrorKeyIndex; index += 2) {
#endif
        char key[kIndexStringBufferSize];
        memset(key, 0, sizeof key);
        if (adm->GetIndexString(self, kErrorMessageList, index, key, kCountedStringMax) != 0) break;
        key[kIndexStringBufferSize - 1] = '\0';
#if defined(FAULT_MESSAGE_AT_KEY)
        if (key[0] == '\0') {
            message = index;  // the fault: the empty key's own index, not the last pair's message
            break;
        }
#else
        if (key[0] == '\0') break;
#endif
        message = index + 1;
        if (KeyMatches(key, code)) break;
    }
    ErrorTexts texts;
    memset(&texts, 0, sizeof texts);
#if defined(FAULT_SHOWS_UNREAD_MESSAGE)
    // The fault: a message that could not be read is shown all the same, empty.
    (void)adm->GetIndexString(self, kErrorMessageList, message, texts.message, kErrorMessageMaxLength);
#else
    if (adm->GetIndexString(self, kErrorMessageList, message, texts.message, kErrorMessageMaxLength) != 0) return;
#endif
    texts.message[kIndexStringBufferSize - 1] = '\0';
    CodeText(code, texts.code);
    dialogs->Modal(self, "Error Dialog", kErrorDialogId, 0, ErrorInit, &texts);
#endif
}

static void Release(const BasicSuite* basic, size_t count)
{
    for (size_t n = 0; n < count; ++n) {
#if defined(FAULT_RELEASES_BACKWARDS)
        const size_t k = count - 1 - n;  // the fault: the last suite acquired goes back first
#else
        const size_t k = n;
#endif
        const size_t r = RowAt(k);
#if defined(FAULT_KEEPS_SUITE)
        if (r == kRowMenu) continue;
#endif
#if defined(FAULT_RELEASES_PAST_FAILURE)
        basic->ReleaseSuite(kRows[r].name, kRows[r].version);  // the fault: a failed release changes nothing
#else
        // A failed release keeps the suites not yet given back; the next message acquires anew.
        if (basic->ReleaseSuite(kRows[r].name, kRows[r].version) != 0) return;
#endif
        if (holds[r] > 0) --holds[r];
    }
#if defined(FAULT_KEPT_GIVEN_BACK)
    // The fault: what an earlier failed release kept is given back too.
    for (size_t r = 0; count == kRowCount && r < kRowCount; ++r) {
        for (; holds[r] > 0; --holds[r]) basic->ReleaseSuite(kRows[r].name, kRows[r].version);
    }
#endif
}

static HostError Acquire(const BasicSuite* basic, PluginRef self)
{
    for (size_t k = 0; k < kRowCount; ++k) {
        const size_t r = RowAt(k);
#if defined(FAULT_KEPT_NOT_ACQUIRED)
        if (holds[r] > 0) continue;  // the fault: a suite kept from a failed release is not acquired again
#endif
        const void* table = NULL;
        HostError result = basic->AcquireSuite(kRows[r].name, kRows[r].version, &table);
#if !defined(FAULT_DEREFS_FAILED_TABLE)
        if (result == 0 && table == NULL) {
#if defined(FAULT_NULL_TABLE_KEPT)
            ++k;  // the fault: the null table goes back with the others, last
#else
            basic->ReleaseSuite(kRows[r].name, kRows[r].version);
#endif
            result = kNullSuiteTable;
        }
        if (result != 0) {
#if defined(FAULT_ALERT_SILENT)
            if (holds[kRowADMBasic] > 0) {  // the fault: silent codes too
#elif defined(FAULT_NULL_TABLE_SILENT)
            // The fault: a null table, a failure with kNullSuiteTable, shown by nothing.
            if (holds[kRowADMBasic] > 0 && result != kNullSuiteTable && result != kSilentFailure &&
                result != kStopFailure) {
#else
            if (holds[kRowADMBasic] > 0 && result != kSilentFailure && result != kStopFailure) {
#endif
                char text[256];
#if defined(FAULT_ALERT_TEXT)
                (void)snprintf(text, sizeof text, "Could not get %s.", kRows[r].name);
#else
                (void)snprintf(text, sizeof text, "Error: %ld, suite: %s, version: %ld!", (long)result, kRows[r].name,
                               (long)kRows[r].version);
#endif
                adm->ErrorAlert(text);
            }
#if defined(FAULT_ACQUIRES_AFTER_FAILURE)
            // The fault: the next suite is acquired all the same, and given back.
            if (k + 1 < kRowCount &&
                basic->AcquireSuite(kRows[RowAt(k + 1)].name, kRows[RowAt(k + 1)].version, &tables[RowAt(k + 1)]) == 0)
                basic->ReleaseSuite(kRows[RowAt(k + 1)].name, kRows[RowAt(k + 1)].version);
#endif
            ShowFailure(self, result);
            Release(basic, k);
            return result;
        }
        tables[r] = table;
        ++holds[r];
#if defined(FAULT_ACQUIRES_TWICE)
        // The fault: the art suite is acquired a second time, and that holding never given back.
        const void* again = NULL;
        if (r == kRowArt) (void)basic->AcquireSuite(kRows[r].name, kRows[r].version, &again);
#endif
#else
        tables[r] = table;
        (void)result;  // the fault: whatever the answer, the table is used
        (void)self;
#endif
    }
    return 0;
}

// The label's text as a counted string, and the item added for it.
static HostError AddAngleItem(PluginRef self, int32_t index, MenuItemHandle* item)
{
    char label[kIndexStringBufferSize];
#if defined(FAULT_LABEL_NOT_CLEARED)
    memset(label, 'x', sizeof label);  // the fault: what the buffer held before stays, here all 'x'
#else
    memset(label, 0, sizeof label);
#endif
#if defined(FAULT_OTHER_LIST)
    HostError result = adm->GetIndexString(self, kAngleLabelList + 100, index, label, kCountedStringMax);
#elif defined(FAULT_SHORT_BUFFER)
    // The fault: the label is read into 64 bytes with the maxLength of a whole buffer; the item's
    // place, kept after those bytes, is what a host that fills the room it is given overwrites.
    struct {
        char text[64];
        MenuItemHandle* item;
    } small;
    memset(&small, 0, sizeof small);
    small.item = item;
    HostError result = adm->GetIndexString(self, kAngleLabelList, index, small.text, kCountedStringMax);
    memcpy(label, small.text, sizeof small.text);
    item = small.item;
#elif defined(FAULT_LONG_MAXLENGTH)
    char wide[300];
    memset(wide, 0, sizeof wide);
    HostError result = adm->GetIndexString(self, kAngleLabelList, index, wide, (int32_t)sizeof wide);
    memcpy(label, wide, sizeof label);
#else
    HostError result = adm->GetIndexString(self, kAngleLabelList, index, label, kCountedStringMax);
#endif
    if (result != 0) return result;
    label[kIndexStringBufferSize - 1] = '\0';
#if defined(FAULT_OTHER_LIST)
    if (label[0] == '\0') return 0;  // the fault: a label it cannot read is no item
#endif
    unsigned char counted[kCountedStringBufferSize];
    size_t length = strlen(label);
    if (length > kCountedStringMax) length = kCountedStringMax;
    counted[0] = (unsigned char)length;
    for (size_t k = 0; k < length; ++k) counted[1 + k] = (unsigned char)label[k];
#if defined(FAULT_TEXT_DIFFERS)
    if (length < kCountedStringMax) counted[++counted[0]] = '!';
#endif
    MenuItemData data = {kSubmenu, counted};
    result = menu->AddMenuItem(self, label, &data, 0, item);
#if defined(FAULT_PASSES_FAILED_ITEM)
    // The fault: the item a failed AddMenuItem left is registered all the same.
    if (result != 0) (void)menu->UpdateMenuItemAutomatically(*item, 1, 0, 0, 0x10000, 0, 0, 0);
#endif
    if (result != 0) return result;
#if defined(FAULT_NO_AUTO_UPDATE)
    return 0;
#else
    return menu->UpdateMenuItemAutomatically(*item, 1, 0, 0, 0x10000, 0, 0, 0);
#endif
}

#if defined(FAULT_CALLS_FROM_THREAD)
// The fault: a thread of the module's own calls the host while the message runs.
static HOSTTHREAD Compare(void* basic)
{
    ((const BasicSuite*)basic)->IsEqual("from", "a thread");
    return 0;
}

static void CallFromAThread(const BasicSuite* basic)
{
#if defined(_WIN32)
    HANDLE thread = CreateThread(NULL, 0, Compare, (void*)basic, 0, NULL);
    if (thread != NULL) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
#else
    pthread_t thread;
    if (pthread_create(&thread, NULL, Compare, (void*)basic) == 0) pthread_join(thread, NULL);
#endif
}
#endif

#if defined(FAULT_CALLS_AFTER_UNLOAD)
// The fault: the module calls the host as the loader unloads it, through the basic suite it kept.
static const BasicSuite* keptBasic;

static void Unloading(void)
{
    if (keptBasic != NULL) keptBasic->IsEqual("while", "unloading");
}

#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_DETACH) Unloading();
    return TRUE;
}
#else
__attribute__((destructor)) static void UnloadingDestructor(void) { Unloading(); }
#endif
#endif

#if defined(FAULT_CRASHES_AT_LOAD)
// The fault: the module's initialiser writes through a null pointer as the loader loads it.
static int* volatile nowhere;  // null, and read anew each time
static void CrashAtLoad(void) { *nowhere = 1; }
#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) CrashAtLoad();
    return TRUE;
}
#else
__attribute__((constructor)) static void CrashAtLoadConstructor(void) { CrashAtLoad(); }
#endif
#endif

#if defined(FAULT_THROWS)
// The fault, in C++ (faulty_throw.cpp): an exception thrown out of the module's entry point.
void FaultyThrow(void);
#endif

static HostError Startup(HostMessage* message)
{
#if defined(FAULT_ABORTS)
    abort();
#elif defined(FAULT_EXITS)
    exit(3);
#elif defined(FAULT_THROWS)
    FaultyThrow();
#elif defined(FAULT_CLOSES_STDOUT)
    (void)fclose(stdout);  // the fault: the host's standard output goes with it
#endif
#if defined(FAULT_HANGS_IN_STARTUP)
    for (volatile int forever = 1; forever;) {
    }
#endif
    void* block = NULL;
    HostError result = blocks->AllocateBlock(sizeof(Globals), "globals", &block);
    if (result != 0) return result;
    globals = (Globals*)block;
#if defined(FAULT_WRITES_PAST_BLOCK)
    memset(globals, 0, sizeof *globals + sizeof(void*));
#else
    memset(globals, 0, sizeof *globals);
#endif
#if defined(FAULT_KEEPS_TABLE)
    kept = matching;
#endif
#if defined(FAULT_CALLS_FROM_THREAD)
    CallFromAThread(message->basic);
#endif
#if defined(FAULT_CALLS_AFTER_UNLOAD)
    keptBasic = message->basic;
#endif
    static const unsigned char kLabel[] =
        "\x08"
        "Slewline";
    MenuItemData data = {kHostGroup, kLabel};
    MenuItemHandle top = NULL;
    result = menu->AddMenuItem(message->self, "Slewline", &data, 0, &top);
    if (result != 0) return result;
    MenuGroupHandle group = NULL;
#if !defined(FAULT_SUBMENU_LAST)
    result = menu->AddMenuGroupAsSubMenu(kSubmenu, 0, top, &group);
    if (result != 0) return result;
#endif
#if defined(FAULT_TOO_FEW_ITEMS)
    const int32_t count = kAngleItemCount - 2;
#else
    const int32_t count = kAngleItemCount;
#endif
#if defined(FAULT_READS_LABELS_FIRST)
    // The fault: every label is read before the first item is added.
    char label[kIndexStringBufferSize];
    for (int32_t i = 1; i <= count; ++i) {
        result = adm->GetIndexString(message->self, kAngleLabelList, i, label, kCountedStringMax);
        if (result != 0) return result;
    }
#endif
    for (int32_t i = 1; i <= count; ++i) {
        result = AddAngleItem(message->self, i, &globals->angles[i - 1]);
        if (result != 0) return result;
    }
#if defined(FAULT_SUBMENU_LAST)
    // The fault: the submenu group is made after the items that go into it.
    result = menu->AddMenuGroupAsSubMenu(kSubmenu, 0, top, &group);
    if (result != 0) return result;
#endif
#if defined(WITH_OWN_COMMAND)
    static const unsigned char kUprightText[] =
        "\x07"
        "Upright";
    MenuItemData upright = {kSubmenu, kUprightText};
    result = menu->AddMenuItem(message->self, "Upright", &upright, 0, &globals->upright);
    if (result != 0) return result;
    return menu->UpdateMenuItemAutomatically(globals->upright, 1, 0, 0, 0x10000, 0, 0, 0);
#else
    return 0;
#endif
}

// Sets one selected object's orientation: deselects it, and for a text whose path has no child writes
// the row into the path's matrix and selects it again.
static HostError Orient(Art object, const float* row)
{
    int16_t type = 0;
#if defined(FAULT_TYPE_BEFORE_DESELECT)
    HostError result = art->GetArtType(object, &type);  // the fault: asked before the object is deselected
    if (result != 0) return result;
    result = art->SetArtUserAttr(object, kArtSelectedAttr, 0);
    if (result != 0) return result;
#else
    HostError result = art->SetArtUserAttr(object, kArtSelectedAttr, 0);
    if (result != 0) return result;
    result = art->GetArtType(object, &type);
    if (result != 0) return result;
#endif
#if !defined(FAULT_TREATS_ALL_AS_TEXT)
    if (type != kTextArtType) return 0;
#endif
    Art path = NULL;
    result = textPath->GetTextPath(object, &path);
#if defined(FAULT_NULL_PATH_PASSED)
    if (result != 0) return result;  // the fault: a text with no path goes on with a null one
#else
    if (result != 0 || path == NULL) return result;
#endif
#if !defined(FAULT_REWRITES_CHILD_PATH)
    Art child = NULL;
    result = art->GetArtFirstChild(path, &child);
    if (result != 0 || child != NULL) return result;
#endif
    TextMatrix matrix;
    result = textPath->GetTextMatrix(path, &matrix);
    if (result != 0) return result;
    matrix.a = row[0];
    matrix.b = row[1];
    matrix.c = row[2];
    matrix.d = row[3];
#if defined(FAULT_NAN_MATRIX)
    matrix.d = 0.0f / 0.0f;
#endif
#if defined(FAULT_MOVES_TEXT)
    matrix.tx += 1.0f;
#endif
#if defined(FAULT_ROUNDS_TRANSLATION)
    // The fault: a translation that is a number of reasonable size is cut to a whole one.
    if (matrix.tx > -1e9f && matrix.tx < 1e9f) matrix.tx = (float)(int32_t)matrix.tx;
#endif
#if defined(FAULT_IGNORES_SET_FAILURE)
    (void)textPath->SetTextMatrix(path, &matrix);  // the fault: a failed write reads as done
#else
    result = textPath->SetTextMatrix(path, &matrix);
    if (result != 0) return result;
#endif
#if defined(FAULT_LEAVES_DESELECTED)
    return 0;
#elif defined(FAULT_RESELECTS_WITH_MINUS_ONE)
    return art->SetArtUserAttr(object, kArtSelectedAttr, -1);  // the fault: "not zero" taken for selected
#else
    return art->SetArtUserAttr(object, kArtSelectedAttr, 1);
#endif
}

#if defined(FAULT_DIALOG_BEFORE_DISPOSE)
static PluginRef commandSelf;  // the message's plug-in reference, for the command's own dialog
static int shownInCommand;     // the command showed the failure itself
#endif

static HostError Command(const float* row)
{
    Art** selection = NULL;
    int32_t count = 0;
#if defined(FAULT_KEEPS_TABLE)
    HostError result = (kept != NULL ? kept : matching)->GetSelectedArt(&selection, &count);
#else
    HostError result = matching->GetSelectedArt(&selection, &count);
#endif
#if defined(FAULT_ASKS_TWICE)
    // The fault: the selection is asked for once more, and that handle given back at once.
    Art** again = NULL;
    int32_t againCount = 0;
    (void)matching->GetSelectedArt(&again, &againCount);
    if (again != NULL) memory->DisposeHandle(again);
#endif
#if defined(FAULT_READS_FAILED_SELECTION)
    // The fault: the array of a failed query is looked at, though nothing is done with it.
    if (result != 0 && selection != NULL && *selection != NULL && count > 0) {
        volatile Art first = (*selection)[0];
        (void)first;
    }
#endif
#if defined(FAULT_WRITES_PAST_ARRAY)
    if (result == 0 && selection != NULL && *selection != NULL && count > 0) (*selection)[count] = NULL;
#endif
#if defined(FAULT_DISPOSES_UNKNOWN_HANDLE)
    static Art* notAHandle;
    memory->DisposeHandle(&notAHandle);  // the fault: a handle the host never handed out
#endif
#if defined(FAULT_PASSES_UNKNOWN_ART)
    static int notArt;
    int16_t notArtType = 0;
    (void)art->GetArtType((Art)&notArt, &notArtType);  // the fault: art the host never handed out
#endif
#if defined(FAULT_READS_AFTER_DISPOSE)
    Art** disposed = selection;
    if (selection != NULL) memory->DisposeHandle(selection);
#endif
#if defined(FAULT_READS_DISPOSED_ARRAY)
    // The fault: the array is kept past its handle's disposal and its first entry read, though
    // nothing is done with it.
    if (result == 0 && selection != NULL && *selection != NULL && count > 0) {
        const Art* array = *selection;
        memory->DisposeHandle(selection);
        selection = NULL;
        volatile Art first = array[0];
        (void)first;
    }
#endif
#if defined(FAULT_GOES_ON_AFTER_FAILURE)
    // The fault: a failure is remembered, and the objects after it are oriented all the same.
    for (int32_t k = 0; selection != NULL && *selection != NULL && k < count; ++k) {
        Art object = (*selection)[k];
        HostError each = object != NULL ? Orient(object, row) : 0;
        if (result == 0) result = each;
    }
#elif defined(FAULT_CACHES_ARRAY)
    // The fault: the array's address is kept from before the calls that may move it.
    Art* cached = selection != NULL ? *selection : NULL;
    for (int32_t k = 0; result == 0 && cached != NULL && k < count; ++k) {
        Art object = cached[k];
        if (object != NULL) result = Orient(object, row);
    }
#else
#if defined(FAULT_DESELECT_ALL_FIRST)
    // The fault: the whole selection is deselected before the first object is handled.
    for (int32_t k = 0; result == 0 && selection != NULL && *selection != NULL && k < count; ++k) {
        Art object = (*selection)[k];
        if (object != NULL) result = art->SetArtUserAttr(object, kArtSelectedAttr, 0);
    }
#endif
    for (int32_t k = 0; result == 0 && selection != NULL && *selection != NULL && k < count; ++k) {
        Art object = (*selection)[k];
        if (object != NULL) result = Orient(object, row);
#if defined(FAULT_CLEARS_ENTRIES)
        (*selection)[k] = NULL;  // the fault: each entry is cleared once it is used
#endif
    }
#endif
#if defined(FAULT_DIALOG_BEFORE_DISPOSE)
    // The fault: the failure is shown inside the command, before its handle goes back.
    if (result != 0) {
        ShowFailure(commandSelf, result);
        shownInCommand = 1;
    }
#endif
#if defined(FAULT_READS_AFTER_DISPOSE)
    (void)disposed;
#elif !defined(FAULT_KEEPS_SELECTION)
    if (selection != NULL) memory->DisposeHandle(selection);
#endif
#if defined(FAULT_ALERT_ON_SUCCESS)
    if (result == 0) adm->ErrorAlert("All is well.");
#endif
    return result;
}

#if defined(FAULT_LEAKS) || defined(FAULT_LEAKS_LITTLE)
// Where the leak goes: a variable of the module's that the compiler cannot drop a store to.
void* faultyLeaked;
#endif

static HostError Go(MenuMessage* message)
{
#if defined(FAULT_LEAKS)
    faultyLeaked = malloc(1 << 20);  // the fault: never freed
#elif defined(FAULT_LEAKS_LITTLE)
    faultyLeaked = malloc(4096);  // the fault: 4 KiB a command, never freed
#endif
#if defined(FAULT_GLOBALS_IN_GO)
    message->d.globals = NULL;
#endif
    if (globals == NULL || message->menuItem == NULL) return 0;
    for (int place = 1; place <= kAngleItemCount; ++place) {
        if (message->menuItem == globals->angles[place - 1]) return Command(kAngleRows[place - 1]);
    }
#if defined(WITH_OWN_COMMAND)
    static const float kUpright[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    if (message->menuItem == globals->upright) return Command(kUpright);
#endif
#if defined(FAULT_UNKNOWN_ITEM_RUNS)
    return Command(kAngleRows[0]);
#else
    return 0;
#endif
}

#if !defined(FAULT_NO_ABOUT)
static HostError HOSTCALL AboutInit(DialogRef dialog)
{
#if defined(FAULT_ABOUT_OK_ITEM_ZERO)
    items->SetNotifyProc(dialogs->GetItem(dialog, 0), PassOn);  // the fault: no item has id 0
#else
    items->SetNotifyProc(dialogs->GetItem(dialog, kOkItem), PassOn);
#endif
#if defined(FAULT_ABOUT_READS_USER_DATA)
    (void)dialogs->GetUserData(dialog);  // the fault: the Error dialog's call, in the About box's init
#endif
#if defined(FAULT_INIT_FAILS)
    return -1;  // the fault: the init procedure reports a failure
#else
    return 0;
#endif
}
#endif

static HostError About(HostMessage* message)
{
#if defined(FAULT_ERROR_DIALOG_ON_SUCCESS)
    ShowFailure(message->self, -108);  // the fault: the Error dialog, for a message that succeeds
#endif
#if defined(FAULT_RELEASES_UNHELD)
    // The fault: a suite given back before the message's end, where it is given back once more.
    message->basic->ReleaseSuite(kSPAccessSuite, kSPAccessSuiteVersion);
#endif
#if defined(FAULT_RUNS_A_MISSING_DIALOG)
    dialogs->Modal(message->self, "About Dialog", kAboutDialogId + 7, 0, AboutInit, NULL);
#elif defined(FAULT_OTHER_SELF)
    (void)message;
    dialogs->Modal(NULL, "About Dialog", kAboutDialogId, 0, AboutInit, NULL);  // the fault: no reference
#elif defined(FAULT_ABOUT_NAMED_OTHERWISE)
    dialogs->Modal(message->self, "About Slewline", kAboutDialogId, 0, AboutInit, NULL);
#elif !defined(FAULT_NO_ABOUT)
    dialogs->Modal(message->self, "About Dialog", kAboutDialogId, 0, AboutInit, NULL);
#else
    (void)message;
#endif
    return 0;
}

static HostError Shutdown(const BasicSuite* basic, HostMessage* message)
{
#if defined(FAULT_SHUTDOWN_BORROWS_BLOCKS)
    // The fault: the block is freed through the message's own table, with no acquisition of its own.
    (void)basic;
    if (globals != NULL) blocks->FreeBlock(globals);
    globals = NULL;
    message->globals = NULL;
    return 0;
#endif
    const void* table = NULL;
    HostError result = basic->AcquireSuite(kSPBlocksSuite, kSPBlocksSuiteVersion, &table);
#if !defined(FAULT_SHUTDOWN_NULL_IGNORED)
    // A null table is given back at once, and is Shutdown's failure.
    if (result == 0 && table == NULL) {
        basic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);
        result = kNullSuiteTable;
    }
#endif
    if (result == 0) {
#if defined(FAULT_FREES_UNKNOWN_BLOCK)
        static char notABlock[8];
        if (table != NULL) ((const BlocksSuite*)table)->FreeBlock(notABlock);  // the fault: no block of the host's
#endif
#if !defined(FAULT_KEEPS_BLOCK)
#if defined(FAULT_SHUTDOWN_RELEASES_FIRST)
        basic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);  // the fault: given back before its use
#endif
        if (globals != NULL && table != NULL) ((const BlocksSuite*)table)->FreeBlock(globals);
#if defined(FAULT_FREES_TWICE)
        if (globals != NULL && table != NULL) ((const BlocksSuite*)table)->FreeBlock(globals);
#endif
#if defined(FAULT_CLEARS_FREED_BLOCK)
        if (globals != NULL) memset(globals, 0, sizeof *globals);  // the fault: cleared once it is freed
#endif
#endif
        globals = NULL;
#if !defined(FAULT_SHUTDOWN_RELEASES_FIRST)
        basic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);
#endif
    }
#if defined(FAULT_SHUTDOWN_OWN_ALERT)
    // The fault: the failure of Shutdown's own acquisition is shown by the alert.
    if (result != 0 && holds[kRowADMBasic] > 0) adm->ErrorAlert("Error: cannot free the globals block!");
#endif
#if defined(FAULT_SHUTDOWN_FAIL_FORGETS)
    globals = NULL;  // the fault: the block a failed Shutdown leaves is forgotten, never to be freed
#endif
    message->globals = NULL;
    return result;
}

FAULTY_EXPORT HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message)
{
    HostMessage* record = (HostMessage*)message;
#if defined(FAULT_NO_RECORD_IS_DONE)
    if (record == NULL || record->basic == NULL) return 0;  // the fault: nothing to answer reads as done
#else
    if (record == NULL || record->basic == NULL) return kNoMessageRecord;
#endif
#if defined(FAULT_KEEPS_BASIC)
    // The fault: the first message's basic suite is kept and used for every later one.
    static const BasicSuite* firstBasic;
    if (firstBasic == NULL) firstBasic = record->basic;
    const BasicSuite* basic = firstBasic;
#else
    const BasicSuite* basic = record->basic;
#endif
#if defined(FAULT_DIALOG_BEFORE_DISPOSE)
    commandSelf = record->self;
#endif
#if defined(FAULT_NULL_NAME_UNASKED)
    if (caller == NULL || selector == NULL) return 0;  // the fault: a null name answered without IsEqual
#endif
#if defined(FAULT_IS_EQUAL_SWAPPED)
    if (basic->IsEqual(kSPAccessCaller, caller)) {  // the fault: the host's string second
#else
    if (basic->IsEqual(caller, kSPAccessCaller)) {
#endif
#if defined(FAULT_ACCESS_ACQUIRES)
        if (Acquire(basic, record->self) == 0) Release(basic, kRowCount);
#endif
        // Its selectors up to the first equal one.
        if (basic->IsEqual(selector, kUnloadSelector)) {
#if !defined(FAULT_UNLOAD_WRITES_NOTHING)
            record->globals = globals;
#endif
        } else if (basic->IsEqual(selector, kReloadSelector)) {
            // Loaded anew: the module holds no suite.
#if !defined(FAULT_LOSES_GLOBALS)
            globals = (Globals*)record->globals;
#endif
            memset(holds, 0, sizeof holds);
        }
        return 0;
    }
#if defined(FAULT_UPDATE_ACQUIRES_PART)
    // The fault: "AI Update", which has nothing to do, acquires only the list's first two suites.
    if (basic->IsEqual(caller, kAIMenuCaller) && basic->IsEqual(selector, kMenuUpdateSelector)) {
        size_t acquired = 0;
        const void* table = NULL;
        while (acquired < 2 && basic->AcquireSuite(kRows[acquired].name, kRows[acquired].version, &table) == 0)
            ++acquired;
        for (size_t k = 0; k < acquired; ++k) basic->ReleaseSuite(kRows[k].name, kRows[k].version);
        return 0;
    }
#endif
#if defined(FAULT_RECOGNISES_FIRST)
    (void)basic->IsEqual(caller, kSPInterfaceCaller);  // the fault: the caller compared before the acquisition
#endif
    HostError result = Acquire(basic, record->self);
    if (result != 0) return result;
    bool ended = false;  // a Shutdown that freed the block: the module's life is over
    // The message is recognised once the suites are held: its caller, then the caller's selectors in
    // the contract's order, each up to the first equal one.
    if (basic->IsEqual(caller, kSPInterfaceCaller)) {
        if (basic->IsEqual(selector, kStartupSelector)) {
            // Startup is the first message after a load: the module holds each suite once, just
            // acquired, whatever it counted in an earlier load (a loader may keep a module's memory
            // from one load to the next).
            for (size_t r = 0; r < kRowCount; ++r) holds[r] = 1;
            result = Startup(record);
        } else if (basic->IsEqual(selector, kAboutSelector)) {
            result = About(record);
        } else if (basic->IsEqual(selector, kShutdownSelector)) {
            result = Shutdown(basic, record);
            ended = result == 0;
        }
#if defined(FAULT_UNKNOWN_FAILS)
        else {
            result = -108;  // the fault: a selector it does not know is a failure
        }
#endif
    } else if (basic->IsEqual(caller, kAIMenuCaller)) {
        if (basic->IsEqual(selector, kMenuGoSelector)) {
            result = Go((MenuMessage*)message);
        } else if (basic->IsEqual(selector, kMenuUpdateSelector)) {
#if defined(FAULT_CALLS_A_PLACEHOLDER)
            // The fault: a position the contract leaves unnamed is called as if it held a function.
            (void)((HostError(HOSTCALL*)(void))art->reserved8)();
#endif
#if defined(FAULT_UPDATE_FAILS)
            result = -108;
#endif
#if defined(FAULT_UPDATE_ORIENTS)
            // The fault: the update of the first angle item carries out its command.
            const MenuMessage* menuMessage = (const MenuMessage*)message;
            if (globals != NULL && menuMessage->menuItem == globals->angles[0]) result = Command(kAngleRows[0]);
#endif
        }
    }
#if defined(FAULT_DIALOG_BEFORE_DISPOSE)
    if (!shownInCommand) ShowFailure(record->self, result);
    shownInCommand = 0;
#else
    ShowFailure(record->self, result);
#endif
    Release(basic, kRowCount);
    // What a failed release kept is never given back, and the next life begins holding nothing (a
    // loader may keep a module's memory from one load to the next).
    if (ended) memset(holds, 0, sizeof holds);
    return result;
}
