// The host's suites: function tables handed out by name and version. Position p (from 1) is the
// p-th pointer of a table; positions without a function here are placeholders the plug-in never
// calls. The static_asserts below pin every used function to its position.
//
// A table stays valid from the AcquireSuite that handed it out until the matching ReleaseSuite.
// The plug-in acquires its suites at the start of each outermost PluginMain call (none for "SP
// Access" messages) and releases them at its end, each successful acquisition once; only a release
// that fails leaves suites held past the call (see ReleaseSuite). Unless a comment says
// otherwise, a function returns a host code, 0 on success, and the conventions of host/messages.h
// hold: pointers handed over are the caller's and valid during the call, and an out-parameter is
// read only after a success.
#ifndef SLEWLINE_HOST_SUITES_H
#define SLEWLINE_HOST_SUITES_H

#include "host/messages.h"

// A placeholder position: pointer-sized, never called.
typedef void(HOSTCALL* SuiteSlot)(void);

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

// The art type of a text object.
#define kTextArtType 4
// SetArtUserAttr's attribute for the selection.
#define kArtSelectedAttr 1

// Passed in the message record; string comparison and suite acquisition.
struct BasicSuite {
    // name is a C string. On success *suite is the table, valid until the matching ReleaseSuite; on
    // failure *suite may hold anything, and the plug-in forgets it and acquires nothing further.
    HostError(HOSTCALL* AcquireSuite)(const char* name, int32_t version, const void** suite);
    // Gives back one acquisition of the suite. The plug-in calls it only for a suite it holds; on
    // failure it stops releasing and keeps the rest, which the next outermost call acquires anew.
    HostError(HOSTCALL* ReleaseSuite)(const char* name, int32_t version);
    // Nonzero when the two C strings are equal (a flag, not a code). Every caller and selector is
    // recognised through it, in the order the routes list them.
    int32_t(HOSTCALL* IsEqual)(const char* a, const char* b);
};

typedef struct BlocksSuite {
    // Host memory of size bytes, its content undefined; debugName is a C string. On success *block
    // is the block, the plug-in's until it gives it to FreeBlock (for the globals block: kept by the
    // host across unload and reload, freed at "Shutdown"). On failure *block is not read.
    HostError(HOSTCALL* AllocateBlock)(size_t size, const char* debugName, void** block);
    // Frees a block AllocateBlock gave out; the plug-in never uses it again, whatever the result.
    HostError(HOSTCALL* FreeBlock)(void* block);
} BlocksSuite;

typedef struct MdMemorySuite {
    SuiteSlot reserved1;
    // Frees a handle the host gave out (the selection) and what it leads to. The plug-in gives every
    // handle it received exactly once, on success and on failure alike, and never uses it again.
    HostError(HOSTCALL* DisposeHandle)(void* handle);
} MdMemorySuite;

typedef struct ArtSuite {
    SuiteSlot reserved1to6[6];
    // *type is the object's art type (kTextArtType for text); any other value is some other art.
    HostError(HOSTCALL* GetArtType)(Art art, int16_t* type);
    SuiteSlot reserved8;
    // which is kArtSelectedAttr, value 1 selects the object and 0 deselects it.
    HostError(HOSTCALL* SetArtUserAttr)(Art art, int32_t which, int32_t value);
    SuiteSlot reserved10;
    // *child is the object's first child, null when it has none.
    HostError(HOSTCALL* GetArtFirstChild)(Art art, Art* child);
} ArtSuite;

typedef struct TextPathSuite {
    // *path is the text object's text path, null when it has none.
    HostError(HOSTCALL* GetTextPath)(Art text, Art* path);
    SuiteSlot reserved2to4[3];
    // Writes the text path's six reals into *matrix.
    HostError(HOSTCALL* GetTextMatrix)(Art path, TextMatrix* matrix);
    // Gives the text path the matrix; the host copies it.
    HostError(HOSTCALL* SetTextMatrix)(Art path, const TextMatrix* matrix);
} TextPathSuite;

typedef struct UserSuite {
    SuiteSlot reserved1to4[4];
    // Writes value as decimal text, a counted string, into counted, a 256-byte buffer of the
    // caller's; the plug-in passes precision 0. The plug-in clears the buffer
    // first and reads the counted text whatever the result: a host that writes nothing gives "".
    // It reads only the length byte's count of bytes; what follows them may be anything.
    HostError(HOSTCALL* RealToString)(float value, int16_t precision, unsigned char* counted);
    // Reads the counted string (its length byte's count of bytes, no terminator) as a number into
    // *value. The plug-in sets *value to 0 first and ignores the result: a failure reads as 0.
    HostError(HOSTCALL* StringToReal)(const unsigned char* counted, float* value);
} UserSuite;

