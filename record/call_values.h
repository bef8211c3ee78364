// How a session log names the functions of the contract and writes the values a module hands the
// host: one description, shared by the recording proxy (which writes the log) and by the replaying
// host (which writes what a module does the same way and compares it with the log).
//
// A value is written through a sink, a class with these members:
//   Null()                          the null pointer
//   Number(int64_t)                 an integer
//   Size(uint64_t)                  a size in bytes (a host of another pointer width compares it
//                                   in pointers)
//   Bits(uint32_t)                  a 32-bit real, bit for bit
//   Text(const unsigned char*, n)   n bytes of text
//   CString(const char*)            a C string, not null
//   Word(const char*)               a marker: "out" for an out-parameter, "proc" for a callback
//   Id(const void*, Kind)           a handle or a pointer, as a stable id ("art#3"); null as Null()
//   BeginArray(), EndArray(), BeginObject(), Key(const char*), EndObject()
// Nothing here allocates or throws: the proxy that includes it runs inside the host.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "slewline/messages.h"
#include "slewline/suites.h"

// Every suite of the list as a type, so that the ones the contract gives no table (acquired only)
// can be told apart: their types stay incomplete.
#define RECORD_DECLARE_SUITE(row, name, version) struct row##Suite;
SLEWLINE_SUITES(RECORD_DECLARE_SUITE)
#undef RECORD_DECLARE_SUITE

namespace record {

// Whether the suite type has functions the plug-in calls (a table of its own).
template <class T, class = void>
constexpr bool kHasTable = false;
template <class T>
constexpr bool kHasTable<T, decltype(void(sizeof(T)))> = true;

// Every function of the contract's list, in its order, and its name in a log: "Table.Member".
enum FunctionId {
#define RECORD_FUNCTION_ID(table, member, position, result) k##table##_##member,
    SLEWLINE_SUITE_FUNCTIONS(RECORD_FUNCTION_ID)
#undef RECORD_FUNCTION_ID
        kFunctionCount
};

inline constexpr const char* kFunctionNames[] = {
#define RECORD_FUNCTION_NAME(table, member, position, result) #table "." #member,
    SLEWLINE_SUITE_FUNCTIONS(RECORD_FUNCTION_NAME)
#undef RECORD_FUNCTION_NAME
};
static_assert(sizeof kFunctionNames / sizeof kFunctionNames[0] == kFunctionCount, "one name per function");

// Whether a function's answer is a host code (its out-parameters are written after a success) or
// a value.
inline constexpr bool kAnswersWithCode[] = {
#define RECORD_FUNCTION_CODE(table, member, position, result) RECORD_##result,
#define RECORD_Travels true
#define RECORD_Unused true
#define RECORD_Value false
    SLEWLINE_SUITE_FUNCTIONS(RECORD_FUNCTION_CODE)
#undef RECORD_Travels
#undef RECORD_Unused
#undef RECORD_Value
#undef RECORD_FUNCTION_CODE
};

// The callbacks the plug-in hands the host, which the host calls inside Modal.
inline constexpr const char kDialogInitName[] = "DialogInitProc";
inline constexpr const char kNotifyName[] = "NotifyProc";

// What an id names; its word is the id's prefix. The host's objects keep their id for the whole
// session; a block and a selection handle get a new id each time the host hands one out, since the
// host may hand out an address again once it was given back. Data is memory of the plug-in's own
// that the host hands back (a dialog's user data).
enum Kind { kPlugin, kArt, kMenuItem, kMenuGroup, kDialog, kDialogItem, kNotifier, kBlock, kSelection, kData };
inline constexpr const char* kKindWords[] = {"plugin",      "art",      "item",  "group",     "dialog",
                                             "dialog-item", "notifier", "block", "selection", "data"};

// The values a module passes in, by type. An out-parameter is written as "out" (null when null).
template <class Sink>
void In(Sink& sink, int32_t value)
{
    sink.Number(value);
}
template <class Sink>
void In(Sink& sink, int16_t value)
{
    sink.Number(value);
}
template <class Sink>
void In(Sink& sink, size_t value)
{
    sink.Size(value);
}
template <class Sink>
void In(Sink& sink, float value)
{
    uint32_t bits = 0;
    memcpy(&bits, &value, sizeof bits);
    sink.Bits(bits);
}
template <class Sink>
void In(Sink& sink, const char* text)
{
    if (text == nullptr) {
        sink.Null();
        return;
    }
    sink.CString(text);
}
// A counted string.
template <class Sink>
void In(Sink& sink, const unsigned char* counted)
{
    if (counted == nullptr) {
        sink.Null();
        return;
    }
    sink.Text(counted + 1, counted[0]);
}
// The handles, each an id of its kind.
template <class Handle>
constexpr Kind kHandleKind = kData;
template <>
inline constexpr Kind kHandleKind<PluginRef> = kPlugin;
template <>
inline constexpr Kind kHandleKind<Art> = kArt;
template <>
inline constexpr Kind kHandleKind<MenuItemHandle> = kMenuItem;
template <>
inline constexpr Kind kHandleKind<DialogRef> = kDialog;
template <>
inline constexpr Kind kHandleKind<ItemRef> = kDialogItem;
template <>
inline constexpr Kind kHandleKind<NotifierRef> = kNotifier;
template <class Sink, class Handle>
    requires(kHandleKind<Handle> != kData)
void In(Sink& sink, Handle value)
{
    sink.Id(value, kHandleKind<Handle>);
}
// A block or a selection handle given back, or the plug-in's own data: the sink finds which.
template <class Sink>
void In(Sink& sink, void* value)
{
    sink.Id(value, kData);
}
template <class Sink>
void In(Sink& sink, const TextMatrix* matrix)
{
    if (matrix == nullptr) {
        sink.Null();
        return;
    }
    const float values[] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
    sink.BeginArray();
    for (float value : values) In(sink, value);
    sink.EndArray();
}
template <class Sink>
void In(Sink& sink, const MenuItemData* data)
{
    if (data == nullptr) {
        sink.Null();
        return;
    }
    sink.BeginObject();
    sink.Key("groupName");
    In(sink, data->groupName);
    sink.Key("itemText");
    In(sink, data->itemText);
    sink.EndObject();
}
// A callback, or an out-parameter: a marker, null when the pointer is null.
template <class Sink>
void Marker(Sink& sink, bool present, const char* word)
{
    if (present) {
        sink.Word(word);
    } else {
        sink.Null();
    }
}
template <class Sink>
void In(Sink& sink, DialogInitProc proc)
{
    Marker(sink, proc != nullptr, "proc");
}
template <class Sink>
void In(Sink& sink, NotifyProc proc)
{
    Marker(sink, proc != nullptr, "proc");
}
template <class Sink, class Pointee>
    requires(kHandleKind<Pointee*> == kData)
void In(Sink& sink, Pointee* out)
{
    Marker(sink, out != nullptr, "out");
}

// All the arguments of a call, as an array.
template <class Sink, class... Values>
void WriteArguments(Sink& sink, Values... values)
{
    sink.BeginArray();
    (In(sink, values), ...);
    sink.EndArray();
}

}  // namespace record
