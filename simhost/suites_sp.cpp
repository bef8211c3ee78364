// The basic suite, the blocks suite and the memory suite.
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "simhost/guard.h"
#include "simhost/guarded_memory.h"
#include "simhost/host.h"
#include "simhost/host_codes.h"
#include "simhost/suites.h"

namespace simhost {

namespace {

std::string SuiteDetail(const char* name, int32_t version)
{
    return std::string(name != nullptr ? name : "(null)") + " " + std::to_string(version);
}

HostError HOSTCALL AcquireSuite(const char* name, int32_t version, const void** suite)
{
    Host& host = Host::Active();
    std::string detail = SuiteDetail(name, version);
    if (std::optional<HostError> fault = host.faults().Check("AcquireSuite", name != nullptr ? name : "")) {
        host.Record("AcquireSuite", detail, *fault, true);
        // A failing host may leave anything in the slot.
        if (suite != nullptr) *suite = std::bit_cast<const void*>(uintptr_t{0xBADC0DE0});
        return *fault;
    }
    HostError result = 0;
    const void* table = name != nullptr ? FindSuite(name, version) : nullptr;
    if (suite == nullptr) {
        result = kBadParameter;
    } else if (table == nullptr) {
        result = kSuiteNotFound;
    } else {
        // A hostile host may report success with a null table; the acquisition counts all the same.
        HostBehaviour& behaviour = host.behaviour();
        bool null = false;
        if (behaviour.nullSuite == name) {
            null = behaviour.nullSuiteSkip <= 0;
            if (!null) --behaviour.nullSuiteSkip;
        }
        // Each acquisition gets a copy of its own, poisoned once the suite is held no more (with
        // the log off, as benchmarks run, the table itself).
        *suite = null ? nullptr : host.IsLogging() ? host.tables().Copy(name, table, SuiteSize(name, version)) : table;
        host.ledger().SuiteAcquired(name);
    }
    host.Record("AcquireSuite", detail, result, false);
    if (result == 0 && *suite == nullptr && host.IsLogging()) host.log().MarkNullTable();
    return result;
}

HostError HOSTCALL ReleaseSuite(const char* name, int32_t version)
{
    Host& host = Host::Active();
    return host.Serve("ReleaseSuite", SuiteDetail(name, version), [&]() -> HostError {
        if (name == nullptr || FindSuite(name, version) == nullptr) return kSuiteNotFound;
        if (!host.ledger().SuiteReleased(name)) {
            host.ledger().Violation("suite-unheld", "released " + std::string(name) + " without holding it");
            return kNotHeld;
        }
        if (!host.ledger().Holds(name)) host.tables().Released(name);
        return 0;
    });
}

// Whether the strings are the same but for the case of ASCII letters.
bool SameButCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

int32_t HOSTCALL IsEqual(const char* a, const char* b)
{
    Host& host = Host::Active();
    host.Note("IsEqual", std::string(a != nullptr ? a : "(null)") + " == " + (b != nullptr ? b : "(null)"));
    if (host.IsLogging() && !host.IsSentString(a))
        host.ledger().Violation("is-equal",
                                "passed IsEqual a first string that is not the caller or the selector the host passed "
                                "to PluginMain");
    if (a == nullptr || b == nullptr) return 0;
    if (host.behaviour().caseBlindStrings) return SameButCase(a, b) ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

HostError HOSTCALL AllocateBlock(size_t size, const char* debugName, void** block)
{
    Host& host = Host::Active();
    std::string name = debugName != nullptr ? debugName : "";
    return host.Serve("AllocateBlock", name + " " + std::to_string(size), [&]() -> HostError {
        if (block == nullptr) return kBadParameter;
        // The block's content is the host's: filled so that reading an unwritten slot shows, and
        // guarded past its end.
        void* memory = NewBlock(size);
        host.ledger().BlockAllocated(memory, {size, name});
        *block = memory;
        return 0;
    });
}

HostError HOSTCALL FreeBlock(void* block)
{
    Host& host = Host::Active();
    return host.Serve("FreeBlock", "", [&]() -> HostError {
        if (!host.ledger().BlockFreed(block)) {
            const std::string* freed = host.ledger().FreedBefore(block);
            host.ledger().Violation("block-unknown", freed != nullptr ? "freed the block \"" + *freed + "\" twice"
                                                                      : "freed a block the host did not give out");
            return kUnknownReference;
        }
        FreeBlockMemory(block);
        return 0;
    });
}

HostError HOSTCALL DisposeHandle(void* handle)
{
    Host& host = Host::Active();
    return host.Serve("DisposeHandle", "", [&]() -> HostError {
        const auto given = host.ledger().Handles().find(handle);
        if (given == host.ledger().Handles().end()) {
            host.ledger().Violation("handle-unknown", host.ledger().Disposed(handle)
                                                          ? "gave the same selection handle to DisposeHandle twice"
                                                          : "disposed a handle the host did not give out");
            return kUnknownReference;
        }
        const std::size_t entries = given->second;
        host.CheckGuards("DisposeHandle");
        host.ledger().HandleDisposed(handle);
        // The handle's memory and its array's made unreadable and kept out of reuse while the host
        // lasts: a read through either stops the module there, in words that say where it went back.
        const std::string where =
            host.IsLogging() ? " after it went to DisposeHandle (" + host.CallPlace() + "), which made it unreadable"
                             : "";
        auto** selection = static_cast<Art**>(handle);
        if (Art* array = *selection; array != nullptr)
            LockAway(&host, array, SelectionArrayBytes(entries),
                     "read the selection array (" + std::to_string(entries) + " entries) of a handle" + where);
        LockAway(&host, selection, sizeof(Art*), "read the selection handle GetSelectedArt handed out" + where);
        host.ledger().NoteDisposed(handle);
        return 0;
    });
}

// A position the ABI leaves unnamed: a plug-in that calls one has a bug the tests must see.
void HOSTCALL PlaceholderCalled() noexcept
{
    try {
        Host::Active().ledger().Violation("placeholder", "a placeholder suite position was called");
    } catch (...) {
        // Stopping is all that is left; nothing may unwind into the plug-in.
    }
    std::abort();
}

constexpr BasicSuite kBasic = [] {
    BasicSuite suite{};
    suite.AcquireSuite = Guard<AcquireSuite>;
    suite.ReleaseSuite = Guard<ReleaseSuite>;
    suite.IsEqual = GuardValue<IsEqual, 0>;
    return suite;
}();

}  // namespace

void FillPlaceholders(void* suite, std::size_t size)
{
    SuiteSlot placeholder = PlaceholderCalled;
    for (std::size_t offset = 0; offset + sizeof placeholder <= size; offset += sizeof placeholder) {
        std::memcpy(static_cast<char*>(suite) + offset, &placeholder, sizeof placeholder);
    }
}

bool IsPlaceholder(SuiteSlot slot) { return slot == PlaceholderCalled; }

const BasicSuite* BasicSuiteTable() { return &kBasic; }

const BlocksSuite* BlocksSuiteTable()
{
    static const BlocksSuite suite = [] {
        auto s = Placeholders<BlocksSuite>();
        s.AllocateBlock = Guard<AllocateBlock>;
        s.FreeBlock = Guard<FreeBlock>;
        return s;
    }();
    return &suite;
}

const MdMemorySuite* MdMemorySuiteTable()
{
    static const MdMemorySuite suite = [] {
        auto s = Placeholders<MdMemorySuite>();
        s.DisposeHandle = Guard<DisposeHandle>;
        return s;
    }();
    return &suite;
}

}  // namespace simhost