typedef struct MatchingArtSuite {
    // The selected objects: *matches is a handle, a pointer to the array pointer, and the array
    // holds at least *count entries. The host may move the array at any later call, so the plug-in
    // reaches it through the handle each time. An empty selection is a null handle, a null array or
    // a count below 1. On failure *matches is null, untouched or a handle the host gave out: the
    // plug-in starts from null and disposes every non-null handle it receives
    // (MdMemorySuite.DisposeHandle) before the command returns, reading the array only on success.
    HostError(HOSTCALL* GetSelectedArt)(Art*** matches, int32_t* count);
} MatchingArtSuite;

typedef struct MenuSuite {
    // Adds an item named name (a C string) to the group data->groupName with the label
    // data->itemText; options is 0. The host copies both texts. On success *item is the item,
    // valid until "Shutdown"; the plug-in keeps it in its globals block and only compares it with
    // MenuMessage.menuItem, so on failure whatever *item holds is harmless.
    HostError(HOSTCALL* AddMenuItem)(PluginRef self, const char* name, const MenuItemData* data, int32_t options,
                                     MenuItemHandle* item);
    SuiteSlot reserved2to8[7];
    // Lets the host enable and disable the item by itself; the plug-in passes (1, 0, 0, 0x10000, 0,
    // 0, 0) and never changes the item's state. Our hosts record the seven numbers and interpret
    // none of them.
    HostError(HOSTCALL* UpdateMenuItemAutomatically)(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2,
                                                     int32_t c3, int32_t c4, int32_t c5, int32_t c6);
    SuiteSlot reserved10to18[9];
    // Makes a new group named name (a C string) the submenu of parent; options is 0. The plug-in
    // does not keep *group.
    HostError(HOSTCALL* AddMenuGroupAsSubMenu)(const char* name, int32_t options, MenuItemHandle parent,
                                               MenuGroupHandle* group);
} MenuSuite;

typedef struct ADMBasicSuite {
    // Copies string index (from 1) of the plug-in's string list listId into buffer, writing at most
    // maxLength bytes; "" when the list has no such string. A host may leave out the terminator
    // when the text fills maxLength bytes, or report success and write nothing: the plug-in clears
    // the buffer first and, after the call, ends the text at the buffer's last byte itself.
    HostError(HOSTCALL* GetIndexString)(PluginRef self, int32_t listId, int32_t index, char* buffer, int32_t maxLength);
    SuiteSlot reserved2to3[2];
    // Shows the C string in an alert the user dismisses; the plug-in ignores the result.
    HostError(HOSTCALL* ErrorAlert)(const char* text);
} ADMBasicSuite;

typedef struct ADMDialogSuite {
    SuiteSlot reserved1;
    // Builds the dialog from the plug-in's template dialogId, calls init with it, and runs it
    // until the user dismisses it; name is a C string and style is 0. userData stays the caller's
    // and is what GetUserData returns while the dialog runs. Returns the dialog's result (the id of
    // the item that closed it) or a host code; the plug-in uses neither.
    int32_t(HOSTCALL* Modal)(PluginRef self, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                             void* userData);
    SuiteSlot reserved3to23[21];
    // The userData given to Modal for this dialog (not a code).
    void*(HOSTCALL* GetUserData)(DialogRef dialog);
    SuiteSlot reserved25to68[44];
    // The dialog's item itemId, valid while the dialog runs; null when there is none (not a code).
    ItemRef(HOSTCALL* GetItem)(DialogRef dialog, int32_t itemId);
} ADMDialogSuite;

// The plug-in passes GetItem's answer on unchecked, null included: it assumes a host answers a null
// or unknown item with a failure code, as ours do. It ignores the results of every call here.
typedef struct ADMItemSuite {
    SuiteSlot reserved1to10[10];
    // From now on the host calls proc when the user acts on the item, in place of its own handling.
    HostError(HOSTCALL* SetNotifyProc)(ItemRef item, NotifyProc proc);
    SuiteSlot reserved12;
    // The host's own handling of the event, called from the item's notify procedure; for OK it
    // closes the dialog.
    HostError(HOSTCALL* DefaultNotify)(ItemRef item, NotifierRef notifier);
    SuiteSlot reserved14to72[59];
    // Sets the item's text to the C string; the host copies it.
    HostError(HOSTCALL* SetText)(ItemRef item, const char* text);
} ADMItemSuite;

// Position p of a suite sits p - 1 pointers from its start.
#define SUITE_POSITION(suite, member, position) \
    static_assert(offsetof(suite, member) == ((position)-1) * sizeof(void*), #suite "." #member)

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

#endif
