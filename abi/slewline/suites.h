// The contract between a host and the Slewline plug-in, part 2: the host's suites, function tables
// handed out by name and version. Position p (from 1) is the p-th pointer of a table; positions
// without a function here are placeholders the plug-in never calls, which may hold anything. The
// static_asserts at the end pin every function the plug-in calls to its position.
//
// Each function says when the plug-in calls it ("When:"), then what the host must do. Unless a
// comment says otherwise, a function returns a host code (0 success), and the conventions of
// slewline/messages.h hold: pointers handed over are the caller's and valid during the call, and an
// out-parameter is read only after a success.
#ifndef SLEWLINE_ABI_SUITES_H
#define SLEWLINE_ABI_SUITES_H

#include "slewline/messages.h"

#if defined(__cplusplus)
extern "C" {
#endif

// A placeholder position: pointer-sized, never called.
typedef void(HOSTCALL* SuiteSlot)(void);

// Every suite the plug-in acquires, in the order it acquires them at the start of a message (and
// releases them at its end). A host must hand out each under this exact name and version, with the
// functions below at their positions; a host that has only another version of a suite must fail its
// acquisition. The plug-in acquires kSPAccessSuite, kAIRealMathSuite and kADMIconSuite and calls
// none of their functions: their tables need only be non-null.
#define kSPBlocksSuite "SP Blocks Suite"
#define kSPBlocksSuiteVersion 2
#define kSPAccessSuite "SP Access Suite"
#define kSPAccessSuiteVersion 3
#define kAIMdMemorySuite "AI MdMemory Suite"
#define kAIMdMemorySuiteVersion 1
#define kAIArtSuite "AI Art Suite"
#define kAIArtSuiteVersion 9
#define kAIRealMathSuite "AI Real Math Suite"
#define kAIRealMathSuiteVersion 1
#define kAITextPathSuite "AI Text Path Suite"
#define kAITextPathSuiteVersion 4
#define kAIUserSuite "AI User Suite"
#define kAIUserSuiteVersion 5
#define kAIMatchingArtSuite "AI Matching Art Suite"
#define kAIMatchingArtSuiteVersion 4
#define kAIMenuSuite "AI Menu Suite"
#define kAIMenuSuiteVersion 7
#define kADMBasicSuite "ADM Basic Suite"
#define kADMBasicSuiteVersion 2
#define kADMDialogSuite "ADM Dialog Suite"
#define kADMDialogSuiteVersion 3
#define kADMItemSuite "ADM Item Suite"
#define kADMItemSuiteVersion 4
#define kADMIconSuite "ADM Icon Suite"
#define kADMIconSuiteVersion 1

// The same list in acquisition order, for code that walks it: SUITE(row, name, version), where row
// is a short name of the suite.
#define SLEWLINE_SUITES(SUITE)                                          \
    SUITE(Blocks, kSPBlocksSuite, kSPBlocksSuiteVersion)                \
    SUITE(Access, kSPAccessSuite, kSPAccessSuiteVersion)                \
    SUITE(MdMemory, kAIMdMemorySuite, kAIMdMemorySuiteVersion)          \
    SUITE(Art, kAIArtSuite, kAIArtSuiteVersion)                         \
    SUITE(RealMath, kAIRealMathSuite, kAIRealMathSuiteVersion)          \
    SUITE(TextPath, kAITextPathSuite, kAITextPathSuiteVersion)          \
    SUITE(User, kAIUserSuite, kAIUserSuiteVersion)                      \
    SUITE(MatchingArt, kAIMatchingArtSuite, kAIMatchingArtSuiteVersion) \
    SUITE(Menu, kAIMenuSuite, kAIMenuSuiteVersion)                      \
    SUITE(ADMBasic, kADMBasicSuite, kADMBasicSuiteVersion)              \
    SUITE(ADMDialog, kADMDialogSuite, kADMDialogSuiteVersion)           \
    SUITE(ADMItem, kADMItemSuite, kADMItemSuiteVersion)                 \
    SUITE(ADMIcon, kADMIconSuite, kADMIconSuiteVersion)

// The art type of a text object.
#define kTextArtType 4
// SetArtUserAttr's attribute for the selection.
#define kArtSelectedAttr 1

// Passed in the message record: suite acquisition and string comparison.
struct BasicSuite {
    // When: at the start of every message but "SP Access" ones, once per suite of the list above in
    // its order, stopping at the first failure; and once more for kSPBlocksSuite inside "Shutdown".
    // On success the host must set *suite to a non-null table, valid until the matching
    // ReleaseSuite. A success with a null table is given back at once (ReleaseSuite) and fails the
    // message with kNullSuiteTable. On failure *suite is not read; the plug-in shows the failure
    // with ErrorAlert when it already holds kADMBasicSuite, acquires nothing further, and gives
    // back what it holds. The host must let a suite be held more than once at a time: "Shutdown"
    // acquires kSPBlocksSuite while the message's own acquisition still holds it.
    HostError(HOSTCALL* AcquireSuite)(const char* name, int32_t version, const void** suite);
    // When: at the end of the message, once for each successful acquisition, in the order of the
    // list (and inside "Shutdown" for its own acquisition). The host gives back one holding. If it
    // fails, the plug-in stops releasing and keeps the suites not yet given back; the next message
    // acquires every suite anew, so a host whose release fails sees those suites held again.
    HostError(HOSTCALL* ReleaseSuite)(const char* name, int32_t version);
    // When: to recognise every caller and selector, before anything else. Returns nonzero when the
    // two C strings are equal (a flag, not a code). a is always the string the host passed to
    // PluginMain (its caller or selector), b the plug-in's own name for a message (messages.h).
    int32_t(HOSTCALL* IsEqual)(const char* a, const char* b);
};

typedef struct BlocksSuite {
    // When: "Startup", for the globals block (debug name "globals", a few dozen bytes). On
    // success *block must be at least size bytes of host memory, suitably aligned for pointers,
    // which stays valid across "Unload" and "Reload" until FreeBlock.
    HostError(HOSTCALL* AllocateBlock)(size_t size, const char* debugName, void** block);
    // When: "Shutdown", for the globals block. The plug-in never uses the block again, whatever
    // the result.
    HostError(HOSTCALL* FreeBlock)(void* block);
} BlocksSuite;

typedef struct MdMemorySuite {
    SuiteSlot reserved1;
    // When: at the end of "AI Go", for the selection handle GetSelectedArt handed out. The host must
    // free the handle and the array behind it; the plug-in gives each handle back exactly once, on
    // success and on failure alike, and never uses it again.
    HostError(HOSTCALL* DisposeHandle)(void* handle);
} MdMemorySuite;

typedef struct ArtSuite {
    SuiteSlot reserved1to6[6];
    // When: "AI Go", for each selected object. *type is the object's art type (kTextArtType for
    // text); any other value is some other art, which the plug-in leaves alone.
    HostError(HOSTCALL* GetArtType)(Art art, int16_t* type);
    SuiteSlot reserved8;
    // When: "AI Go", for each selected object: first to deselect it (value 0), then, once its
    // orientation is set, to select it again (value 1). which is always kArtSelectedAttr.
    HostError(HOSTCALL* SetArtUserAttr)(Art art, int32_t which, int32_t value);
    SuiteSlot reserved10;
    // When: "AI Go", for a text object's text path. *child must be the path's first child, null
    // when it has none; a path with a child is left alone.
    HostError(HOSTCALL* GetArtFirstChild)(Art art, Art* child);
} ArtSuite;

typedef struct TextPathSuite {
    // When: "AI Go", for each selected text object. *path must be its text path, null when it has
    // none.
    HostError(HOSTCALL* GetTextPath)(Art text, Art* path);
    SuiteSlot reserved2to4[3];
    // When: "AI Go". The host must write the text path's six reals into *matrix.
    HostError(HOSTCALL* GetTextMatrix)(Art path, TextMatrix* matrix);
    // When: "AI Go", with the matrix read, its linear part replaced. The host copies *matrix.
    HostError(HOSTCALL* SetTextMatrix)(Art path, const TextMatrix* matrix);
} TextPathSuite;

typedef struct UserSuite {
    SuiteSlot reserved1to4[4];
    // When: while the Error dialog is prepared, for a code shown as a number; precision is 0.
    // counted is a buffer of kCountedStringBufferSize bytes, which the plug-in clears first; the
    // host must write value as decimal text, a counted string. The plug-in shows at most the first
    // 15 characters, and reads only the length byte's count of bytes. It reads the buffer whatever
    // the result, so a failure that writes nothing shows no number.
    HostError(HOSTCALL* RealToString)(float value, int16_t precision, unsigned char* counted);
    // When: while the Error dialog is prepared, for each key of the error message list that begins
    // with "-" or a digit. The host must read the counted string (its length byte's count of bytes,
    // no terminator) as a number into *value. A failure reads as 0, whatever *value holds.
    HostError(HOSTCALL* StringToReal)(const unsigned char* counted, float* value);
} UserSuite;

typedef struct MatchingArtSuite {
    // When: "AI Go" for one of the plug-in's items, once. The selected objects: *matches must be a
    // handle (a pointer to the array pointer), and the array must hold at least *count entries. The
    // host may move the array at any later call; the plug-in reaches it through the handle each
    // time. An empty selection is a null handle, a null array or a count below 1. On failure the
    // host may still hand out a handle: the plug-in starts from null and gives every non-null
    // handle it receives to MdMemorySuite.DisposeHandle before the message returns, reading the
    // array only after a success.
    HostError(HOSTCALL* GetSelectedArt)(Art*** matches, int32_t* count);
} MatchingArtSuite;

typedef struct MenuSuite {
    // When: "Startup", once for the "Slewline" item in the host's group "Type Plugins2", then once
    // per angle item in the group "Slewline" (resources.h: kAngleLabelList). name is a C string
    // (the item's label as read), data->groupName and data->itemText are as MenuItemData says,
    // options is 0; the host copies name, groupName and itemText. On success *item must be the new
    // item, valid until the module is unloaded for good: the plug-in passes it to
    // AddMenuGroupAsSubMenu or UpdateMenuItemAutomatically and keeps the angle items in its
    // globals block, to compare them with MenuMessage.menuItem. On failure "Startup" stops there
    // and returns the code; the plug-in may keep what *item holds but never passes it to the host.
    HostError(HOSTCALL* AddMenuItem)(PluginRef self, const char* name, const MenuItemData* data, int32_t options,
                                     MenuItemHandle* item);
    SuiteSlot reserved2to8[7];
    // When: "Startup", after each angle item is added, with (1, 0, 0, 0x10000, 0, 0, 0): the host
    // enables and disables the item by itself (action 1, criterion 0x10000, which a host may
    // ignore). The plug-in never changes an item's state.
    HostError(HOSTCALL* UpdateMenuItemAutomatically)(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2,
                                                     int32_t c3, int32_t c4, int32_t c5, int32_t c6);
    SuiteSlot reserved10to18[9];
    // When: "Startup", once: makes a new group named name (a C string, "Slewline") the submenu of
    // the item parent; options is 0. The plug-in does not keep *group.
    HostError(HOSTCALL* AddMenuGroupAsSubMenu)(const char* name, int32_t options, MenuItemHandle parent,
                                               MenuGroupHandle* group);
} MenuSuite;

typedef struct ADMBasicSuite {
    // When: "Startup" (the angle labels) and while the Error dialog is prepared (its keys and
    // message); resources.h names every list, index and maxLength. The host must copy string index
    // of the plug-in's string list listId (the module's string listId + index; index 0 is the
    // string listId itself) into buffer, at most maxLength bytes and a terminator when it fits
    // within them; a missing string is "" with success. buffer always holds
    // kIndexStringBufferSize bytes and maxLength is never more; the plug-in clears it first and ends
    // the text at its last byte itself, so an unterminated answer or a success that writes nothing
    // reads as the bytes there.
    HostError(HOSTCALL* GetIndexString)(PluginRef self, int32_t listId, int32_t index, char* buffer, int32_t maxLength);
    SuiteSlot reserved2to3[2];
    // When: an acquisition failed after this suite was acquired. Shows the C string (at most 255
    // characters) in an alert the user dismisses; the plug-in ignores the result.
    HostError(HOSTCALL* ErrorAlert)(const char* text);
} ADMBasicSuite;

typedef struct ADMDialogSuite {
    SuiteSlot reserved1;
    // When: "About" (kAboutDialogId) and after a failure (kErrorDialogId); name is a C string
    // ("About Dialog", "Error Dialog") and style is 0. The host must build the dialog from the
    // module's dialog template dialogId, call init once with it before showing it, and run it
    // until the user dismisses it. userData stays the caller's and is what GetUserData returns
    // while the dialog runs. Inside Modal the host may call init and the notify procedures the
    // plug-in set, and nothing else of the plug-in. Returns the dialog's result or a host code;
    // the plug-in uses neither.
    int32_t(HOSTCALL* Modal)(PluginRef self, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                             void* userData);
    SuiteSlot reserved3to23[21];
    // When: inside the Error dialog's init. The userData given to Modal for this dialog (not a code).
    void*(HOSTCALL* GetUserData)(DialogRef dialog);
    SuiteSlot reserved25to68[44];
    // When: inside init, for the items of resources.h. The dialog's item itemId, valid while the
    // dialog runs; null when there is none (not a code).
    ItemRef(HOSTCALL* GetItem)(DialogRef dialog, int32_t itemId);
} ADMDialogSuite;

// The plug-in ignores the results of every call here, and passes GetItem's answer on unchecked,
// null included: the host must answer a null or unknown item with a failure code.
typedef struct ADMItemSuite {
    SuiteSlot reserved1to10[10];
    // When: inside init, for the OK item. From then on the host must call proc when the user acts
    // on the item, in place of its own handling.
    HostError(HOSTCALL* SetNotifyProc)(ItemRef item, NotifyProc proc);
    SuiteSlot reserved12;
    // When: inside the OK item's notify procedure. The host's own handling of the event; for OK it
    // closes the dialog.
    HostError(HOSTCALL* DefaultNotify)(ItemRef item, NotifierRef notifier);
    SuiteSlot reserved14to72[59];
    // When: inside the Error dialog's init, for its message and code items. Sets the item's text
    // to the C string; the host copies it.
    HostError(HOSTCALL* SetText)(ItemRef item, const char* text);
} ADMItemSuite;

// Position p of a suite sits p - 1 pointers from its start; a host's table holds at least as many
// pointers as the highest position of its suite here.
#define SUITE_POSITION(suite, member, position) \
    static_assert(offsetof(suite, member) == ((position) - 1) * sizeof(void*), #suite "." #member)

// The length of each table, in pointers: its highest position.
#define SUITE_LENGTH(suite, pointers) \
    static_assert(sizeof(suite) == (pointers) * sizeof(void*), #suite " holds " #pointers " pointers")

SUITE_LENGTH(BasicSuite, 3);
SUITE_LENGTH(BlocksSuite, 2);
SUITE_LENGTH(MdMemorySuite, 2);
SUITE_LENGTH(ArtSuite, 11);
SUITE_LENGTH(TextPathSuite, 6);
SUITE_LENGTH(UserSuite, 6);
SUITE_LENGTH(MatchingArtSuite, 1);
SUITE_LENGTH(MenuSuite, 19);
SUITE_LENGTH(ADMBasicSuite, 4);
SUITE_LENGTH(ADMDialogSuite, 69);
SUITE_LENGTH(ADMItemSuite, 73);

SUITE_POSITION(BasicSuite, AcquireSuite, 1);
SUITE_POSITION(BasicSuite, ReleaseSuite, 2);
SUITE_POSITION(BasicSuite, IsEqual, 3);
SUITE_POSITION(BlocksSuite, AllocateBlock, 1);
SUITE_POSITION(BlocksSuite, FreeBlock, 2);
SUITE_POSITION(MdMemorySuite, DisposeHandle, 2);
SUITE_POSITION(ArtSuite, GetArtType, 7);
SUITE_POSITION(ArtSuite, SetArtUserAttr, 9);
SUITE_POSITION(ArtSuite, GetArtFirstChild, 11);
SUITE_POSITION(TextPathSuite, GetTextPath, 1);
SUITE_POSITION(TextPathSuite, GetTextMatrix, 5);
SUITE_POSITION(TextPathSuite, SetTextMatrix, 6);
SUITE_POSITION(UserSuite, RealToString, 5);
SUITE_POSITION(UserSuite, StringToReal, 6);
SUITE_POSITION(MatchingArtSuite, GetSelectedArt, 1);
SUITE_POSITION(MenuSuite, AddMenuItem, 1);
SUITE_POSITION(MenuSuite, UpdateMenuItemAutomatically, 9);
SUITE_POSITION(MenuSuite, AddMenuGroupAsSubMenu, 19);
SUITE_POSITION(ADMBasicSuite, GetIndexString, 1);
SUITE_POSITION(ADMBasicSuite, ErrorAlert, 4);
SUITE_POSITION(ADMDialogSuite, Modal, 2);
SUITE_POSITION(ADMDialogSuite, GetUserData, 24);
SUITE_POSITION(ADMDialogSuite, GetItem, 69);
SUITE_POSITION(ADMItemSuite, SetNotifyProc, 11);
SUITE_POSITION(ADMItemSuite, DefaultNotify, 13);
SUITE_POSITION(ADMItemSuite, SetText, 73);

#if defined(__cplusplus)
}
#endif

#endif
