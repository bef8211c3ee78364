// The host's scalar types, handle types and message records, shared by the plug-in and every host.
// Layouts are the binary contract: a host built by any compiler passes these records to PluginMain.
//
// Conventions of the whole boundary, here and in host/suites.h:
// - A "C string" is zero-terminated. A "counted string" is a length byte (0 to 255) followed by
//   that many bytes and no terminator; its buffer never needs more than 256 bytes.
// - Whatever one side hands the other by pointer (a string, a record, a matrix) belongs to the side
//   that handed it over and is valid only during the call; the receiver copies what it keeps.
// - A function that fails may leave its out-parameters unwritten or write anything into them: the
//   caller reads an out-parameter only after a success, unless its comment here says otherwise.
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

// Opaque handles: the host owns what they point to; distinct types keep them apart. The plug-in
// never dereferences one; it passes them back to the host and compares them for equality.
typedef struct PluginRecord* PluginRef;
typedef struct ArtObject* Art;
typedef struct MenuItemRecord* MenuItemHandle;
typedef struct MenuGroupRecord* MenuGroupHandle;
typedef struct DialogRecord* DialogRef;
typedef struct DialogItemRecord* ItemRef;
typedef struct NotifierRecord* NotifierRef;

typedef struct BasicSuite BasicSuite;

// A text path's matrix: a, b, c, d the linear part, tx, ty the translation. Any bit pattern may come
// from a host, NaN and infinities among them.
typedef struct TextMatrix {
    float a, b, c, d, tx, ty;
} TextMatrix;

// The record passed with every message; the host owns it, and it is valid during that one call.
typedef struct HostMessage {
    int32_t check;   // never read
    PluginRef self;  // this plug-in as the host knows it; passed back to the menu, string and dialog calls
    // The host keeps this word for the plug-in between messages. "Unload" writes the globals block
    // into it, "Reload" reads it back, "Shutdown" clears it; no other message reads or writes it.
    void* globals;
    // The basic suite, valid during the call; a record without one is refused (kNoMessageRecord).
    const BasicSuite* basic;
} HostMessage;

// The record passed with every "AI Menu" message: the common part, then the item chosen, which the
// plug-in only compares with the items it added (null or unknown: nothing is done).
typedef struct MenuMessage {
    HostMessage d;
    MenuItemHandle menuItem;
} MenuMessage;

// The add-item record, valid during the AddMenuItem call: groupName is a C string naming the group
// the item goes into, itemText the item's label as a counted string. The host copies both.
typedef struct MenuItemData {
    const char* groupName;
    const unsigned char* itemText;
} MenuItemData;

// The number of pointer-sized slots of the plug-in's globals block. The block is allocated through
// the blocks suite at "Startup", parked with the host in HostMessage.globals from "Unload" to
// "Reload" (the host keeps it; the library's own memory is gone), and freed at "Shutdown".
#define kGlobalsSlotCount 11

// The entry point. caller and selector are C strings, recognised only through the basic suite's
// IsEqual; message is a HostMessage (a MenuMessage for the caller "AI Menu") or null. The host makes
// one call at a time and the result is a host code: 0 done, anything else the failure it reports.
typedef HostError(HOSTCALL* PluginMainProc)(const char* caller, const char* selector, void* message);
// Called by the host inside Modal, once the dialog and its items exist and before it is shown. The
// plug-in always returns 0; what a host does with any other value is not relied on.
typedef HostError(HOSTCALL* DialogInitProc)(DialogRef dialog);
// Called by the host inside Modal when the user acts on the item it was set for (pressing OK);
// notifier describes the event and is valid during the call only.
typedef void(HOSTCALL* NotifyProc)(ItemRef item, NotifierRef notifier);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(HostMessage) == 16, "HostMessage is four 32-bit words");
static_assert(sizeof(MenuMessage) == 20, "MenuMessage is five 32-bit words");
static_assert(kGlobalsSlotCount * sizeof(void*) == 44, "the globals block is 44 bytes");
#endif
static_assert(sizeof(TextMatrix) == 24, "TextMatrix is six 32-bit reals");
static_assert(offsetof(MenuMessage, menuItem) == sizeof(HostMessage), "menuItem follows HostMessage");

#endif
