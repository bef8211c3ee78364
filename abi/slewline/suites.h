// The contract between a host and the Slewline plug-in, part 2: the host's suites, function tables
// handed out by name and version. Position p (from 1) is the p-th pointer of a table; positions
// without a function here are placeholders the plug-in never calls, which may hold anything. The
// static_asserts at the end pin every function the plug-in calls to its position.
//
// Each function's comment starts with the messages it is called in, as tags (messages.h lists them:
// [Startup], [AI Go], [Error dialog], [inside Modal] ...), then says what the host must do and what a
// failure does, in one of two ways, defined here once:
// - "a failure is the message's result": the message stops there and returns the code;
// - "the result is not used": a failure is never the message's result and is never shown; the
//   plug-in goes on as after a success, reading no out-parameter, so the message's result is what
//   it would have been. Where a failure changes more than that, the function's comment says what,
//   right after these words (ReleaseSuite stops releasing, StringToReal's key reads as 0, the
//   Error dialog's GetIndexString stops the lookup).
// Unless a comment says otherwise, a function returns a host code (0 success), and the
// conventions of slewline/messages.h hold: pointers handed over are the caller's and valid during
// the call, and an out-parameter is read only after a success.
//
// SLEWLINE_SUITE_FUNCTIONS below lists every function the plug-in calls, with its position and how
// its result is used; the asserts at the end check each position against it.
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
    // [every message] once per suite of the list above in its order, stopping at the first
    // failure; [Shutdown] once more for kSPBlocksSuite. On success the host must set *suite to a
    // non-null table, valid until the matching ReleaseSuite. A success with a null table is given
    // back at once (ReleaseSuite) and is then a failure with kNullSuiteTable, as below. A failure is
    // the message's result, and this follows, in this order: *suite is not read; the plug-in shows
    // the failure with ErrorAlert when it already holds kADMBasicSuite, unless the code is a silent
    // one (messages.h); it acquires nothing further, runs no handler, shows the Error dialog when it
    // holds the dialog suites (messages.h: PluginMain), and gives back what it holds. So a failure
    // of kADMIconSuite, the one suite after the dialog suites, is shown twice, by the alert and by
    // the Error dialog, and a failure with a silent code is shown by neither. Shutdown's own
    // acquisition shows no alert: its failure, or kNullSuiteTable, is Shutdown's result (messages.h,
    // life cycle 3). The host must let a suite be held more than once at a time: "Shutdown"
    // acquires kSPBlocksSuite while the message's own acquisition still holds it.
    HostError(HOSTCALL* AcquireSuite)(const char* name, int32_t version, const void** suite);
    // [every message] at its end, once for each successful acquisition, in the order of the list;
    // at once, inside the acquisition, for a success that handed back a null table (AcquireSuite);
    // [Shutdown] for its own acquisition. The host gives back one holding. The result is not used,
    // and a failure of the message's release changes this much: when the message's release fails,
    // the plug-in stops releasing and keeps the suites not yet given back, and the next message
    // acquires every suite anew, so a host whose release fails sees those suites held again. A
    // holding kept is given back only by the next message, when its acquisition fails before
    // reaching that suite: the message still holds the suite's table and gives it back after the
    // suites it acquired, in the order of the list. A failure of that suite's own acquisition is
    // not before it: that holding stays kept, and no later message gives it back. The alerts suite among those kept still shows
    // the next message's failed acquisition, as AcquireSuite says. The give-back of a null table and
    // Shutdown's own release are one call each, whatever its result, and do not change how the
    // message's release goes on. The plug-in calls no function of a suite it has given back.
    HostError(HOSTCALL* ReleaseSuite)(const char* name, int32_t version);
    // [any message] to recognise the message, in this order. First (caller, kSPAccessCaller); when
    // equal, (selector, kUnloadSelector), then (selector, kReloadSelector), up to the first equal
    // one, with no suite held.
    // Otherwise the suites are acquired first (AcquireSuite), and only when that succeeds does the
    // recognising go on: (caller, kSPInterfaceCaller), when unequal (caller, kAIMenuCaller), then
    // (selector, s) for each selector s of the equal caller in the order of SLEWLINE_MESSAGES, up to
    // the first equal one. A caller equal to none, or a selector equal to none of its caller's, is
    // an unknown message (messages.h), with the suites acquired and given back all the same. So
    // "About" is recognised by one comparison before the suites are acquired and three after.
    // Returns nonzero when the two C strings are equal (a flag, not a code). a is always the string the host passed to
    // PluginMain (its caller or selector), b the plug-in's own name for a message (messages.h).
    int32_t(HOSTCALL* IsEqual)(const char* a, const char* b);
};

