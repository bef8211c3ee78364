// The document reader on any text: a refusal naming the file, or objects that the writer writes
// and the reader reads back as the same objects, bit for bit.
#include <bit>
#include <sstream>

#include "tests/fuzz/fuzz_input.h"
#include "tools/slewline-host/document_io.h"

namespace {

bool Same(const simhost::ArtSpec& a, const simhost::ArtSpec& b)
{
    if (a.id != b.id || a.type != b.type || a.selected != b.selected || a.text != b.text) return false;
    if (a.textPath.has_value() != b.textPath.has_value()) return false;
    if (!a.textPath) return true;
    const TextMatrix& m = a.textPath->matrix;
    const TextMatrix& n = b.textPath->matrix;
    return a.textPath->hasChild == b.textPath->hasChild &&
           std::bit_cast<uint32_t>(m.a) == std::bit_cast<uint32_t>(n.a) &&
           std::bit_cast<uint32_t>(m.b) == std::bit_cast<uint32_t>(n.b) &&
           std::bit_cast<uint32_t>(m.c) == std::bit_cast<uint32_t>(n.c) &&
           std::bit_cast<uint32_t>(m.d) == std::bit_cast<uint32_t>(n.d) &&
           std::bit_cast<uint32_t>(m.tx) == std::bit_cast<uint32_t>(n.tx) &&
           std::bit_cast<uint32_t>(m.ty) == std::bit_cast<uint32_t>(n.ty);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<simhost::ArtSpec> objects;
    try {
        objects = slewline_host::ParseDocument(text, "fuzz.json");
    } catch (const slewline_host::InputError& error) {
        CHECK(std::string(error.what()).starts_with("fuzz.json: line "));
        return 0;
    }
    std::ostringstream written;
    slewline_host::WriteDocument(written, objects);
    const std::vector<simhost::ArtSpec> again = slewline_host::ParseDocument(written.str(), "written.json");
    CHECK(again.size() == objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // A text path on an object that is not a text is refused, so one read back is the same.
        CHECK(Same(objects[i], again[i]));
    }
    return 0;
}
