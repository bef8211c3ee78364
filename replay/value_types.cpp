/*
 * Derives the value type of each argument, out-parameter and result from the C declarations of the
 * suite functions and callbacks, so a changed declaration changes the tables with it. Describe
 * splits a function pointer type into its parts and puts one FunctionTypes together. Functions and
 * Callbacks each keep a list of these, built on first use, which FindFunction and FindCallback
 * search by name. TypeWords stands apart and puts a type into words for messages.
 */
#include "replay/value_types.h"

#include <type_traits>

#include "record/call_values.h"

namespace replay {

namespace {

// An argument as record::In writes it.
template <class T>
constexpr ValueType ArgType()
{
    if constexpr (std::is_same_v<T, int16_t>) {
        return ValueType::kInt16;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return ValueType::kInt32;
    } else if constexpr (std::is_same_v<T, size_t>) {
        return ValueType::kSize;
    } else if constexpr (std::is_same_v<T, float>) {
        return ValueType::kReal;
    } else if constexpr (std::is_same_v<T, const char*>) {
        return ValueType::kText;
    } else if constexpr (std::is_same_v<T, const unsigned char*>) {
        return ValueType::kCounted;
    } else if constexpr (std::is_same_v<T, const TextMatrix*>) {
        return ValueType::kMatrix;
    } else if constexpr (std::is_same_v<T, const MenuItemData*>) {
        return ValueType::kMenuItemData;
    } else if constexpr (std::is_same_v<T, DialogInitProc> || std::is_same_v<T, NotifyProc>) {
        return ValueType::kProc;
    } else if constexpr (record::kHandleKind<T> != record::kData || std::is_same_v<T, void*>) {
        return ValueType::kId;
    } else {
        // This checks only that T is a pointer. A new pointer type that is passed in and that
        // kHandleKind does not know needs its own branch above, or it compiles and counts as kOut.
        static_assert(std::is_pointer_v<T>, "every other argument is an out-parameter");
        return ValueType::kOut;
    }
}

// An out-parameter's place in a return line, as the proxy writes what it holds after a success.
template <class T>
constexpr ValueType OutType()
{
    // An in-argument still gets an entry, so outs keeps the same positions as args: parameters
    // (const char*, int32_t*) give args kText, kOut and outs kNothing, kInt32.
    if constexpr (ArgType<T>() != ValueType::kOut) {
        return ValueType::kNothing;
    } else {
        using Pointee = std::remove_pointer_t<T>;
        if constexpr (std::is_same_v<Pointee, int16_t>) {
            return ValueType::kInt16;
        } else if constexpr (std::is_same_v<Pointee, int32_t>) {
            return ValueType::kInt32;
        } else if constexpr (std::is_same_v<Pointee, float>) {
            return ValueType::kReal;
        } else if constexpr (std::is_same_v<Pointee, TextMatrix>) {
            return ValueType::kMatrix;
        } else if constexpr (std::is_same_v<Pointee, char>) {
            return ValueType::kBuffer;
        } else if constexpr (std::is_same_v<Pointee, unsigned char>) {
            return ValueType::kCounted;
        } else if constexpr (std::is_same_v<Pointee, const void*>) {
            // Tested ahead of the last branch because const void* is itself a pointer and would
            // come out there as kId.
            return ValueType::kTable;
        } else {
            static_assert(std::is_pointer_v<Pointee>, "every other out-parameter receives a handle");
            return ValueType::kId;
        }
    }
}

template <class Result>
constexpr ValueType ResultType(bool answersWithCode)
{
    if constexpr (std::is_void_v<Result>) {
        return ValueType::kNothing;
    } else if constexpr (std::is_pointer_v<Result>) {
        return ValueType::kId;
    } else {
        static_assert(std::is_same_v<Result, int32_t>, "a function answers with an int32_t or a pointer");
        // A host code and a plain number are the same C type, so the declaration cannot tell them
        // apart and the caller's flag decides. For a void or pointer result the flag has no
        // effect.
        return answersWithCode ? ValueType::kCode : ValueType::kInt32;
    }
}

// Left undefined, so that a type other than a HOSTCALL function pointer fails to compile.
template <class Function>
struct Describe;

template <class Result, class... Values>
struct Describe<Result(HOSTCALL*)(Values...)> {
    static FunctionTypes Types(const char* name, bool answersWithCode)
    {
        return {name, {ArgType<Values>()...}, {OutType<Values>()...}, ResultType<Result>(answersWithCode)};
    }
};

const std::vector<FunctionTypes>& Functions()
{
    // The signature comes from the declared member, the name and the code flag from two record
    // arrays read at the same index. The list is const and lives until the program ends, so the
    // pointers FindFunction hands out stay valid.
    static const std::vector<FunctionTypes> functions = {
#define VALUE_TYPES(table, member, position, result)                                              \
    Describe<decltype(table::member)>::Types(record::kFunctionNames[record::k##table##_##member], \
                                             record::kAnswersWithCode[record::k##table##_##member]),
        SLEWLINE_SUITE_FUNCTIONS(VALUE_TYPES)
#undef VALUE_TYPES
    };
    return functions;
}

const std::vector<FunctionTypes>& Callbacks()
{
    static const std::vector<FunctionTypes> callbacks = {
        Describe<DialogInitProc>::Types(record::kDialogInitName, true),
        Describe<NotifyProc>::Types(record::kNotifyName, false),
    };
    return callbacks;
}

const FunctionTypes* Find(const std::vector<FunctionTypes>& list, std::string_view name)
{
    // The match is exact, case included, and the result points into list, which must therefore
    // outlive it.
    for (const FunctionTypes& function : list)
        if (function.name == name) return &function;
    return nullptr;
}

}  // namespace

const FunctionTypes* FindFunction(std::string_view name) { return Find(Functions(), name); }

const FunctionTypes* FindCallback(std::string_view name) { return Find(Callbacks(), name); }

std::string TypeWords(ValueType type, int pointerBytes)
{
    switch (type) {
        case ValueType::kInt16:
            return "a signed 16-bit integer (-32768 to 32767)";
        case ValueType::kInt32:
            return "a signed 32-bit integer (-2147483648 to 2147483647)";
        case ValueType::kCode:
            return "a host's error code, a signed 32-bit integer (-2147483648 to 2147483647)";
        case ValueType::kSize:
            // Only 4 is tested; any other width gets the 8-byte wording.
            return pointerBytes == 4 ? "a size of a host of 4-byte pointers (0 to 4294967295)"
                                     : "a size of a host of 8-byte pointers (0 to 18446744073709551615)";
        case ValueType::kReal:
            return "a real (its 32 bits in 8 hex digits)";
        case ValueType::kText:
            return "a text or null";
        case ValueType::kCounted:
            return "a counted string, a text of at most 255 bytes, or null";
        case ValueType::kBuffer:
            return "a text of at most 256 bytes, or null";
        case ValueType::kId:
            return "an id (such as \"art#3\") or null";
        case ValueType::kMatrix:
            return "a matrix, six reals, or null";
        case ValueType::kMenuItemData:
            return "an item's data, {\"groupName\": text, \"itemText\": text}, or null";
        case ValueType::kProc:
            return "\"proc\" or null";
        case ValueType::kOut:
            return "\"out\" or null";
        case ValueType::kTable:
            return "\"table\" or null";
        case ValueType::kNothing:
            return "null (it is no out-parameter)";
    }
    // Reached only by a value outside the enumerators. As the switch has no default, a compiler
    // can warn when a new ValueType lacks a case.
    return "";
}

}  // namespace replay
