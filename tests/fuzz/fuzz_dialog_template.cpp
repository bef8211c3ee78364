// The dialog-template decoder on any bytes: a template, or a refusal that says where.
#include <stdexcept>

#include "simhost/dialog_template.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        simhost::DialogTemplate dialog = simhost::ParseDialogTemplate(bytes);
        // Every item took at least its fixed eighteen bytes of the template.
        CHECK(dialog.items.size() * 18 <= size);
    } catch (const std::runtime_error& error) {
        CHECK(std::string(error.what()).starts_with("offset "));
    }
    return 0;
}