typedef struct BlocksSuite {
    // [Startup] for the globals block (debug name "globals", a few dozen bytes). On success *block
    // must be at least size bytes of host memory, suitably aligned for pointers, which stays valid
    // across "Unload" and "Reload" until FreeBlock; it need not be cleared: the plug-in clears it
    // at once, before any other call, and uses the size bytes it asked for and no more. A failure
    // is the message's result.
    HostError(HOSTCALL* AllocateBlock)(size_t size, const char* debugName, void** block);
    // [Shutdown] for the globals block. The result is not used: the plug-in never uses the block
    // again.
    HostError(HOSTCALL* FreeBlock)(void* block);
} BlocksSuite;

typedef struct MdMemorySuite {
    SuiteSlot reserved1;
    // [AI Go] at its end, for the selection handle GetSelectedArt handed out. The host must free
    // the handle and the array behind it; the plug-in gives each handle back exactly once, on
    // success and on failure alike, and never uses it again. The result is not used: a failure
    // leaves the command's result as it was, 0 after a command that succeeded.
    HostError(HOSTCALL* DisposeHandle)(void* handle);
} MdMemorySuite;

typedef struct ArtSuite {
    SuiteSlot reserved1to6[6];
    // [AI Go] for each selected object, once it is deselected. *type is the object's art type
    // (kTextArtType for text); any other value is some other art, which the plug-in leaves
    // deselected and otherwise alone. A failure is the message's result.
    HostError(HOSTCALL* GetArtType)(Art art, int16_t* type);
    SuiteSlot reserved8;
    // [AI Go] for each selected object in the selection's order: first to deselect it (value 0),
    // then, once its orientation is set, to select it again (value 1); which is always
    // kArtSelectedAttr. So after a command that succeeds, exactly the objects whose orientation it
    // set are selected: every other object of the selection is deselected and otherwise left
    // alone. A failure of any call of the command but DisposeHandle is its result and ends it at
    // once: the objects before the failing one are as above, the failing one stays deselected when
    // its deselection succeeded, and those after it are untouched, still selected.
    HostError(HOSTCALL* SetArtUserAttr)(Art art, int32_t which, int32_t value);
    SuiteSlot reserved10;
    // [AI Go] for a text object's text path. *child must be the path's first child, null when it
    // has none; a path with a child is left alone (its object deselected). A failure is the
    // message's result.
    HostError(HOSTCALL* GetArtFirstChild)(Art art, Art* child);
} ArtSuite;

typedef struct TextPathSuite {
    // [AI Go] for each selected text object. *path must be its text path, null when it has none
    // (the object is left alone, deselected). A failure is the message's result.
    HostError(HOSTCALL* GetTextPath)(Art text, Art* path);
    SuiteSlot reserved2to4[3];
    // [AI Go] for a text path with no child. The host must write the path's six reals into
    // *matrix. A failure is the message's result; the matrix is then not set.
    HostError(HOSTCALL* GetTextMatrix)(Art path, TextMatrix* matrix);
    // [AI Go] with the matrix GetTextMatrix wrote, a, b, c and d replaced by the chosen item's row
    // of the angle table (resources.h) and tx, ty as read, bit for bit (whatever their values). The
    // host copies *matrix. A failure is the message's result: the object stays deselected.
    HostError(HOSTCALL* SetTextMatrix)(Art path, const TextMatrix* matrix);
} TextPathSuite;

