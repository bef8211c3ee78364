// What each value of a session log stands for, by the C type of the contract it was written from:
// the arguments of every function of SLEWLINE_SUITE_FUNCTIONS as its call line writes them, its
// out-parameters as its return line writes them, and its result, read from the functions' own
// declarations (and written as record/call_values.h writes them). The reader checks each value of a
// log against its type; the replay's report shows each value as its type reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace replay {

enum class ValueType {
    kInt16,         // int16_t: an integer from -32768 to 32767
    kInt32,         // int32_t: an integer from -2147483648 to 2147483647
    kCode,          // HostError, a host's error code: an int32_t
    kSize,          // size_t: an integer from 0 up to the log's pointer width
    kReal,          // float: its 32 bits in 8 hex digits
    kText,          // a C string: text, or null
    kCounted,       // a counted string: text of at most 255 bytes, or null
    kBuffer,        // GetIndexString's buffer: text of at most 256 bytes, or null
    kId,            // a handle or a pointer: an id ("art#3"), or null
    kMatrix,        // six reals, or null
    kMenuItemData,  // {"groupName": text, "itemText": text}, or null
    kProc,          // a callback: "proc", or null
    kOut,           // an out-parameter passed in: "out", or null
    kTable,         // AcquireSuite's table: "table", or null
    kNothing,       // an in-argument's place among the out-parameters: null
};

struct FunctionTypes {
    std::string name;             // "Table.Member", as in a log
    std::vector<ValueType> args;  // the call line's "args"
    std::vector<ValueType> outs;  // the return line's "out", one per argument
    ValueType result;             // the return line's "result"
};

// The function a log names, or null for a name the contract does not list.
const FunctionTypes* FindFunction(std::string_view name);
// The callbacks the plug-in hands the host (DialogInitProc, NotifyProc), the same way; the result
// is kNothing for one that returns nothing.
const FunctionTypes* FindCallback(std::string_view name);

// What a value of the type is, for messages: "a signed 32-bit integer (-2147483648 to 2147483647)";
// a size's range is the log's pointer width's.
std::string TypeWords(ValueType type, int pointerBytes);

}  // namespace replay
