// The contract between a host and the Slewline plug-in, part 1: scalar types, handles, the message
// records, the messages the plug-in answers and the entry point. Part 2 is slewline/suites.h (the
// host's function tables), part 3 slewline/resources.h (what the plug-in reads from its own module).
// A host needs these three headers and nothing else; docs/abi.md gives the same facts as tables.
//
// Everything here is addressed to the author of a host. "must" and "must not" are the host's
// obligations; "the plug-in ..." states what the plug-in does, which a host may rely on.
//
// Conventions of the whole boundary, here and in the other two headers:
// - Every function that crosses the boundary uses HOSTCALL (cdecl on Win32) and C linkage.
// - A "C string" is zero-terminated. A "counted string" is a length byte (0 to 255) followed by
//   that many bytes and no terminator; a buffer of kCountedStringBufferSize bytes holds any.
// - Whatever one side hands the other by pointer (a string, a record, a matrix) belongs to the side
//   that handed it over and is valid only during the call; the receiver copies what it keeps.
// - A function that fails may leave its out-parameters unwritten or write anything into them: the
//   caller reads an out-parameter only after a success, unless its comment says otherwise.
// - Nothing unwinds across the boundary: the host must not let a C++ exception, a longjmp or any
//   other non-local exit leave a function it gave the plug-in (a suite function); it catches
//   everything and returns a failure code instead. The plug-in raises none into the host.
// - One call at a time: the host must not call the plug-in from two threads at once, and must not
//   call PluginMain while a call into the plug-in is running (Modal's callbacks included).
// - The plug-in calls the host only inside a call the host made to it (PluginMain, or a dialog
//   procedure inside Modal), from the thread that made it, and returns from every call: it never
//   ends the process and never waits for anything. Every message frees the memory it takes for
//   itself, so the plug-in's memory does not grow from one message to the next.
// - Text is bytes: every C string and counted string the plug-in passes or reads (names, labels,
//   keys, messages, the code's text) is bytes in the one encoding the host uses for all the strings
//   of this interface, whichever it is. The plug-in never converts them: what it reads with
//   GetIndexString it passes on byte for byte. Its module stores its strings as UTF-16, as Windows
//   resources are, so the host converts them when it reads them; the strings the plug-in ships are
//   ASCII, the same bytes in any encoding a host converts them to.
//
// Tags: each suite function's comment (suites.h) begins with the messages it is called in, so that
// one search for a tag finds every call a message may make:
//   [any message]    any message, "SP Access" ones included
//   [every message]  every message but "SP Access" ones: the suites' acquisition and release
//   [Startup] [Shutdown] [About] [AI Go]   inside that message, outside Modal
//   [Error dialog]   while the plug-in prepares and shows its Error dialog (PluginMain below says
//                    when)
//   [inside Modal]   from the init and notify procedures the host calls inside ADMDialogSuite.Modal
#ifndef SLEWLINE_ABI_MESSAGES_H
#define SLEWLINE_ABI_MESSAGES_H