typedef struct UserSuite {
    SuiteSlot reserved1to4[4];
    // [Error dialog] for a code shown as a number (resources.h: kErrorDialogId); precision is 0.
    // counted is a buffer of kCountedStringBufferSize bytes, which the plug-in clears first; the
    // host must write value as decimal text, a counted string. The plug-in shows at most the first
    // 15 characters, and reads only the length byte's count of bytes. The result is not used: the
    // plug-in reads the buffer whatever it is, so a failure that writes nothing shows no number.
    HostError(HOSTCALL* RealToString)(float value, int16_t precision, unsigned char* counted);
    // [Error dialog] for each key of the error message list that begins with "-" or a digit. The
    // host must read the counted string (its length byte's count of bytes, no terminator) as a
    // number into *value. The result is not used, and a failure changes this much: the key reads
    // as 0, whatever *value holds, and so matches no code ("-108" then does not match -108).
    HostError(HOSTCALL* StringToReal)(const unsigned char* counted, float* value);
} UserSuite;

typedef struct MatchingArtSuite {
    // [AI Go] for one of the plug-in's angle items, once. The selected objects: *matches must be a
    // handle (a pointer to the array pointer), and the array must hold at least *count entries. The
    // host may move the array at any later call; the plug-in reaches it through the handle each
    // time. An empty selection is a null handle, a null array or a count below 1. On failure the
    // host may still hand out a handle: the plug-in starts from null and gives every non-null
    // handle it receives to MdMemorySuite.DisposeHandle before the message returns, reading the
    // array only after a success; it reads the first *count entries of the array and writes none.
    // A failure is the message's result.
    HostError(HOSTCALL* GetSelectedArt)(Art*** matches, int32_t* count);
} MatchingArtSuite;

typedef struct MenuSuite {
    // [Startup] once for the "Slewline" item in the host's group "Type Plugins2", then once per
    // angle item in the group "Slewline": kAngleItemCount of them, in menu order, each added after
    // its label is read and before the next label is read (resources.h). name is a C string
    // (the item's label as read), data->groupName and data->itemText are as MenuItemData says,
    // options is 0; the host copies name, groupName and itemText. On success *item must be the new
    // item, valid until the module is unloaded for good: the plug-in passes it to
    // AddMenuGroupAsSubMenu or UpdateMenuItemAutomatically and keeps the angle items in its
    // globals block, to compare them with MenuMessage.menuItem. On failure "Startup" stops there
    // and returns the code; what *item holds is no item of the plug-in's: it never passes it to the
    // host and keeps it in no slot, so an "AI Go" for it is for no item.
    // The "Slewline" item's name and text are "Slewline"; an angle item's name is its label and its
    // text the same bytes as a counted string, an empty label included (an item with empty text).
    HostError(HOSTCALL* AddMenuItem)(PluginRef self, const char* name, const MenuItemData* data, int32_t options,
                                     MenuItemHandle* item);
    SuiteSlot reserved2to8[7];
    // [Startup] after each angle item is added, with (1, 0, 0, 0x10000, 0, 0, 0): the host enables
    // and disables the item by itself (action 1, criterion 0x10000, which a host may ignore). The
    // plug-in never changes an item's state. A failure is the message's result.
    HostError(HOSTCALL* UpdateMenuItemAutomatically)(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2,
                                                     int32_t c3, int32_t c4, int32_t c5, int32_t c6);
    SuiteSlot reserved10to18[9];
    // [Startup] once, after the "Slewline" item: makes a new group named name (a C string,
    // "Slewline") the submenu of the item parent; options is 0. The plug-in does not keep *group. A
    // failure is the message's result.
    HostError(HOSTCALL* AddMenuGroupAsSubMenu)(const char* name, int32_t options, MenuItemHandle parent,
                                               MenuGroupHandle* group);
} MenuSuite;

