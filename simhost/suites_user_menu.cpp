// The user suite's number conversions and the menu suite.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "simhost/guard.h"
#include "simhost/host.h"
#include "simhost/host_codes.h"
#include "simhost/suites.h"

namespace simhost {

namespace {

// Converts numbers to and from length-prefixed strings, and lets the plug-in build menus. The menu
// calls feed one another: AddMenuItem needs an existing group and yields an item handle, which the
// other two calls take, and AddMenuGroupAsSubMenu creates a group that later items can name. After
// a failed AddMenuItem the handle may hold a marker, which those two calls report when it is
// passed to them.
std::string Decode(const unsigned char* counted)
{
    // Null becomes an empty string, which lets StringToReal build its log text before it checks
    // the pointer.
    if (counted == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// The count is a single byte, so text beyond 255 characters is cut without an error. No terminator
// is added: "2.5" is stored as the byte 3 followed by three characters. The caller provides room
// for up to 256 bytes.
void Encode(const std::string& text, unsigned char* counted)
{
    std::size_t length = std::min<std::size_t>(text.size(), 255);
    counted[0] = static_cast<unsigned char>(length);
    std::copy_n(text.data(), length, counted + 1);
}

// Decimal text of the real value: the shortest that reads back as the same value, or with
// precision digits after the point.
std::string NumberText(float value, int16_t precision)
{
    char text[64];
    // A precision of zero or less selects the shortest form: 2.5 gives "2.50" with precision 2 but
    // "2.5" with precision 0.
    auto [end, error] = precision > 0
                            ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision)
                            : std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the string is cut at end. Text that does not fit in the 64
    // characters, as with a precision of 100, becomes "?".
    return error == std::errc{} ? std::string(text, end) : std::string("?");
}

HostError HOSTCALL RealToString(float value, int16_t precision, unsigned char* counted)
{
    Host& host = Host::Active();
    // The log shows the shortest form whatever precision was asked for.
    return host.Serve("RealToString", NumberText(value, 0), [&]() -> HostError {
        if (counted == nullptr) return kBadParameter;
        std::string text = host.behaviour().numberText.value_or(NumberText(value, precision));
        Encode(text, counted);
        // Overwrites the rest of a 256-byte buffer, so a caller that ignores the count reads '#'
        // characters. For "2.5" the count is 3, end is 4, and bytes 4 to 255 are filled.
        if (host.behaviour().numberTextLeftovers) {
            std::size_t end = 1 + counted[0];
            std::fill(counted + end, counted + 256, static_cast<unsigned char>('#'));
        }
        return 0;
    });
}

HostError HOSTCALL StringToReal(const unsigned char* counted, float* value)
{
    Host& host = Host::Active();
    std::string text = Decode(counted);
    return host.Serve("StringToReal", text, [&]() -> HostError {
        if (counted == nullptr || value == nullptr) return kBadParameter;
        // Checked before parsing, so when this is set even a valid number fails, with a value
        // written beside the error.
        if (host.behaviour().numberFailureWrites) {
            *value = *host.behaviour().numberFailureWrites;
            return kNotANumber;
        }
        const std::optional<float> parsed = NumberOfText(text);
        // Unlike the case above, text that does not parse leaves *value untouched.
        if (!parsed) return kNotANumber;
        *value = *parsed;
        return 0;
    });
}

}  // namespace

std::optional<float> NumberOfText(const std::string& text)
{
    float parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc::result_out_of_range) return text.starts_with('-') ? -INFINITY : INFINITY;
    // The whole text has to be consumed, so "12pt" is refused, as is empty text. from_chars also
    // takes no leading space or plus sign.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

namespace {

// What a failed AddMenuItem leaves in *item: no item the host gives out, so that a module that
// passes it on is found at that call.
MenuItemHandle FailedItem()
{
    // Only the address matters: no other object shares it, so comparing pointers is enough to
    // recognise the marker.
    static const int mark = 0;
    return std::bit_cast<MenuItemHandle>(&mark);
}

// Reports a call that was passed the item of a failed AddMenuItem.
void NoteFailedItem(Host& host, MenuItemHandle item, const char* call)
{
    // This only records the finding; the calling function carries on and gives its own answer.
    if (item == FailedItem())
        host.ledger().Violation("menu-failed-item", std::string("passed ") + call +
                                                        " the item a failed AddMenuItem left: an item is passed "
                                                        "to the host only once its AddMenuItem succeeded");
}

HostError HOSTCALL AddMenuItem(PluginRef self, const char* name, const MenuItemData* data, int32_t options,
                               MenuItemHandle* item)
{
    Host& host = Host::Active();
    std::string itemName = name != nullptr ? name : "";
    const HostError result = host.Serve("AddMenuItem", itemName, [&]() -> HostError {
        if (!host.IsSelf(self, "AddMenuItem")) return kUnknownReference;
        // The order matters: data is tested for null before its fields are read.
        if (name == nullptr || data == nullptr || data->groupName == nullptr || data->itemText == nullptr ||
            item == nullptr || options != 0) {
            return kBadParameter;
        }
        if (host.menus().FindGroup(data->groupName) == nullptr) return kUnknownReference;
        // The item text is decoded into a string of the host's own, and self is stored with the
        // item. The last two fields start out empty.
        MenuItem* added = host.menus().AddItem({itemName, data->groupName, Decode(data->itemText), self, {}, {}});
        *item = MenuBar::Handle(added);
        return 0;
    });
    // Done after Serve has returned, so the marker is left whichever check produced the error.
    if (result != 0 && item != nullptr && host.behaviour().markFailedItems) *item = FailedItem();
    return result;
}

HostError HOSTCALL UpdateMenuItemAutomatically(MenuItemHandle item, int32_t action, int32_t c1, int32_t c2, int32_t c3,
                                               int32_t c4, int32_t c5, int32_t c6)
{
    Host& host = Host::Active();
    NoteFailedItem(host, item, "UpdateMenuItemAutomatically");
    // Resolved outside the body because the item's name is needed for the log detail.
    MenuItem* found = host.menus().Resolve(item);
    return host.Serve("UpdateMenuItemAutomatically", found != nullptr ? found->name : "(unknown item)",
                      [&]() -> HostError {
                          if (found == nullptr) return kUnknownReference;
                          // A repeated call replaces the earlier settings as a whole.
                          found->autoUpdate = AutoUpdate{action, c1, c2, c3, c4, c5, c6};
                          return 0;
                      });
}

HostError HOSTCALL AddMenuGroupAsSubMenu(const char* name, int32_t options, MenuItemHandle parent,
                                         MenuGroupHandle* group)
{
    Host& host = Host::Active();
    std::string groupName = name != nullptr ? name : "";
    NoteFailedItem(host, parent, "AddMenuGroupAsSubMenu");
    return host.Serve("AddMenuGroupAsSubMenu", groupName, [&]() -> HostError {
        MenuItem* parentItem = host.menus().Resolve(parent);
        if (parentItem == nullptr) return kUnknownReference;
        // An item takes one submenu at most, so a second call for the same parent is refused.
        if (name == nullptr || group == nullptr || options != 0 || !parentItem->submenu.empty()) return kBadParameter;
        // Group names have to be unique because AddMenuItem finds its group by name alone.
        if (host.menus().FindGroup(groupName) != nullptr) return kBadParameter;
        // The link runs both ways: the item keeps the group's name, and the group keeps a pointer
        // to the item, which must therefore stay at its address.
        parentItem->submenu = groupName;
        *group = MenuBar::Handle(host.menus().AddGroup({groupName, parentItem}));
        return 0;
    });
}

}  // namespace

const UserSuite* UserSuiteTable()
{
    static const UserSuite suite = [] {
        auto s = Placeholders<UserSuite, "UserSuite">();
        s.RealToString = Guard<RealToString>;
        s.StringToReal = Guard<StringToReal>;
        return s;
    }();
    return &suite;
}

const MenuSuite* MenuSuiteTable()
{
    static const MenuSuite suite = [] {
        // Placeholders go in first, so that positions not assigned below still hold something
        // callable.
        auto s = Placeholders<MenuSuite, "MenuSuite">();
        s.AddMenuItem = Guard<AddMenuItem>;
        s.UpdateMenuItemAutomatically = Guard<UpdateMenuItemAutomatically>;
        s.AddMenuGroupAsSubMenu = Guard<AddMenuGroupAsSubMenu>;
        return s;
    }();
    return &suite;
}

}  // namespace simhost
