// RotateSelectedText against a host whose every answer comes from the input: the selection, each
// object's type, path and child, and which call fails. The handle is disposed exactly once when
// the host gave one; every matrix written holds the row's coefficients and the old translation.
#include <bit>
#include <cstdlib>
#include <vector>

#include "commands/rotate_text.h"
#include "state/suite_table.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct FakeArt {
    int16_t type = 0;
    bool hasPath = false;
    bool hasChild = false;
    bool selected = true;
    TextMatrix matrix{};
    TextMatrix original{};
    int writes = 0;
};

// One input's host state. A text object at arts[i] owns the path at paths[i], so the two arrays
// are read with the same index, and child is shared by every path that has one.
struct World {
    std::vector<FakeArt> arts;  // text objects first, then their paths at the same index + 64
    FakeArt paths[64];
    FakeArt child;
    Art** handle = nullptr;
    int disposed = 0;
    int calls = 0;
    int failAt = -1;
    HostError failCode = 0;
};
// The host functions take no context argument, so they reach the current World through this
// pointer; it must be set before RotateSelectedText runs.
World* gWorld;

// Matches by address, so a null or foreign handle gives nullptr and the caller's CHECK stops the
// run.
FakeArt* Object(Art art)
{
    for (FakeArt& candidate : gWorld->arts) {
        if (reinterpret_cast<Art>(&candidate) == art) return &candidate;
    }
    return nullptr;
}

FakeArt* Path(Art art)
{
    for (FakeArt& candidate : gWorld->paths) {
        if (reinterpret_cast<Art>(&candidate) == art) return &candidate;
    }
    return nullptr;
}

// Counts each call that can fail, from 0: failAt 2 fails the third. A failAt of -1 matches no
// call, as calls starts at 0.
bool Fails() { return gWorld->calls++ == gWorld->failAt; }

HostError HOSTCALL GetSelectedArt(Art*** matches, int32_t* count)
{
    *matches = gWorld->handle;
    *count = static_cast<int32_t>(gWorld->arts.size());
    // Both outputs are written before the failure is decided, so even a failing call hands over a
    // handle that has to be disposed.
    return Fails() ? gWorld->failCode : 0;
}

HostError HOSTCALL DisposeHandle(void* handle)
{
    CHECK(handle == gWorld->handle);
    ++gWorld->disposed;
    return 0;
}

HostError HOSTCALL SetArtUserAttr(Art art, int32_t which, int32_t value)
{
    FakeArt* object = Object(art);
    CHECK(object != nullptr && which == 1 && (value == 0 || value == 1));
    if (Fails()) return gWorld->failCode;
    object->selected = value == 1;
    return 0;
}

HostError HOSTCALL GetArtType(Art art, int16_t* type)
{
    FakeArt* object = Object(art);
    CHECK(object != nullptr);
    if (Fails()) return gWorld->failCode;
    *type = object->type;
    return 0;
}

HostError HOSTCALL GetTextPath(Art art, Art* path)
{
    FakeArt* object = Object(art);
    // Only objects of type 4 may be asked for a path; the argument is checked before Fails, so a
    // failing call is checked too.
    CHECK(object != nullptr && object->type == 4);
    if (Fails()) return gWorld->failCode;
    *path = object->hasPath ? reinterpret_cast<Art>(&gWorld->paths[object - gWorld->arts.data()]) : nullptr;
    return 0;
}

HostError HOSTCALL GetArtFirstChild(Art art, Art* child)
{
    FakeArt* path = Path(art);
    CHECK(path != nullptr);
    if (Fails()) return gWorld->failCode;
    *child = path->hasChild ? reinterpret_cast<Art>(&gWorld->child) : nullptr;
    return 0;
}

HostError HOSTCALL GetTextMatrix(Art art, TextMatrix* matrix)
{
    FakeArt* path = Path(art);
    CHECK(path != nullptr);
    if (Fails()) return gWorld->failCode;
    *matrix = path->matrix;
    return 0;
}

