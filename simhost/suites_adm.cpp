// The dialog manager's suites: indexed strings, alerts, modal dialogs and their items.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "simhost/dialog_template.h"
#include "simhost/guard.h"
#include "simhost/host.h"
#include "simhost/host_codes.h"
#include "simhost/resources.h"
#include "simhost/string_fill.h"
#include "simhost/suites.h"
#include "slewline/resources.h"

namespace simhost {

namespace {

// Answers the plug-in's calls for indexed strings, alerts, modal dialogs and dialog items. Each
// function fetches the active host; those that return an error code run their body inside
// host.Serve, while GetUserData and GetItem return pointers and only leave a note of the call.
// Dialog and item work is handed on to host.dialogs(). The suite tables at the end expose these
// functions to the plug-in through guard wrappers.
HostError HOSTCALL GetIndexString(PluginRef self, int32_t listId, int32_t index, char* buffer, int32_t maxLength)
{
    Host& host = Host::Active();
    std::string detail = std::to_string(listId) + " " + std::to_string(index) + " max " + std::to_string(maxLength);
    return host.Serve("GetIndexString", std::move(detail), [&]() -> HostError {
        if (!host.IsSelf(self, "GetIndexString")) return kUnknownReference;
        // Rejecting zero and negative lengths here keeps the later cast to an unsigned size
        // meaningful, and limit - 1 cannot wrap around.
        if (buffer == nullptr || maxLength <= 0) return kBadParameter;
        // An index with no string is answered as empty text, and the call still succeeds.
        std::string text = host.IndexString(listId, index).value_or("");
        auto limit = static_cast<std::size_t>(maxLength);
        switch (host.behaviour().strings) {
            // Copies at most limit - 1 characters so that the terminator always fits: "Hello" with
            // maxLength 4 becomes "Hel" and a zero.
            case StringAnswer::Careful: {
                std::size_t length = std::min(text.size(), limit - 1);
                std::memcpy(buffer, text.data(), length);
                buffer[length] = '\0';
                // The rest of the room the module claims, up to the most any buffer of the contract
                // holds (a larger maxLength is a finding of its own), as a host may use it.
                const std::size_t room = std::min<std::size_t>(limit, kIndexStringBufferSize);
                // Filling starts after the terminator, so the string stays intact. The explanatory
                // words are only built while logging, which spares the string work otherwise.
                FillWithTrap(buffer, length + 1, room,
                             host.IsLogging()
                                 ? "used as an address a word that GetIndexString (" + host.CallPlace() +
                                       ") wrote past the string, within the maxLength " + std::to_string(maxLength) +
                                       " it was passed: the buffer is smaller than its maxLength says"
                                 : "");
                break;
            }
            // No terminator is written even when there is room: "Hello" with maxLength 8 sets five
            // bytes and leaves the other three as they were.
            case StringAnswer::Unterminated:
                std::memcpy(buffer, text.data(), std::min(text.size(), limit));
                break;
            // Reports success with the buffer untouched, so the caller sees whatever it held
            // before.
            case StringAnswer::SuccessUnwritten:
                break;
        }
        return 0;
    });
}

HostError HOSTCALL ErrorAlert(const char* text)
{
    Host& host = Host::Active();
    std::string shown = text != nullptr ? text : "";
    return host.Serve("ErrorAlert", shown, [&]() -> HostError {
        host.Alert(shown);
        return 0;
    });
}

int32_t HOSTCALL Modal(PluginRef self, const char* name, int32_t dialogId, int32_t style, DialogInitProc init,
                       void* userData)
{
    Host& host = Host::Active();
    std::string dialogName = name != nullptr ? name : "";
    // The style is named only when it is not the 0 every dialog of the contract runs with.
    std::string detail = dialogName + " " + std::to_string(dialogId);
    if (style != 0) detail += " style " + std::to_string(style);
    return host.Serve("Modal", std::move(detail), [&]() -> HostError {
        if (!host.IsSelf(self, "Modal")) return kUnknownReference;
        if (style != 0) return kBadParameter;
        // A template that does not decode fails the run before any window is made.
        if (std::optional<std::vector<uint8_t>> bytes = host.DialogTemplateBytes(dialogId)) {
            // The parse is only a check and its result is dropped. An id without template bytes
            // skips this block and goes on to the dialog manager.
            try {
                (void)ParseDialogTemplate(*bytes);
            } catch (const std::runtime_error& error) {
                host.Problem(host.module().ResourceOrigin() + ": dialog template " + std::to_string(dialogId) +
                                 " does not decode: " + error.what(),
                             "dialog-template");
                return kBadTemplate;
            }
        }
        // The dialog manager gets a way to fetch templates by id, not just the bytes checked
        // above. The lambda holds the host by reference.
        TemplateSource templates = [&host](int32_t id) { return host.DialogTemplateBytes(id); };
        return host.dialogs().Modal(templates, dialogName, dialogId, init, userData);
    });
}

void* HOSTCALL GetUserData(DialogRef dialog)
{
    Host& host = Host::Active();
    host.Note("GetUserData", "");
    return host.dialogs().GetUserData(dialog);
}

ItemRef HOSTCALL GetItem(DialogRef dialog, int32_t itemId)
{
    Host& host = Host::Active();
    host.Note("GetItem", std::to_string(itemId));
    const std::optional<std::vector<int32_t>>& answered = host.behaviour().itemsAnswered;
    // With a list set, ids outside it get null without a lookup, so an empty list refuses every
    // item; with none set, each id goes to the dialog manager.
    if (answered && std::ranges::find(*answered, itemId) == answered->end()) return nullptr;
    return host.dialogs().GetItem(dialog, itemId);
}

HostError HOSTCALL SetNotifyProc(ItemRef item, NotifyProc proc)
{
    Host& host = Host::Active();
    return host.Serve("SetNotifyProc", "", [&] { return host.dialogs().SetNotifyProc(item, proc); });
}

HostError HOSTCALL DefaultNotify(ItemRef item, NotifierRef notifier)
{
    Host& host = Host::Active();
    return host.Serve("DefaultNotify", "", [&] { return host.dialogs().DefaultNotify(item, notifier); });
}

HostError HOSTCALL SetText(ItemRef item, const char* text)
{
    Host& host = Host::Active();
    // A null text is logged as "(null)" but passed on as null, so the dialog manager decides how
    // to answer it.
    return host.Serve("SetText", text != nullptr ? text : "(null)", [&] { return host.dialogs().SetText(item, text); });
}

}  // namespace

const ADMBasicSuite* ADMBasicSuiteTable()
{
    // Built once, on the first request, and kept in static storage, so every caller gets the same
    // address.
    static const ADMBasicSuite suite = [] {
        auto s = Placeholders<ADMBasicSuite, "ADMBasicSuite">();
        s.GetIndexString = Guard<GetIndexString>;
        s.ErrorAlert = Guard<ErrorAlert>;
        return s;
    }();
    return &suite;
}

const ADMDialogSuite* ADMDialogSuiteTable()
{
    static const ADMDialogSuite suite = [] {
        auto s = Placeholders<ADMDialogSuite, "ADMDialogSuite">();
        s.Modal = Guard<Modal>;
        // These two return pointers, not error codes, so they are wrapped with an explicit null
        // value instead of plain Guard.
        s.GetUserData = GuardValue<GetUserData, nullptr>;
        s.GetItem = GuardValue<GetItem, nullptr>;
        return s;
    }();
    return &suite;
}

const ADMItemSuite* ADMItemSuiteTable()
{
    static const ADMItemSuite suite = [] {
        auto s = Placeholders<ADMItemSuite, "ADMItemSuite">();
        s.SetNotifyProc = Guard<SetNotifyProc>;
        s.DefaultNotify = Guard<DefaultNotify>;
        s.SetText = Guard<SetText>;
        return s;
    }();
    return &suite;
}

}  // namespace simhost
