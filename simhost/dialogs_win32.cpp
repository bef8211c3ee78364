/*
 * Shows a plug-in's dialogs as real modal windows and compares them with their parsed templates.
 * Modal puts a RealDialog on its own stack, lists it in open_ and passes its address to
 * DialogBoxParamW, which returns only when the dialog has ended. Meanwhile Handle collects the
 * controls, calls init and starts the timers; the check timer then runs Check, takes the picture
 * and, with pressOk, clicks OK. The click comes back as WM_COMMAND and goes to the item's notify
 * procedure or to DefaultNotify, which ends the dialog. The value given to EndDialog becomes
 * Modal's result.
 */
#include "simhost/dialogs_win32.h"

#include <windows.h>

#include <bit>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <stdexcept>
#include <string>

#include "simhost/host_codes.h"
#include "simhost/resources.h"
#include "simhost/window_picture_win32.h"

namespace simhost {

namespace {

constexpr UINT_PTR kCheckTimer = 1;
// Started only with pressOk; a dialog waiting for a person has no time limit.
constexpr UINT_PTR kGiveUpTimer = 2;
constexpr UINT kCheckDelayMs = 400;  // the window is shown and painted by then
constexpr UINT kGiveUpMs = 10000;    // a dialog OK cannot close must not hang the host

// The notification a real button press delivers.
struct Notifier {
    const char* what = "button pressed";
};
Notifier gButtonPressed;

std::wstring Widen(const std::string& text)
{
    std::wstring out;
    // Each byte becomes one character. Going through unsigned char keeps byte 0xE9 as 0x00E9; a
    // signed char would be sign-extended to 0xFFE9.
    for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string WindowText(HWND window)
{
    wchar_t text[1024];
    // Copies at most 1023 characters and the terminator, so a longer text is cut; an empty text or
    // a failure gives length 0 and an empty string.
    int length = GetWindowTextW(window, text, 1024);
    return Narrow(std::u16string(reinterpret_cast<char16_t*>(text), static_cast<std::size_t>(std::max(length, 0))));
}

std::string ClassOf(HWND window)
{
    wchar_t name[256];
    int length = GetClassNameW(window, name, 256);
    return Narrow(std::u16string(reinterpret_cast<char16_t*>(name), static_cast<std::size_t>(std::max(length, 0))));
}

std::string RectText(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Window class names ignore case, so "BUTTON" in a template has to match the "Button" that Windows
// reports.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<unsigned char>(a[i])) != std::towlower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

class RealDialogs;

struct RealItem {
    HWND window = nullptr;
    int16_t id = 0;
    NotifyProc notify = nullptr;
    struct RealDialog* dialog = nullptr;
};

// The state of one modal run. It lives on Modal's stack, and the window's DWLP_USER slot and open_
// point to it, so it must not move while the window exists.
struct RealDialog {
    RealDialogs* owner = nullptr;
    std::string name;
    int32_t id = 0;
    DialogInitProc init = nullptr;
    void* userData = nullptr;
    HWND window = nullptr;
    // A deque, because the address of each item is its ItemRef and must survive later push_backs.
    std::deque<RealItem> items;
    ShownDialog shown;
    bool closedByOk = false;
};

class RealDialogs : public DialogManager {
public:
    RealDialogs(PluginModule& module, std::optional<std::filesystem::path> screenshots, bool pressOk)
        : module_(module), screenshots_(std::move(screenshots)), pressOk_(pressOk)
    {
    }

    int32_t Modal(const TemplateSource& templates, const std::string& name, int32_t id, DialogInitProc init,
                  void* userData) override
    {
        std::optional<std::vector<uint8_t>> bytes = templates(id);
        if (!bytes) return kNoSuchResource;
        RealDialog dialog;
        dialog.owner = this;
        dialog.name = name;
        dialog.id = id;
        dialog.init = init;
        dialog.userData = userData;
        dialog.shown.name = name;
        dialog.shown.resourceId = id;
        dialog.shown.real = true;
        try {
            // Parsed only for the record and for Check; Windows builds the window from the
            // module's own resource with the same id.
            dialog.shown.layout = ParseDialogTemplate(*bytes);
        } catch (const std::runtime_error&) {
            return kBadTemplate;
        }
        // Listed before the window is created, because init runs inside DialogBoxParamW and its
        // calls to GetItem or GetUserData go through Resolve.
        open_.push_back(&dialog);
        INT_PTR result = DialogBoxParamW(static_cast<HINSTANCE>(module_.NativeHandle()), MAKEINTRESOURCEW(id), nullptr,
                                         Procedure, reinterpret_cast<LPARAM>(&dialog));
        open_.pop_back();
        // DialogBoxParamW returns -1 when it cannot create the dialog, and Procedure ends the
        // dialog with -1 after an exception. Either way nothing is recorded.
        if (result == -1) return kNoSuchResource;
        dialog.shown.closedByOk = dialog.closedByOk;
        // The result is 1 after OK, 2 (IDCANCEL) after a close or Escape, and -2 when the give-up
        // timer ended the dialog.
        dialog.shown.result = static_cast<int32_t>(result);
        Record(std::move(dialog.shown));
        return static_cast<int32_t>(result);
    }

    void* GetUserData(DialogRef ref) override
    {
        RealDialog* dialog = Resolve(ref);
        return dialog != nullptr ? dialog->userData : nullptr;
    }

    ItemRef GetItem(DialogRef ref, int32_t itemId) override
    {
        RealDialog* dialog = Resolve(ref);
        if (dialog == nullptr) return nullptr;
        for (RealItem& item : dialog->items) {
            if (item.id == itemId) return reinterpret_cast<ItemRef>(&item);
        }
        return nullptr;
    }

    HostError SetNotifyProc(ItemRef ref, NotifyProc proc) override
    {
        RealItem* item = Resolve(ref);
        if (item == nullptr) return kUnknownReference;
        item->notify = proc;
        return 0;
    }

    HostError DefaultNotify(ItemRef ref, NotifierRef notifier) override
    {
        RealItem* item = Resolve(ref);
        if (item == nullptr || notifier == nullptr) return kUnknownReference;
        if (item->id == 1) {
            item->dialog->closedByOk = true;
            // EndDialog only marks the dialog as ended; Windows destroys it after the dialog
            // procedure returns, so item and dialog are still valid here. Items with other ids
            // change nothing.
            EndDialog(item->dialog->window, 1);
        }
        return 0;
    }

    HostError SetText(ItemRef ref, const char* text) override
    {
        RealItem* item = Resolve(ref);
        if (item == nullptr || text == nullptr) return kUnknownReference;
        return SetWindowTextW(item->window, Widen(text).c_str()) ? 0 : kBadParameter;
    }

private:
    RealDialog* Resolve(DialogRef ref)
    {
        // Outer dialogs of a nested run stay in the list, so their references still resolve while
        // an inner one is open.
        for (RealDialog* dialog : open_) {
            if (reinterpret_cast<DialogRef>(dialog) == ref) return dialog;
        }
        return nullptr;
    }

    RealItem* Resolve(ItemRef ref)
    {
        for (RealDialog* dialog : open_) {
            for (RealItem& item : dialog->items) {
                if (reinterpret_cast<ItemRef>(&item) == ref) return &item;
            }
        }
        return nullptr;
    }

    // Every control against its template item: class, id, text and rectangle, the rectangle
    // turned into pixels by the dialog manager's own conversion.
    static void Check(RealDialog& dialog)
    {
        ShownDialog& shown = dialog.shown;
        auto mismatch = [&](const std::string& what) { shown.checks.push_back(what); };
        // Counts each check made, passed or failed, while checks keeps only the failures. The
        // caption and the final count give two and each item four, so a matching window with 3
        // items ends at 14.
        ++shown.checked;
        if (WindowText(dialog.window) != shown.layout.caption)
            mismatch("caption \"" + WindowText(dialog.window) + "\"");
        std::size_t index = 0;
        // Controls are paired with template items by position, not by id, so a changed order shows
        // up as mismatches.
        for (HWND child = GetWindow(dialog.window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT), ++index) {
            if (index >= shown.layout.items.size()) {
                mismatch("a control the template does not have");
                break;
            }
            const DialogItemTemplate& item = shown.layout.items[index];
            std::string where = "item " + std::to_string(index + 1) + " (id " + std::to_string(item.id) + "): ";
            auto id = static_cast<int16_t>(GetDlgCtrlID(child));
            ++shown.checked;
            if (id != item.id) mismatch(where + "id " + std::to_string(id));
            ++shown.checked;
            if (!SameName(ClassOf(child), item.className)) mismatch(where + "class " + ClassOf(child));
            // The dialog manager converts a control's origin and its size each on its own.
            RECT expected{item.x, item.y, item.cx, item.cy};
            MapDialogRect(dialog.window, &expected);
            // Until here right and bottom held a width and a height. With a horizontal base unit
            // of 6, x = 5 and cx = 5 are each 7.5 pixels, rounded to 8, so the right edge is 16;
            // converting the edge 10 directly would give 15.
            expected.right += expected.left;
            expected.bottom += expected.top;
            RECT actual;
            GetWindowRect(child, &actual);
            // GetWindowRect answers in screen coordinates, while the template counts from the
            // dialog's client area. The 2 stands for the rectangle's two corner points.
            MapWindowPoints(nullptr, dialog.window, reinterpret_cast<POINT*>(&actual), 2);
            ++shown.checked;
            // A picture control takes its bitmap's size; only its origin comes from the template.
            if (item.textOrdinal) {
                expected.right = expected.left + (actual.right - actual.left);
                expected.bottom = expected.top + (actual.bottom - actual.top);
            }
            if (!EqualRect(&expected, &actual))
                mismatch(where + "rectangle " + RectText(actual) + ", template " + RectText(expected));
            ++shown.checked;
            if (item.textOrdinal) {
                if (SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0) mismatch(where + "shows no picture");
            }
            // Taken before OK is pressed, so the text is the one init left. The notify flag is
            // filled in below from the live items, matched by id.
            shown.items.push_back({id, ClassOf(child), WindowText(child), false});
        }
        for (ShownItem& item : shown.items) {
            for (const RealItem& real : dialog.items) {
                if (real.id == item.id && real.notify != nullptr) item.hasNotifyProc = true;
            }
        }
        ++shown.checked;
        // Catches missing controls: 4 controls for 5 items leave index at 4. With a surplus
        // control the loop stops at index 5, equal to the item count, so it is reported only once.
        if (index != shown.layout.items.size()) mismatch("the window has " + std::to_string(index) + " controls");
    }

    void Screenshot(RealDialog& dialog)
    {
        if (!screenshots_) return;
        std::filesystem::create_directories(*screenshots_);
        std::string file = dialog.name;
        // A dialog named "Text Options" is saved as "Text-Options.png".
        for (char& c : file) c = c == ' ' ? '-' : c;
        std::filesystem::path picture = *screenshots_ / (file + ".png");
        if (SaveWindowPicture(dialog.window, picture)) dialog.shown.screenshot = picture.string();
    }

    // Windows calls this from inside the plug-in's Modal call: nothing may unwind out of it.
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        try {
            return Handle(window, message, wParam, lParam);
        } catch (...) {
            EndDialog(window, -1);
            return TRUE;
        }
    }

    static INT_PTR Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null until WM_INITDIALOG stores the pointer. Windows sends some messages earlier, such
        // as WM_SETFONT, hence the null checks in the cases below.
        auto* dialog = std::bit_cast<RealDialog*>(GetWindowLongPtrW(window, DWLP_USER));
        switch (message) {
            case WM_INITDIALOG: {
                dialog = std::bit_cast<RealDialog*>(lParam);
                // The pointer, the window and the items are all set before init, because init may
                // look up items, and setting a text can send messages back to this procedure.
                SetWindowLongPtrW(window, DWLP_USER, lParam);
                dialog->window = window;
                for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
                     child = GetWindow(child, GW_HWNDNEXT)) {
                    // Ids are cut to 16 signed bits here, in Check and in WM_COMMAND, so that they
                    // compare equal: 65535 becomes -1 in all three.
                    dialog->items.push_back({child, static_cast<int16_t>(GetDlgCtrlID(child)), nullptr, dialog});
                }
                if (dialog->init != nullptr)
                    dialog->shown.initResult = dialog->init(reinterpret_cast<DialogRef>(dialog));
                // Started after init returns, so the time init takes does not count. A dialog
                // closed before this timer fires is recorded with no items and no checks.
                SetTimer(window, kCheckTimer, kCheckDelayMs, nullptr);
                if (dialog->owner->pressOk_) SetTimer(window, kGiveUpTimer, kGiveUpMs, nullptr);
                return TRUE;
            }
            case WM_TIMER:
                if (dialog == nullptr) return FALSE;
                // A Windows timer repeats until killed. Killing it first keeps the check from
                // running again while a notify procedure holds a nested dialog open.
                KillTimer(window, wParam);
                if (wParam == kGiveUpTimer) {
                    dialog->shown.checks.push_back("pressing OK did not close the dialog");
                    EndDialog(window, -2);
                    return TRUE;
                }
                // The check and the picture need the window as shown, so both come before the
                // click that may end it.
                Check(*dialog);
                dialog->owner->Screenshot(*dialog);
                // For tests and demos the host presses OK: a real click on the real button.
                if (dialog->owner->pressOk_) SendMessageW(GetDlgItem(window, 1), BM_CLICK, 0, 0);
                return TRUE;
            case WM_CLOSE:
                // The person closed the window (its close box, Alt+F4): it goes, as Cancel.
                if (dialog == nullptr) return FALSE;
                EndDialog(window, IDCANCEL);
                return TRUE;
            case WM_COMMAND: {
                // Other notifications, such as an edit control's EN_CHANGE, are left to Windows.
                if (dialog == nullptr || HIWORD(wParam) != BN_CLICKED) return FALSE;
                // Escape sends Cancel with no control behind it: the window goes.
                if (lParam == 0 && LOWORD(wParam) == IDCANCEL) {
                    EndDialog(window, IDCANCEL);
                    return TRUE;
                }
                // The first item with the id takes the click, and its notify procedure replaces
                // the default handling: OK then closes the dialog only if that procedure calls
                // DefaultNotify.
                for (RealItem& item : dialog->items) {
                    if (item.id != static_cast<int16_t>(LOWORD(wParam))) continue;
                    auto* ref = reinterpret_cast<ItemRef>(&item);
                    auto* notifier = reinterpret_cast<NotifierRef>(&gButtonPressed);
                    if (item.notify != nullptr) {
                        item.notify(ref, notifier);
                    } else {
                        dialog->owner->DefaultNotify(ref, notifier);
                    }
                    return TRUE;
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    }

    PluginModule& module_;
    std::optional<std::filesystem::path> screenshots_;
    bool pressOk_;
    std::vector<RealDialog*> open_;
};

}  // namespace

bool RealDialogsAvailable()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not, so finding it tells the
    // two apart.
    bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    if (!wine) return true;
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

std::unique_ptr<DialogManager> MakeRealDialogs(PluginModule& module, std::optional<std::filesystem::path> screenshots,
                                               bool pressOk)
{
    return std::make_unique<RealDialogs>(module, std::move(screenshots), pressOk);
}

}  // namespace simhost
