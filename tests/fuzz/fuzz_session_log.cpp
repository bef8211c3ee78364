// The session log reader, the contract reading and the replay on any bytes: a refusal naming the
// file and line, or a log that is read against the contract and replayed against a small module
// of this interface (below), whatever the log answers, with no fault of the replaying host's.
#include <string>

#include "replay/against_contract.h"
#include "replay/replay_host.h"
#include "slewline/resources.h"
#include "slewline/suites.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// A module that makes the calls the plug-in makes, with what the log answers.
const BasicSuite* gBasic;

// Folds a failing code and a null table into one nullptr, so callers need a single test. It reads
// gBasic, which Module must set first.
template <class Table>
const Table* Acquire(const char* name, int32_t version)
{
    const void* table = nullptr;
    if (gBasic->AcquireSuite(name, version, &table) != 0 || table == nullptr) return nullptr;
    return static_cast<const Table*>(table);
}

// Reached through the Modal call in Module, so gBasic is already set. It returns 0 even when a
// suite is refused.
HostError HOSTCALL Init(DialogRef dialog)
{
    const ADMDialogSuite* dialogs = Acquire<ADMDialogSuite>(kADMDialogSuite, kADMDialogSuiteVersion);
    const ADMItemSuite* items = Acquire<ADMItemSuite>(kADMItemSuite, kADMItemSuiteVersion);
    if (dialogs != nullptr && items != nullptr) {
        (void)dialogs->GetUserData(dialog);
        ItemRef item = dialogs->GetItem(dialog, kMessageItem);
        (void)items->SetText(item, "text");
    }
    return 0;
}

// Returns 0 whatever the answers were; what is tested is the replaying host, not this module's
// result.
HostError HOSTCALL Module(const char* caller, const char* selector, void* message)
{
    if (message == nullptr || caller == nullptr || selector == nullptr) return 0;
    auto* record = static_cast<HostMessage*>(message);
    gBasic = record->basic;
    if (gBasic == nullptr) return 0;
    // A nonzero answer means the names are equal, so messages from the access caller end here,
    // before any suite is acquired.
    if (gBasic->IsEqual(caller, kSPAccessCaller) != 0) return 0;
    // Each table is tested before use, so a refused suite skips only the steps that need it and
    // the later ones still run.
    const auto* blocks = Acquire<BlocksSuite>(kSPBlocksSuite, kSPBlocksSuiteVersion);
    const auto* matching = Acquire<MatchingArtSuite>(kAIMatchingArtSuite, kAIMatchingArtSuiteVersion);
    const auto* art = Acquire<ArtSuite>(kAIArtSuite, kAIArtSuiteVersion);
    const auto* paths = Acquire<TextPathSuite>(kAITextPathSuite, kAITextPathSuiteVersion);
    const auto* memory = Acquire<MdMemorySuite>(kAIMdMemorySuite, kAIMdMemorySuiteVersion);
    const auto* adm = Acquire<ADMBasicSuite>(kADMBasicSuite, kADMBasicSuiteVersion);
    const auto* dialogs = Acquire<ADMDialogSuite>(kADMDialogSuite, kADMDialogSuiteVersion);
    const auto* user = Acquire<UserSuite>(kAIUserSuite, kAIUserSuiteVersion);
    if (blocks != nullptr) {
        void* block = nullptr;
        if (blocks->AllocateBlock(11 * sizeof(void*), "globals", &block) == 0 && block != nullptr) {
            // Writes the last byte of the block, so one shorter than the size asked for shows up
            // under a sanitizer. With 8-byte pointers that is byte 87 of 88.
            static_cast<char*>(block)[11 * sizeof(void*) - 1] = 1;
        }
    }
    if (adm != nullptr) {
        char buffer[kIndexStringBufferSize] = {};
        (void)adm->GetIndexString(record->self, kAngleLabelList, 1, buffer, kIndexStringBufferSize - 1);
        // The call was offered one byte less than the buffer holds, which leaves this one for the
        // terminator.
        buffer[kIndexStringBufferSize - 1] = '\0';
    }
    if (matching != nullptr && memory != nullptr) {
        Art** handle = nullptr;
        int32_t count = 0;
        const HostError found = matching->GetSelectedArt(&handle, &count);
        if (found == 0 && handle != nullptr && *handle != nullptr && art != nullptr && paths != nullptr) {
            // The count comes from the log, so it is capped: 1000 gives four passes, and zero or a
            // negative count gives none.
            for (int32_t k = 0; k < count && k < 4; ++k) {
                int16_t type = 0;
                (void)art->GetArtType((*handle)[k], &type);
                Art path = nullptr;
                TextMatrix matrix{};
                // The order matters: the matrix is asked for only once a path was given, and
                // written back only when both calls succeeded.
                if (paths->GetTextPath((*handle)[k], &path) == 0 && paths->GetTextMatrix(path, &matrix) == 0) {
                    (void)paths->SetTextMatrix(path, &matrix);
                }
            }
        }
        // Stands outside the success test because a handle can arrive along with a failing code,
        // and it must be given back then too.
        if (handle != nullptr) (void)memory->DisposeHandle(handle);
    }
    if (user != nullptr) {
        unsigned char counted[kCountedStringBufferSize] = {};
        (void)user->RealToString(-108.0F, 0, counted);
    }
    if (dialogs != nullptr) {
        // Only an address to pass as user data; Init asks for it and ignores the answer.
        int local = 0;
        (void)dialogs->Modal(record->self, "Error Dialog", kErrorDialogId, 0, Init, &local);
    }
    (void)gBasic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Declared outside the try block because both later stages read it.
    replay::SessionLog log;
    try {
        log = replay::ParseSessionLog({data, size}, "fuzz.jsonl");
    } catch (const replay::LogError& error) {
        // A refusal must say where it happened, by file name or by line.
        CHECK(std::string(error.what()).starts_with("fuzz.jsonl") || std::string(error.what()).starts_with("line "));
        return 0;
    }
    // A LogError here is an accepted answer, and the replay below runs regardless. An exception of
    // an unrelated type is not caught and ends the run as a finding.
    try {
        (void)replay::CompareWithContract(log);
    } catch (const replay::LogError&) {
    }
    try {
        const replay::ReplayResult result = replay::Replay(log, Module);
        // Each message replayed must come from an event of the log, so there can be no more
        // messages than events.
        CHECK(result.messages <= log.events.size());
    } catch (const replay::LogError&) {
    }
    return 0;
}
