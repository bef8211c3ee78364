// The .res reader on any bytes: it either refuses them with a message naming the place, or gives a
// set whose every string and resource can be asked for without reading outside it.
#include <stdexcept>

#include "simhost/resources.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        simhost::ResourceSet set = simhost::ResourceSet::FromResBytes(bytes, "fuzz.res");
        for (uint32_t id : {0u, 1u, 15u, 16u, 17000u, 17009u, 16050u, 16051u, 65535u}) (void)set.String(id);
        (void)set.Find(simhost::Ordinal(simhost::kDialogType), simhost::Ordinal(16050));
    } catch (const std::runtime_error& error) {
        CHECK(std::string(error.what()).starts_with("fuzz.res: "));
    }
    return 0;
}
