// The module header checks on any bytes: an answer, never a read outside them.
#include "simhost/module_image.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    (void)simhost::ElfImageProblem(bytes);
    (void)simhost::PeImageProblem(bytes);
    return 0;
}