typedef struct ADMBasicSuite {
    // [Startup] the angle labels, where a failure is the message's result; [Error dialog] its keys
    // and message, where the result is not used, and a failure changes this much: it ends the
    // lookup, or shows no dialog (resources.h names every list, index and maxLength, and what each
    // failure does). The host must copy string index
    // of the plug-in's string list listId (the module's string listId + index; index 0 is the
    // string listId itself) into buffer, at most maxLength bytes and a terminator when it fits
    // within them; a missing string is "" with success. buffer always holds
    // kIndexStringBufferSize bytes and maxLength is never more; the plug-in clears it first and ends
    // the text at its last byte itself, so an unterminated answer or a success that writes nothing
    // reads as the bytes there. The text is bytes in the encoding the host uses for every C string
    // of this interface (messages.h); the plug-in copies them as they are.
    HostError(HOSTCALL* GetIndexString)(PluginRef self, int32_t listId, int32_t index, char* buffer, int32_t maxLength);
    SuiteSlot reserved2to3[2];
    // [every message] when an acquisition failed after this suite was acquired (a null table
    // among them, kNullSuiteTable), unless its code is a silent one (messages.h): shows the C string
    // (at most 255 characters) "Error: CODE, suite: NAME, version: VERSION!" (the code as a signed
    // decimal number, then the name and version the failed acquisition asked for) in an alert the
    // user dismisses. The result is not used.
    HostError(HOSTCALL* ErrorAlert)(const char* text);
} ADMBasicSuite;

typedef struct ADMDialogSuite {
    SuiteSlot reserved1;
    // [About] kAboutDialogId, [Error dialog] kErrorDialogId; name is a C string ("About Dialog",
    // "Error Dialog") and style is 0. The host must build the dialog from the
    // module's dialog template dialogId, call init once with it before showing it, and run it
    // until the user dismisses it. userData stays the caller's and is what GetUserData returns
    // while the dialog runs. Inside Modal the host may call init and the notify procedures the
    // plug-in set, and nothing else of the plug-in. Returns the dialog's result or a host code; the
    // result is not used.
    int32_t(HOSTCALL* Modal)(PluginRef self, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                             void* userData);
    SuiteSlot reserved3to23[21];
    // [inside Modal] in the Error dialog's init. The userData given to Modal for this dialog (not a
    // code).
    void*(HOSTCALL* GetUserData)(DialogRef dialog);
    SuiteSlot reserved25to68[44];
    // [inside Modal] in init, for the items of resources.h. The dialog's item itemId, valid while
    // the dialog runs; null when there is none (not a code).
    ItemRef(HOSTCALL* GetItem)(DialogRef dialog, int32_t itemId);
} ADMDialogSuite;

// The results of every call here are not used, and the plug-in passes GetItem's answer on
// unchecked, null included: the host must answer a null or unknown item with a failure code.
typedef struct ADMItemSuite {
    SuiteSlot reserved1to10[10];
    // [inside Modal] in init, for the OK item. From then on the host must call proc when the user acts
    // on the item, in place of its own handling.
    HostError(HOSTCALL* SetNotifyProc)(ItemRef item, NotifyProc proc);
    SuiteSlot reserved12;
    // [inside Modal] in the OK item's notify procedure. The host's own handling of the event; for OK it
    // closes the dialog.
    HostError(HOSTCALL* DefaultNotify)(ItemRef item, NotifierRef notifier);
    SuiteSlot reserved14to72[59];
    // [inside Modal] in the Error dialog's init, for its message and code items, in that order.
    // Sets the item's text to the C string; the host copies it. The code's text is passed as
    // resources.h says, whatever bytes it holds.
    HostError(HOSTCALL* SetText)(ItemRef item, const char* text);
} ADMItemSuite;

