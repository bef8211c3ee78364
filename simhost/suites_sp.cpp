// The basic suite, the blocks suite and the memory suite.
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "simhost/guard.h"
#include "simhost/guarded_memory.h"
#include "simhost/host.h"
#include "simhost/host_codes.h"
#include "simhost/suites.h"

namespace simhost {

namespace {

std::string SuiteDetail(const char* name, int32_t version)
{
    char number[16];
    char* const end = std::to_chars(number, number + sizeof number, version).ptr;
    const std::string_view shown = name != nullptr ? name : "(null)";
    std::string detail;
    detail.reserve(shown.size() + 1 + static_cast<std::size_t>(end - number));
    return detail.append(shown).append(" ").append(number, end);
}

HostError HOSTCALL AcquireSuite(const char* name, int32_t version, const void** suite)
{
    Host& host = Host::Active();
    std::string detail = SuiteDetail(name, version);
    if (std::optional<HostError> fault = host.faults().Check("AcquireSuite", name != nullptr ? name : "", detail)) {
        host.Record("AcquireSuite", std::move(detail), *fault, true);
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
        if (behaviour.nullWhenHeld && host.ledger().Holds(name)) {
            null = true;
            behaviour.nullWhenHeld = false;
        }
        // Each acquisition gets a copy of its own, poisoned once its release gives it back (with
        // the log off, as benchmarks run, the table itself).
        *suite = null ? nullptr : host.IsLogging() ? host.tables().Copy(name, table, SuiteSize(name, version)) : table;
        if (null && host.IsLogging()) host.tables().NullAcquired(name);
        host.ledger().SuiteAcquired(name);
    }
    host.Record("AcquireSuite", std::move(detail), result, false);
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
        host.tables().Released(name);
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
    return host.SameStrings(a, b) ? host.behaviour().equalAnswer : 0;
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
        // Made unreadable and kept out of reuse while the host lasts: a use of it after its free
        // stops the module there, named.
        const Block& freed = host.ledger().FreedBlock(block);
        LockAway(&host, block, BlockBytes(freed.size), "block-after-free",
                 host.IsLogging() ? "used the block \"" + freed.name + "\" after it went to FreeBlock (" +
                                        host.CallPlace() + "), which made it unreadable"
                                  : "");
        return 0;
    });
}

// Reports the first entry of a selection array given back that differs from what the host handed
// out: the module wrote into it.
void WrittenEntries(Host& host, void* handle)
{
    const std::vector<const void*> handed = host.ledger().TakeHandedOut(handle);
    const Art* array = *static_cast<Art**>(handle);
    for (std::size_t k = 0; array != nullptr && k < handed.size(); ++k) {
        if (array[k] == handed[k]) continue;
        host.ledger().Violation("array-overrun", "gave back a selection array whose entry " + std::to_string(k) +
                                                     " (of " + std::to_string(handed.size()) +
                                                     ") it changed: nothing is written into a selection array");
        return;
    }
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
        WrittenEntries(host, handle);
        host.ledger().HandleDisposed(handle);
        // The handle's memory and its array's made unreadable and kept out of reuse while the host
        // lasts: a read through either stops the module there, in words that say where it went back.
        const std::string where =
            host.IsLogging() ? " after it went to DisposeHandle (" + host.CallPlace() + "), which made it unreadable"
                             : "";
        auto** selection = static_cast<Art**>(handle);
        LockedRegion handleRegion{selection, sizeof(Art*),
                                  "read the selection handle GetSelectedArt handed out" + where};
        if (Art* array = *selection; array != nullptr && !host.ledger().ArrayLocked(handle))
            LockAwayBoth(&host,
                         {array, SelectionArrayBytes(entries),
                          "read the selection array (" + std::to_string(entries) + " entries) of a handle" + where},
                         handleRegion, "handle-after-dispose");
        else
            LockAway(&host, selection, sizeof(Art*), "handle-after-dispose", handleRegion.words);
        host.ledger().NoteDisposed(handle);
        return 0;
    });
}

constexpr BasicSuite kBasic = [] {
    BasicSuite suite{};
    suite.AcquireSuite = Guard<AcquireSuite>;
    suite.ReleaseSuite = Guard<ReleaseSuite>;
    suite.IsEqual = GuardValue<IsEqual, 0>;
    return suite;
}();

}  // namespace

bool Host::SameStrings(const char* a, const char* b) const
{
    if (a == nullptr || b == nullptr) return false;
    if (behaviour_.caseBlindStrings) return SameButCase(a, b);
    return std::strcmp(a, b) == 0;
}

HostError PlaceholderCalled(const char* table, std::size_t position) noexcept
{
    try {
        Host::Active().ledger().Violation("placeholder", "called position " + std::to_string(position) + " of " +
                                                             table + ", which the contract leaves unnamed");
    } catch (...) {
        // The finding is lost (no memory for its words); the call is still answered.
    }
    return kUnknownReference;
}

namespace {

// Every placeholder handed out; tables are made once, on the host's thread or another's.
std::mutex gPlaceholdersLock;
std::set<SuiteSlot>& PlaceholderSlots()
{
    static std::set<SuiteSlot> slots;
    return slots;
}

}  // namespace

void NotePlaceholder(SuiteSlot slot)
{
    const std::lock_guard<std::mutex> lock(gPlaceholdersLock);
    PlaceholderSlots().insert(slot);
}

bool IsPlaceholder(SuiteSlot slot)
{
    const std::lock_guard<std::mutex> lock(gPlaceholdersLock);
    return PlaceholderSlots().contains(slot);
}

const BasicSuite* BasicSuiteTable() { return &kBasic; }

const BlocksSuite* BlocksSuiteTable()
{
    static const BlocksSuite suite = [] {
        auto s = Placeholders<BlocksSuite, "BlocksSuite">();
        s.AllocateBlock = Guard<AllocateBlock>;
        s.FreeBlock = Guard<FreeBlock>;
        return s;
    }();
    return &suite;
}

const MdMemorySuite* MdMemorySuiteTable()
{
    static const MdMemorySuite suite = [] {
        auto s = Placeholders<MdMemorySuite, "MdMemorySuite">();
        s.DisposeHandle = Guard<DisposeHandle>;
        return s;
    }();
    return &suite;
}

}  // namespace simhost