HostError HOSTCALL SetTextMatrix(Art art, const TextMatrix* matrix)
{
    FakeArt* path = Path(art);
    // A path with a child must be left as it was, so a write to one stops the run.
    CHECK(path != nullptr && !path->hasChild);
    if (Fails()) return gWorld->failCode;
    path->matrix = *matrix;
    ++path->writes;
    return 0;
}

// Compares bits because == would call a NaN different from itself and 0.0 equal to -0.0.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    World world;
    gWorld = &world;
    auto row = static_cast<int16_t>(input.Byte() % kAngleItemCount + 1);
    // At most 64, the length of World::paths.
    std::size_t count = input.Byte() % 65;
    uint8_t shape = input.Byte();
    world.failAt = input.Byte() % 200;
    world.failCode = static_cast<HostError>(input.Word());
    // With code 0 a failing call would report success while leaving its output unwritten, so no
    // call fails then.
    if (world.failCode == 0) world.failAt = -1;
    // Art handles are addresses of these elements, so the vector must not be resized after this.
    world.arts.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t kind = input.Byte();
        // Kind 13 (binary 1101) has low bits 01, so type 4, with a path and a child; only low bits
        // 00 take the type from the input.
        world.arts[i].type = (kind & 3) == 0 ? static_cast<int16_t>(input.Word()) : int16_t{4};
        world.arts[i].hasPath = kind & 4;
        world.paths[i].hasChild = kind & 8;
        // Braces evaluate left to right, so the same input always fills the matrix the same way.
        world.paths[i].matrix = {input.Real(), input.Real(), input.Real(), input.Real(), input.Real(), input.Real()};
        world.paths[i].original = world.paths[i].matrix;
    }
    // The selection array, exactly as long as the count; or a null handle, or a null array.
    std::vector<Art> array(count);
    for (std::size_t i = 0; i < count; ++i) array[i] = reinterpret_cast<Art>(&world.arts[i]);
    Art* master = (shape & 1) ? nullptr : array.data();
    // Shape 1 gives a valid handle to a null array, which still has to be disposed; shapes 2 and 3
    // give no handle. The count is reported unchanged in each case.
    if (!(shape & 2)) world.handle = &master;

    MatchingArtSuite matching{};
    matching.GetSelectedArt = GetSelectedArt;
    MdMemorySuite memory{};
    memory.DisposeHandle = DisposeHandle;
    ArtSuite arts{};
    arts.GetArtType = GetArtType;
    arts.SetArtUserAttr = SetArtUserAttr;
    arts.GetArtFirstChild = GetArtFirstChild;
    TextPathSuite paths{};
    paths.GetTextPath = GetTextPath;
    paths.GetTextMatrix = GetTextMatrix;
    paths.SetTextMatrix = SetTextMatrix;
    gSuiteRefs[kMatchingArtRow] = &matching;
    gSuiteRefs[kMdMemoryRow] = &memory;
    gSuiteRefs[kArtRow] = &arts;
    gSuiteRefs[kTextPathRow] = &paths;

    HostError result = RotateSelectedText(row);

    // Holds on failing runs too, whichever call failed.
    CHECK(world.disposed == (world.handle != nullptr ? 1 : 0));
    CHECK(result == 0 || result == world.failCode);
    const AngleCoefficients& angle = AngleTable[row - 1];
    for (std::size_t i = 0; i < count; ++i) {
        const FakeArt& path = world.paths[i];
        CHECK(path.writes <= 1);
        // An unwritten path has nothing to compare.
        if (path.writes == 0) continue;
        CHECK(SameBits(path.matrix.a, angle.a) && SameBits(path.matrix.b, angle.b));
        CHECK(SameBits(path.matrix.c, angle.c) && SameBits(path.matrix.d, angle.d));
        CHECK(SameBits(path.matrix.tx, path.original.tx) && SameBits(path.matrix.ty, path.original.ty));
    }
    // The suite tables are locals of this function, so their pointers must not outlive it.
    for (int r = 0; r < kSuiteRowCount; ++r) gSuiteRefs[r] = nullptr;
    return 0;
}
