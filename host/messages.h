// The host's scalar types, handle types and message records, shared by the plug-in and every host.
// Layouts are the binary contract: a host built by any compiler passes these records to PluginMain.
#ifndef SLEWLINE_HOST_MESSAGES_H
#define SLEWLINE_HOST_MESSAGES_H

#include <assert.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The one spelling of the calling convention of every function that crosses the plug-in boundary:
// the entry point, every suite function and every callback.
#if defined(_WIN32)
#define HOSTCALL __cdecl
#else
#define HOSTCALL
#endif

// 0 is success; any other value is a failure code of the host or of a handler.
typedef int32_t HostError;

// Four-character codes compared by value read from the most significant byte down ('S!Fd').
typedef uint32_t FourCharCode;

// A handler result that travels back to the host without the Error dialog ("S!Fd").
#define kSilentFailure ((HostError)0x53214664)
// A failure the error reporter shows nothing for ("STOP").
#define kStopFailure ((HostError)0x53544F50)

// Opaque handles: the host owns what they point to; distinct types keep them apart.
typedef struct PluginRecord* PluginRef;
typedef struct ArtObject* Art;
typedef struct MenuItemRecord* MenuItemHandle;
typedef struct MenuGroupRecord* MenuGroupHandle;
typedef struct DialogRecord* DialogRef;
typedef struct DialogItemRecord* ItemRef;
typedef struct NotifierRecord* NotifierRef;

typedef struct BasicSuite BasicSuite;

typedef struct TextMatrix {
    float a, b, c, d, tx, ty;
} TextMatrix;

// The record passed with every message. `check` is never read.
typedef struct HostMessage {
    int32_t check;
    PluginRef self;
    void* globals;
    const BasicSuite* basic;
} HostMessage;

// The record passed with "AI Menu" messages: the chosen item follows the common part.
typedef struct MenuMessage {
    HostMessage d;
    MenuItemHandle menuItem;
} MenuMessage;

// The add-item record; itemText is a counted string (length byte, then the bytes).
typedef struct MenuItemData {
    const char* groupName;
    const unsigned char* itemText;
} MenuItemData;

// The number of pointer-sized slots of the plug-in's globals block.
#define kGlobalsSlotCount 11

typedef HostError(HOSTCALL* PluginMainProc)(const char* caller, const char* selector, void* message);
typedef HostError(HOSTCALL* DialogInitProc)(DialogRef dialog);
typedef void(HOSTCALL* NotifyProc)(ItemRef item, NotifierRef notifier);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(HostMessage) == 16, "HostMessage is four 32-bit words");
static_assert(sizeof(MenuMessage) == 20, "MenuMessage is five 32-bit words");
static_assert(kGlobalsSlotCount * sizeof(void*) == 44, "the globals block is 44 bytes");
#endif
static_assert(sizeof(TextMatrix) == 24, "TextMatrix is six 32-bit reals");
static_assert(offsetof(MenuMessage, menuItem) == sizeof(HostMessage), "menuItem follows HostMessage");

#endif
