// The host's dialog manager: runs the plug-in's modal dialogs from its DIALOG templates.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simhost/dialog_template.h"
#include "slewline/messages.h"

namespace simhost {

struct ShownItem {
    int16_t id = 0;
    std::string className;
    std::string text;  // the final text: the template's, or what the plug-in set
    bool hasNotifyProc = false;
};

// What one modal run showed, kept for tests and people.
struct ShownDialog {
    std::string name;
    int32_t resourceId = 0;
    DialogTemplate layout;
    std::vector<ShownItem> items;
    HostError initResult = 0;
    bool closedByOk = false;  // pressing OK closed it
    int32_t result = 0;
    bool real = false;                // shown by the platform's own dialog manager
    int checked = 0;                  // checks of the real window against the template
    std::vector<std::string> checks;  // the ones that failed
    std::string screenshot;           // where its picture was saved
};

// Gives the bytes of a DIALOG template by resource id.
using TemplateSource = std::function<std::optional<std::vector<uint8_t>>(int32_t id)>;

class DialogManager {
public:
    virtual ~DialogManager() = default;
    // Builds the dialog, calls init, presses OK as the user would; returns the dialog's result or a
    // host code when the dialog cannot be built.
    virtual int32_t Modal(const TemplateSource& templates, const std::string& name, int32_t id, DialogInitProc init,
                          void* userData) = 0;
    virtual void* GetUserData(DialogRef dialog) = 0;
    virtual ItemRef GetItem(DialogRef dialog, int32_t itemId) = 0;
    virtual HostError SetNotifyProc(ItemRef item, NotifyProc proc) = 0;
    virtual HostError DefaultNotify(ItemRef item, NotifierRef notifier) = 0;
    virtual HostError SetText(ItemRef item, const char* text) = 0;

    const std::vector<ShownDialog>& Shown() const { return shown_; }
    void ClearShown() { shown_.clear(); }

protected:
    void Record(ShownDialog dialog) { shown_.push_back(std::move(dialog)); }

private:
    std::vector<ShownDialog> shown_;
};

// Dialogs in memory: items from the template, OK pressed by a notification to item 1.
class SimulatedDialogs : public DialogManager {
public:
    int32_t Modal(const TemplateSource& templates, const std::string& name, int32_t id, DialogInitProc init,
                  void* userData) override;
    void* GetUserData(DialogRef dialog) override;
    ItemRef GetItem(DialogRef dialog, int32_t itemId) override;
    HostError SetNotifyProc(ItemRef item, NotifyProc proc) override;
    HostError DefaultNotify(ItemRef item, NotifierRef notifier) override;
    HostError SetText(ItemRef item, const char* text) override;

private:
    struct OpenDialog;
    struct OpenItem {
        OpenDialog* dialog = nullptr;
        DialogItemTemplate layout;
        std::string text;
        NotifyProc notify = nullptr;
    };
    struct OpenDialog {
        std::string name;
        int32_t id = 0;
        DialogTemplate layout;
        std::deque<OpenItem> items;
        void* userData = nullptr;
        bool closed = false;
        int32_t result = 0;
    };

    OpenDialog* Resolve(DialogRef dialog);
    OpenItem* Resolve(ItemRef item);

    std::vector<std::unique_ptr<OpenDialog>> open_;  // nested modal runs, innermost last
};

}  // namespace simhost