// Every function the plug-in calls: FUNCTION(table, member, position, result), in the order of
// the tables above. result says what the function's answer does, in the words defined at the top
// of this header: Travels ("a failure is the message's result", except in [Error dialog]), Unused
// ("the result is not used": never the message's result; what else a failure changes, if
// anything, its comment says) or Value (the answer is not a code).
#define SLEWLINE_SUITE_FUNCTIONS(FUNCTION)                       \
    FUNCTION(BasicSuite, AcquireSuite, 1, Travels)               \
    FUNCTION(BasicSuite, ReleaseSuite, 2, Unused)                \
    FUNCTION(BasicSuite, IsEqual, 3, Value)                      \
    FUNCTION(BlocksSuite, AllocateBlock, 1, Travels)             \
    FUNCTION(BlocksSuite, FreeBlock, 2, Unused)                  \
    FUNCTION(MdMemorySuite, DisposeHandle, 2, Unused)            \
    FUNCTION(ArtSuite, GetArtType, 7, Travels)                   \
    FUNCTION(ArtSuite, SetArtUserAttr, 9, Travels)               \
    FUNCTION(ArtSuite, GetArtFirstChild, 11, Travels)            \
    FUNCTION(TextPathSuite, GetTextPath, 1, Travels)             \
    FUNCTION(TextPathSuite, GetTextMatrix, 5, Travels)           \
    FUNCTION(TextPathSuite, SetTextMatrix, 6, Travels)           \
    FUNCTION(UserSuite, RealToString, 5, Unused)                 \
    FUNCTION(UserSuite, StringToReal, 6, Unused)                 \
    FUNCTION(MatchingArtSuite, GetSelectedArt, 1, Travels)       \
    FUNCTION(MenuSuite, AddMenuItem, 1, Travels)                 \
    FUNCTION(MenuSuite, UpdateMenuItemAutomatically, 9, Travels) \
    FUNCTION(MenuSuite, AddMenuGroupAsSubMenu, 19, Travels)      \
    FUNCTION(ADMBasicSuite, GetIndexString, 1, Travels)          \
    FUNCTION(ADMBasicSuite, ErrorAlert, 4, Unused)               \
    FUNCTION(ADMDialogSuite, Modal, 2, Unused)                   \
    FUNCTION(ADMDialogSuite, GetUserData, 24, Value)             \
    FUNCTION(ADMDialogSuite, GetItem, 69, Value)                 \
    FUNCTION(ADMItemSuite, SetNotifyProc, 11, Unused)            \
    FUNCTION(ADMItemSuite, DefaultNotify, 13, Unused)            \
    FUNCTION(ADMItemSuite, SetText, 73, Unused)

// Every table and its length in pointers, its highest position: a host's table holds at least as
// many pointers. TABLE(table, pointers).
#define SLEWLINE_SUITE_TABLES(TABLE) \
    TABLE(BasicSuite, 3)             \
    TABLE(BlocksSuite, 2)            \
    TABLE(MdMemorySuite, 2)          \
    TABLE(ArtSuite, 11)              \
    TABLE(TextPathSuite, 6)          \
    TABLE(UserSuite, 6)              \
    TABLE(MatchingArtSuite, 1)       \
    TABLE(MenuSuite, 19)             \
    TABLE(ADMBasicSuite, 4)          \
    TABLE(ADMDialogSuite, 69)        \
    TABLE(ADMItemSuite, 73)

// Position p of a suite sits p - 1 pointers from its start.
#define SLEWLINE_SUITE_POSITION(suite, member, position, result) \
    static_assert(offsetof(suite, member) == ((position) - 1) * sizeof(void*), #suite "." #member);
#define SLEWLINE_SUITE_LENGTH(suite, pointers) \
    static_assert(sizeof(suite) == (pointers) * sizeof(void*), #suite " holds " #pointers " pointers");
SLEWLINE_SUITE_FUNCTIONS(SLEWLINE_SUITE_POSITION)
SLEWLINE_SUITE_TABLES(SLEWLINE_SUITE_LENGTH)
#undef SLEWLINE_SUITE_POSITION
#undef SLEWLINE_SUITE_LENGTH

#if defined(__cplusplus)
}
#endif

#endif
