// The .res reader on any bytes: it either refuses them with a message naming the place, or gives a
// set whose every string and resource can be asked for without reading outside it.
#include <stdexcept>

#include "simhost/resources.h"
#include "slewline/resources.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        simhost::ResourceSet set = simhost::ResourceSet::FromResBytes(bytes, "fuzz.res");
        // The edges of the id space and of a block, and every id of the blocks the two lists begin in.
        for (uint32_t id : {0u, 1u, 15u, 16u, 65535u}) (void)set.String(id);
        for (uint32_t list : {uint32_t{kAngleLabelList}, uint32_t{kErrorMessageList}}) {
            for (uint32_t id = list & ~15u; id < (list & ~15u) + 32; ++id) (void)set.String(id);
        }
        (void)set.Find(simhost::Ordinal(simhost::kDialogType), simhost::Ordinal(kAboutDialogId));
    } catch (const std::runtime_error& error) {
        CHECK(std::string(error.what()).starts_with("fuzz.res: "));
    }
    return 0;
}