#include <assert.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
extern "C" {
#endif

// The one spelling of the calling convention of every function that crosses the plug-in boundary:
// the entry point, every suite function and every callback.
#if defined(_WIN32)
#define HOSTCALL __cdecl
#else
#define HOSTCALL
#endif

// 0 is success; any other value is a failure code of the host or of a handler.
typedef int32_t HostError;

// The longest text a counted string holds, and the size of a buffer that holds any counted string.
#define kCountedStringMax 255
#define kCountedStringBufferSize 256

// A four-character code, and the one place its byte order is said: the 32-bit value whose most
// significant byte is its first character, so 'S!Fd' is 0x53214664 (the way codes are named here).
// In memory and in files the value is a little-endian 32-bit number, so its characters come
// first-to-last from the least significant byte: 'S!Fd' is the bytes "dF!S". The plug-in reads
// and writes characters in that memory order: the property list's codes, an error key and a code's
// text (resources.h).
typedef uint32_t FourCharCode;

// The two silent codes, which behave alike: a failure of either value, a host's or a handler's, is
// returned as it is and shown by nothing: no alert (ADMBasicSuite.ErrorAlert), no Error dialog, no
// string read and no number written for it. The plug-in makes neither of its own.
#define kSilentFailure ((HostError)0x53214664)  // 'S!Fd'
#define kStopFailure ((HostError)0x53544F50)    // 'STOP'

// PluginMain's answer to a null message or one whose basic field is null ("MSG?").
#define kNoMessageRecord ((HostError)0x4D53473F)
// A suite acquisition that reported success with a null table ("SUI?"): the plug-in gives that
// acquisition back and fails the message with this code (see BasicSuite.AcquireSuite).
#define kNullSuiteTable ((HostError)0x5355493F)

// Opaque handles: the host owns what they point to; distinct types keep them apart. The plug-in
// never dereferences one; it passes them back to the host and compares them for equality. The host
// must accept back every handle it handed out, and may answer one it never handed out with a
// failure code.
typedef struct PluginRecord* PluginRef;
typedef struct ArtObject* Art;
typedef struct MenuItemRecord* MenuItemHandle;
typedef struct MenuGroupRecord* MenuGroupHandle;
typedef struct DialogRecord* DialogRef;
typedef struct DialogItemRecord* ItemRef;
typedef struct NotifierRecord* NotifierRef;

typedef struct BasicSuite BasicSuite;

// A text path's matrix: a, b, c, d the linear part, tx, ty the translation. It maps a point (x, y) of
// the text to the page's x' = a*x + c*y + tx, y' = b*x + d*y + ty (the point a row on the left of
// the rows [a b] and [c d]); the angle table of resources.h is read this way. Any bit pattern may
// come from a host, NaN and infinities among them.
typedef struct TextMatrix {
    float a, b, c, d, tx, ty;
} TextMatrix;

// The record passed with every message. The host owns it; it is valid during that one call.
typedef struct HostMessage {
    int32_t check;  // the plug-in never reads it; the host may put anything here
    // This plug-in as the host knows it. The plug-in passes it back to AddMenuItem, GetIndexString
    // and Modal; the host must pass the same value in every message.
    PluginRef self;
    // The globals word, said here once: a word the host must keep for the plug-in from one message
    // to the next and pass in every message (null before the first). "Unload" writes the globals
    // block into it (null when the plug-in has none), "Reload" reads it back, "Shutdown" clears it
    // (life cycle 3 says when); no other message reads or writes it.
    void* globals;
    // The basic suite; it must stay valid during the call. The plug-in answers a null basic (or a
    // null message) with kNoMessageRecord and does nothing else.
    const BasicSuite* basic;
} HostMessage;

// The record passed with every message of the caller kAIMenuCaller: the common part, then the item
// chosen. The plug-in compares menuItem with the items it added; null or any other value: nothing
// is done and the result is 0.
typedef struct MenuMessage {
    HostMessage d;
    MenuItemHandle menuItem;
} MenuMessage;

// The add-item record, valid during the AddMenuItem call: groupName is a C string naming the group
// the item goes into, itemText the item's label as a counted string.
typedef struct MenuItemData {
    const char* groupName;
    const unsigned char* itemText;
} MenuItemData;

// The messages the plug-in answers: a caller and a selector, both C strings. The plug-in recognises
// them only through BasicSuite.IsEqual, so a host may pass any pointers to equal text; it never
// reads either itself, but hands each to IsEqual as it came, null included. So a host may send a
// null caller or selector when its IsEqual answers for a null: a null it calls equal to no name is
// a message the plug-in does not know (below). BasicSuite.IsEqual says in what order they are
// recognised, and that the suites are acquired in between.
//
// Caller kSPAccessCaller: the plug-in holds no suite and shows no dialog.
#define kSPAccessCaller "SP Access"
#define kUnloadSelector "Unload"  // parks the globals block in the globals word; returns 0
#define kReloadSelector "Reload"  // takes the globals block back from the globals word; returns 0
// Caller kSPInterfaceCaller.
#define kSPInterfaceCaller "SP Interface"
#define kStartupSelector "Startup"    // allocates the globals block, adds the menu (resources.h)
#define kAboutSelector "About"        // runs the About dialog (Modal); returns 0
#define kShutdownSelector "Shutdown"  // frees the globals block, clears HostMessage.globals (life cycle 3)
// Caller kAIMenuCaller; the message is a MenuMessage.
#define kAIMenuCaller "AI Menu"
#define kMenuGoSelector "AI Go"          // carries out the item MenuMessage.menuItem names
#define kMenuUpdateSelector "AI Update"  // nothing to update: holds the suites and returns 0
// Any other caller, or any other selector of these callers, is answered with 0 (or the failure of
// the suites' acquisition) and nothing is done. No message but "AI Go" for one of the plug-in's angle items
// changes the document.
//
// The same messages as one list, for code that walks them: MESSAGE(caller, selector).
#define SLEWLINE_MESSAGES(MESSAGE)                 \
    MESSAGE(kSPAccessCaller, kUnloadSelector)      \
    MESSAGE(kSPAccessCaller, kReloadSelector)      \
    MESSAGE(kSPInterfaceCaller, kStartupSelector)  \
    MESSAGE(kSPInterfaceCaller, kAboutSelector)    \
    MESSAGE(kSPInterfaceCaller, kShutdownSelector) \
    MESSAGE(kAIMenuCaller, kMenuGoSelector)        \
    MESSAGE(kAIMenuCaller, kMenuUpdateSelector)
//
// The life cycle, which the host must follow:
// 1. After loading the module, the first message is "SP Interface"/"Startup". On success the plug-in
//    has allocated its globals block and added its menu items. On failure the result is the code of
//    the first call that failed: the items added before it stay and work, and the host should still
//    send "Shutdown" before unloading (it frees the block if one was allocated). "Unload" before
//    any "Startup" writes null into the globals word.
// 2. Then, in any order and number: "AI Menu" messages for the items the plug-in added,
//    "SP Interface"/"About", and "SP Access"/"Unload" ... "SP Access"/"Reload" pairs. After "Unload"
//    the host may unload the module; it must load the module again and send "Reload" with the
//    globals word as "Unload" left it before any other message. A "Reload" with a null word leaves
//    the plug-in without a block: "AI Go" then does nothing and returns 0, and "Shutdown" frees
//    nothing.
// 3. "SP Interface"/"Shutdown" is the last message before the module is unloaded for good. Once the
//    suites are acquired at its start it clears HostMessage.globals whatever its result (when that
//    acquisition fails, nothing runs and the word stays as it was). If its own acquisition of the
//    blocks suite fails, it returns that code, shows the Error dialog for it like any failure (none
//    for a silent code), and the block stays allocated: the block is host memory, which the host
//    frees when it frees what the plug-in left.
//    After a "Shutdown" that returned 0 the host must send nothing but a new "Startup". After one
//    that failed it may send "Shutdown" again: the second runs as the first would have, frees the
//    block when the first left it allocated, and returns 0 when nothing fails; a "Shutdown" with no
//    block frees nothing and returns 0 when nothing fails (it acquires the blocks suite for itself
//    all the same, and a failure of that is its result). It may send a new "Startup" instead, which
//    allocates a block of its own: the block the failed "Shutdown" left is then the host's to free,
//    with what the plug-in left.
//
// Every message but "SP Access" ones acquires all the suites of suites.h at its start and gives
// each successful acquisition back once at its end, before returning (BasicSuite says how, and
// what a failure of either does).

// The entry point, exported by this name (kPluginEntryName in resources.h). message is a
// HostMessage (a MenuMessage for the caller "AI Menu"). The result is 0 when the message was done,
// otherwise the failure the plug-in met: the code of the first host call that failed among those
// whose failure is the message's result (suites.h says so of each, and what a failure of any other
// call does; it is never returned), or a code of this header. The Error dialog's moment, said
// here once: before returning any failure but kSilentFailure and kStopFailure, the plug-in shows
// its Error dialog (resources.h) when it holds the dialog suites, which are kADMBasicSuite,
// kADMDialogSuite and kADMItemSuite, all three, each acquired in the message or kept from an
// earlier message's failed release (BasicSuite.ReleaseSuite): an acquisition that fails before the
// last of them leaves no dialog unless those not reached are kept; and when the dialog's message
// can be read: at the end of the message, after
// its handler if one ran, and before the suites are given back. The host may show its own report
// as well.
typedef HostError(HOSTCALL* PluginMainProc)(const char* caller, const char* selector, void* message);
HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message);

