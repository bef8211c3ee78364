// The host's suites: function tables handed out by name and version. Position p (from 1) is the
// p-th pointer of a table; positions without a function here are placeholders the plug-in never
// calls. The static_asserts below pin every used function to its position.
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
    HostError(HOSTCALL* AcquireSuite)(const char* name, int32_t version, const void** suite);
    HostError(HOSTCALL* ReleaseSuite)(const char* name, int32_t version);
    int32_t(HOSTCALL* IsEqual)(const char* a, const char* b);  // nonzero when equal; not a code
};

typedef struct BlocksSuite {
    HostError(HOSTCALL* AllocateBlock)(size_t size, const char* debugName, void** block);
    HostError(HOSTCALL* FreeBlock)(void* block);
} BlocksSuite;

typedef struct MdMemorySuite {
    SuiteSlot reserved1;
    HostError(HOSTCALL* DisposeHandle)(void* handle);
} MdMemorySuite;

typedef struct ArtSuite {
    SuiteSlot reserved1to6[6];
    HostError(HOSTCALL* GetArtType)(Art art, int16_t* type);
    SuiteSlot reserved8;
    HostError(HOSTCALL* SetArtUserAttr)(Art art, int32_t which, int32_t value);
    SuiteSlot reserved10;
    HostError(HOSTCALL* GetArtFirstChild)(Art art, Art* child);
} ArtSuite;

typedef struct TextPathSuite {
    HostError(HOSTCALL* GetTextPath)(Art text, Art* path);
    SuiteSlot reserved2to4[3];
    HostError(HOSTCALL* GetTextMatrix)(Art path, TextMatrix* matrix);
    HostError(HOSTCALL* SetTextMatrix)(Art path, const TextMatrix* matrix);
} TextPathSuite;

typedef struct UserSuite {
    SuiteSlot reserved1to4[4];
    HostError(HOSTCALL* RealToString)(float value, int16_t precision, unsigned char* counted);
    HostError(HOSTCALL* StringToReal)(const unsigned char* counted, float* value);
} UserSuite;

typedef struct MatchingArtSuite {
    HostError(HOSTCALL* GetSelectedArt)(Art*** matches, int32_t* count);
} MatchingArtSuite;

typedef struct MenuSuite {
    HostError(HOSTCALL* AddMenuItem)(PluginRef self, const char* name, const MenuItemData* data, int32_t options,
                                     MenuItemHandle* item);
    SuiteSlot reserved2to8[7];
    HostError(HOSTCALL* UpdateMenuItemAutomatically)(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2,
                                                     int32_t c3, int32_t c4, int32_t c5, int32_t c6);
    SuiteSlot reserved10to18[9];
    HostError(HOSTCALL* AddMenuGroupAsSubMenu)(const char* name, int32_t options, MenuItemHandle parent,
                                               MenuGroupHandle* group);
} MenuSuite;

typedef struct ADMBasicSuite {
    HostError(HOSTCALL* GetIndexString)(PluginRef self, int32_t listId, int32_t index, char* buffer, int32_t maxLength);
    SuiteSlot reserved2to3[2];
    HostError(HOSTCALL* ErrorAlert)(const char* text);
} ADMBasicSuite;

typedef struct ADMDialogSuite {
    SuiteSlot reserved1;
    int32_t(HOSTCALL* Modal)(PluginRef self, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                             void* userData);  // the dialog's result
    SuiteSlot reserved3to23[21];
    void*(HOSTCALL* GetUserData)(DialogRef dialog);
    SuiteSlot reserved25to68[44];
    ItemRef(HOSTCALL* GetItem)(DialogRef dialog, int32_t itemId);
} ADMDialogSuite;

typedef struct ADMItemSuite {
    SuiteSlot reserved1to10[10];
    HostError(HOSTCALL* SetNotifyProc)(ItemRef item, NotifyProc proc);
    SuiteSlot reserved12;
    HostError(HOSTCALL* DefaultNotify)(ItemRef item, NotifierRef notifier);
    SuiteSlot reserved14to72[59];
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
