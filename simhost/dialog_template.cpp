/*
 * Decodes a dialog template front to back with a single cursor. ParseDialogTemplate asks a
 * TemplateReader for the fields in the order they are stored, so moving one read shifts everything
 * after it. Word and Skip check the bytes left before they advance, and the other reads are built
 * on Word, so a short template ends in an exception naming the offset.
 */
#include "simhost/dialog_template.h"

#include <algorithm>
#include <stdexcept>

#include "simhost/resources.h"

namespace simhost {

namespace {

constexpr uint32_t kSetFontStyle = 0x40;

class TemplateReader {
public:
    explicit TemplateReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint16_t Word()
    {
        // offset_ never exceeds the size, because AlignDword clamps it, so this subtraction cannot
        // wrap around.
        if (bytes_.size() - offset_ < 2) Fail("the template ends in the middle of a field");
        uint16_t value = static_cast<uint16_t>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return value;
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    uint32_t Dword()
    {
        // The low half needs its own statement: the operands of | have no fixed order, and two
        // Word calls in one expression could swap the halves.
        uint32_t low = Word();
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    std::string Text()
    {
        std::u16string text;
        for (uint16_t unit = Word(); unit != 0; unit = Word()) text.push_back(static_cast<char16_t>(unit));
        return Narrow(text);
    }
    // 0x0000 for none, 0xFFFF and an ordinal, or a zero-terminated string.
    std::string TextOrOrdinal(std::optional<uint16_t>* ordinal)
    {
        uint16_t first = Word();
        if (first == 0) return {};
        if (first == 0xFFFF) {
            uint16_t value = Word();
            if (ordinal != nullptr) *ordinal = value;
            return Ordinal(value);
        }
        // The word just read was the first character of a string, so it is put back for Text.
        offset_ -= 2;
        return Text();
    }
    // The next 32-bit boundary; the end of the bytes at most, where the next read fails.
    void AlignDword() { offset_ = std::min((offset_ + 3) & ~std::size_t{3}, bytes_.size()); }
    void Skip(std::size_t count)
    {
        if (bytes_.size() - offset_ < count) {
            Fail("creation data of " + std::to_string(count) + " bytes runs past the end (" +
                 std::to_string(bytes_.size() - offset_) + " bytes left)");
        }
        offset_ += count;
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("offset " + std::to_string(offset_) + ": " + what);
    }

private:
    const std::vector<uint8_t>& bytes_;
    std::size_t offset_ = 0;
};

std::string ClassName(const std::string& name)
{
    if (name == "#128") return "Button";
    if (name == "#129") return "Edit";
    if (name == "#130") return "Static";
    if (name == "#131") return "ListBox";
    if (name == "#132") return "ScrollBar";
    if (name == "#133") return "ComboBox";
    return name;
}

}  // namespace

DialogTemplate ParseDialogTemplate(const std::vector<uint8_t>& bytes)
{
    TemplateReader in(bytes);
    DialogTemplate dialog;
    dialog.style = in.Dword();
    // An extended template starts with the words 1 and 0xFFFF, which read as one little-endian
    // value give 0xFFFF0001, so the high half tells it apart.
    if ((dialog.style & 0xFFFF0000u) == 0xFFFF0000u)
        throw std::runtime_error("offset 0: an extended dialog template, which this host does not read");
    dialog.exStyle = in.Dword();
    uint16_t count = in.Word();
    dialog.x = in.Short();
    dialog.y = in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    dialog.menu = in.TextOrOrdinal(nullptr);
    dialog.windowClass = in.TextOrOrdinal(nullptr);
    dialog.caption = in.Text();
    // The point size and font are stored only when this bit is set; reading them otherwise would
    // consume the first item.
    if (dialog.style & kSetFontStyle) {
        dialog.pointSize = in.Word();
        dialog.font = in.Text();
    }
    for (uint16_t i = 0; i < count; ++i) {
        // Items start on 32-bit boundaries counted from the start of the bytes: offset 54 moves to
        // 56, and 56 stays.
        in.AlignDword();
        DialogItemTemplate item;
        item.style = in.Dword();
        item.exStyle = in.Dword();
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.id = in.Short();
        item.className = ClassName(in.TextOrOrdinal(nullptr));
        item.text = in.TextOrOrdinal(&item.textOrdinal);
        // TextOrOrdinal also returns a text form of an ordinal; clearing it leaves the id in
        // textOrdinal alone.
        if (item.textOrdinal) item.text.clear();
        in.Skip(in.Word());
        dialog.items.push_back(std::move(item));
    }
    return dialog;
}

}  // namespace simhost