// Called by the host inside Modal, once the dialog and its items exist and before it is shown. The
// plug-in always returns 0; what a host does with any other value is its own choice.
typedef HostError(HOSTCALL* DialogInitProc)(DialogRef dialog);
// Called by the host inside Modal when the user acts on the item it was set for (pressing OK);
// notifier describes the event and is valid during the call only. The plug-in passes it on to
// ADMItemSuite.DefaultNotify.
typedef void(HOSTCALL* NotifyProc)(ItemRef item, NotifierRef notifier);

// The records' layouts on Win32 (32-bit pointers), field by field; docs/abi.md shows the same.
#define SLEWLINE_RECORD_SIZE(record, size) static_assert(sizeof(record) == (size), #record " is " #size " bytes")
#define SLEWLINE_RECORD_FIELD(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " at " #offset)
#if defined(_WIN32) && !defined(_WIN64)
SLEWLINE_RECORD_SIZE(HostMessage, 16);
SLEWLINE_RECORD_FIELD(HostMessage, check, 0);
SLEWLINE_RECORD_FIELD(HostMessage, self, 4);
SLEWLINE_RECORD_FIELD(HostMessage, globals, 8);
SLEWLINE_RECORD_FIELD(HostMessage, basic, 12);
SLEWLINE_RECORD_SIZE(MenuMessage, 20);
SLEWLINE_RECORD_FIELD(MenuMessage, d, 0);
SLEWLINE_RECORD_FIELD(MenuMessage, menuItem, 16);
SLEWLINE_RECORD_SIZE(MenuItemData, 8);
SLEWLINE_RECORD_FIELD(MenuItemData, groupName, 0);
SLEWLINE_RECORD_FIELD(MenuItemData, itemText, 4);
#endif
// TextMatrix is six 32-bit reals everywhere.
SLEWLINE_RECORD_SIZE(TextMatrix, 24);
SLEWLINE_RECORD_FIELD(TextMatrix, a, 0);
SLEWLINE_RECORD_FIELD(TextMatrix, b, 4);
SLEWLINE_RECORD_FIELD(TextMatrix, c, 8);
SLEWLINE_RECORD_FIELD(TextMatrix, d, 12);
SLEWLINE_RECORD_FIELD(TextMatrix, tx, 16);
SLEWLINE_RECORD_FIELD(TextMatrix, ty, 20);
static_assert(offsetof(MenuMessage, menuItem) == sizeof(HostMessage), "menuItem follows HostMessage");
#undef SLEWLINE_RECORD_SIZE
#undef SLEWLINE_RECORD_FIELD

#if defined(__cplusplus)
}
#endif

#endif
