/*
 * Runs a plug-in's dialogs without any window: Modal parses the template into an OpenDialog, calls
 * init, delivers one press to item 1, records the outcome and returns the result. The references
 * given to the plug-in are the addresses of entries in open_, so the other methods find them only
 * while that Modal call is running, from inside init or a notify procedure. Closing is no more
 * than the closed flag and result that DefaultNotify sets, which Modal reads after the press.
 */
#include "simhost/dialogs.h"

#include <stdexcept>

#include "simhost/host_codes.h"

namespace simhost {

namespace {

// The notification a press of a button delivers.
struct Notifier {
    const char* what = "button pressed";
};
Notifier gButtonPressed;

constexpr int32_t kOkItemId = 1;

}  // namespace

int32_t SimulatedDialogs::Modal(const TemplateSource& templates, const std::string& name, int32_t id,
                                DialogInitProc init, void* userData)
{
    std::optional<std::vector<uint8_t>> bytes = templates(id);
    if (!bytes) return kNoSuchResource;
    auto dialog = std::make_unique<OpenDialog>();
    try {
        dialog->layout = ParseDialogTemplate(*bytes);
    } catch (const std::runtime_error&) {
        return kBadTemplate;
    }
    dialog->name = name;
    dialog->id = id;
    dialog->userData = userData;
    for (const DialogItemTemplate& layout : dialog->layout.items) {
        // The deque and the unique_ptr around the dialog keep both addresses fixed, even when a
        // nested run makes open_ grow.
        dialog->items.push_back({dialog.get(), layout, layout.text, nullptr});
    }
    OpenDialog* open = dialog.get();
    // Must come before init runs, or Resolve would not know the references that init uses.
    open_.push_back(std::move(dialog));

    ShownDialog shown;
    shown.name = name;
    shown.resourceId = id;
    shown.layout = open->layout;
    if (init != nullptr) shown.initResult = init(reinterpret_cast<DialogRef>(open));

    // The user presses OK: item 1's notify procedure hears it, or the default handling when the
    // plug-in set none.
    for (OpenItem& item : open->items) {
        // Only the first item with id 1 is pressed. With no such item, or when its notify
        // procedure does not pass the press on to DefaultNotify, closed stays false and the result
        // stays 0.
        if (item.layout.id != kOkItemId) continue;
        auto* ref = reinterpret_cast<ItemRef>(&item);
        auto* notifier = reinterpret_cast<NotifierRef>(&gButtonPressed);
        if (item.notify != nullptr) {
            item.notify(ref, notifier);
        } else {
            DefaultNotify(ref, notifier);
        }
        break;
    }
    shown.closedByOk = open->closed;
    shown.result = open->result;
    // Read after the press, so the texts and procedures set by init or by the notify procedure are
    // included.
    for (const OpenItem& item : open->items) {
        shown.items.push_back({item.layout.id, item.layout.className, item.text, item.notify != nullptr});
    }
    Record(std::move(shown));
    // Copied out first because pop_back destroys the dialog.
    int32_t result = open->result;
    open_.pop_back();
    return result;
}

SimulatedDialogs::OpenDialog* SimulatedDialogs::Resolve(DialogRef dialog)
{
    for (auto& open : open_) {
        // Only addresses are compared, so a null or unknown reference is turned down without being
        // read.
        if (reinterpret_cast<DialogRef>(open.get()) == dialog) return open.get();
    }
    return nullptr;
}

SimulatedDialogs::OpenItem* SimulatedDialogs::Resolve(ItemRef item)
{
    for (auto& open : open_) {
        for (OpenItem& candidate : open->items) {
            if (reinterpret_cast<ItemRef>(&candidate) == item) return &candidate;
        }
    }
    return nullptr;
}

void* SimulatedDialogs::GetUserData(DialogRef dialog)
{
    OpenDialog* open = Resolve(dialog);
    return open == nullptr ? nullptr : open->userData;
}

ItemRef SimulatedDialogs::GetItem(DialogRef dialog, int32_t itemId)
{
    OpenDialog* open = Resolve(dialog);
    if (open == nullptr) return nullptr;
    for (OpenItem& item : open->items) {
        if (item.layout.id == itemId) return reinterpret_cast<ItemRef>(&item);
    }
    return nullptr;
}

HostError SimulatedDialogs::SetNotifyProc(ItemRef item, NotifyProc proc)
{
    OpenItem* open = Resolve(item);
    if (open == nullptr) return kUnknownReference;
    open->notify = proc;
    return 0;
}

HostError SimulatedDialogs::DefaultNotify(ItemRef item, NotifierRef notifier)
{
    OpenItem* open = Resolve(item);
    if (open == nullptr || notifier == nullptr) return kUnknownReference;
    if (open->layout.id == kOkItemId) {
        open->dialog->closed = true;
        open->dialog->result = kOkItemId;
    }
    return 0;
}

HostError SimulatedDialogs::SetText(ItemRef item, const char* text)
{
    OpenItem* open = Resolve(item);
    if (open == nullptr || text == nullptr) return kUnknownReference;
    open->text = text;
    return 0;
}

}  // namespace simhost
