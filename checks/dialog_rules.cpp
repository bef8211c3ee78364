#include "checks/dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "simhost/suites.h"
#include "slewline/resources.h"

namespace checks {

namespace {

// The text a buffer holds after GetIndexString with this maxLength, as the module reads it: it
// clears the buffer first and ends the text at the buffer's last byte itself.
std::string ReadAs(const simhost::Host& host, int32_t list, int32_t index, int32_t maxLength)
{
    std::string text = host.IndexString(list, index).value_or("");
    text = text.substr(0, text.find('\0'));
    const auto limit = static_cast<std::size_t>(maxLength);
    switch (host.behaviour().strings) {
        case simhost::StringAnswer::Careful:
            return text.substr(0, limit - 1);
        case simhost::StringAnswer::Unterminated:
            return text.substr(0, std::min(limit, std::size_t{kIndexStringBufferSize - 1}));
        case simhost::StringAnswer::SuccessUnwritten:
            break;
    }
    return {};
}

// The number the host's conversion gives for text: a failure (or no number at all) reads as 0.
float HostNumber(const simhost::Host& host, const std::string& text, bool failed)
{
    if (failed || host.behaviour().numberFailureWrites) return 0.0f;
    return simhost::NumberOfText(text).value_or(0.0f);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class DialogChecker {
public:
    DialogChecker(const simhost::Host& host, const SentMessage& sent, const DialogsOfMessage& dialogs,
                  std::vector<Finding>& out)
        : host_(host), sent_(sent), dialogs_(dialogs), out_(out)
    {
    }

    void Run()
    {
        Modals();
        OkItems();
        if (dialogs_.errorDialogWanted) ErrorDialog();
    }

private:
    void Add(const char* rule, std::string text, std::string call = {})
    {
        out_.push_back({rule, sent_.name, std::move(call), {}, sent_.name + " " + std::move(text)});
    }

    // Modal runs the About box in About and the Error dialog for a failure, by the contract's names,
    // with style 0.
    void Modals()
    {
        const std::string about = "About Dialog " + std::to_string(kAboutDialogId);
        const std::string error = "Error Dialog " + std::to_string(kErrorDialogId);
        for (const simhost::Call& call : dialogs_.calls) {
            if (call.operation != "Modal") continue;
            if (call.detail == error || (call.detail == about && sent_.kind == MessageKind::About)) continue;
            Add("dialog-modal",
                "called Modal (" + call.detail + "): the About box runs as \"About Dialog\" " +
                    std::to_string(kAboutDialogId) + " in About, the Error dialog as \"Error Dialog\" " +
                    std::to_string(kErrorDialogId) + ", both with style 0",
                "Modal " + call.detail);
        }
    }

    // Every dialog's init sets a notify procedure on the OK item, and a press of OK reaches the
    // host's own handling through it, which closes the dialog.
    void OkItems()
    {
        // A host that failed to set the procedure, or to handle the press, or that gave no OK item,
        // is not the module's fault; a procedure set on an item it did not give out is.
        const std::optional<std::vector<int32_t>>& answered = host_.behaviour().itemsAnswered;
        if (answered && std::find(answered->begin(), answered->end(), kOkItem) == answered->end()) return;
        for (const simhost::Call& call : dialogs_.calls) {
            if ((call.operation == "SetNotifyProc" || call.operation == "DefaultNotify") && call.result != 0 &&
                (call.injected || call.operation == "DefaultNotify"))
                return;
        }
        for (const simhost::ShownDialog& shown : dialogs_.shown) {
            bool notified = false;
            for (const simhost::ShownItem& item : shown.items)
                notified = notified || (item.id == kOkItem && item.hasNotifyProc);
            if (!notified) {
                Add("dialog-ok", "ran \"" + shown.name + "\" without setting a notify procedure on its OK item (" +
                                     std::to_string(kOkItem) + ") in init");
            } else if (!shown.closedByOk) {
                Add("dialog-ok", "ran \"" + shown.name +
                                     "\", but pressing OK did not close it: the OK item's notify procedure passes "
                                     "the press on to DefaultNotify");
            }
        }
    }

    // Whether the key names the code as the module reads it, or nullopt where the contract does not
    // say. A number matches its value truncated toward zero when that is a code shown as a number,
    // and its low 16 bits read as signed; a value beyond 32 bits matches nothing. Any other key is
    // its first four characters, the missing ones zero bytes.
    std::optional<bool> KeyMatches(const std::string& key, std::size_t readAt, HostError code) const
    {
        // The key's conversion: a StringToReal after its read, before the next read.
        const simhost::Call* conversion = nullptr;
        for (std::size_t c = readAt + 1; c < dialogs_.calls.size() && conversion == nullptr; ++c) {
            const simhost::Call& call = dialogs_.calls[c];
            if (call.operation == "GetIndexString") break;
            if (call.operation == "StringToReal") conversion = &call;
        }
        const bool number = key[0] == '-' || (key[0] >= '0' && key[0] <= '9');
        if (number != (conversion != nullptr) && dialogs_.numbersHeld) {
            out_.push_back({"error-lookup",
                            sent_.name,
                            number ? std::string() : "StringToReal " + conversion->detail,
                            {},
                            sent_.name +
                                (number ? " read the key " + Quoted(key) + " without converting it"
                                        : " converted the key " + Quoted(key)) +
                                ": a key that begins with \"-\" or a digit is a number, read by StringToReal, and "
                                "any other a four-character code"});
            return std::nullopt;
        }
        if (number) {
            // Without the conversion (its suite not held) the contract does not say what the key is.
            if (conversion == nullptr) return std::nullopt;
            // The conversion reads the key as a counted string: its text, and nothing else.
            if (conversion->detail != key) {
                out_.push_back({"error-lookup",
                                sent_.name,
                                "StringToReal " + conversion->detail,
                                {},
                                sent_.name + " passed StringToReal " + Quoted(conversion->detail) + " for the key " +
                                    Quoted(key) + " it read: the key goes to it as a counted string of its text"});
                return std::nullopt;
            }
            const float value = HostNumber(host_, key, conversion->result != 0);
            if (std::isnan(value) || value < -2147483648.0f || value >= 2147483648.0f) return false;
            const auto whole = static_cast<int32_t>(value);
            if (whole == code && whole >= -65536 && whole <= 65535) return true;
            return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole))) == code;
        }
        uint32_t read = 0;
        for (std::size_t i = 0; i < 4 && i < key.size(); ++i)
            read |= uint32_t{static_cast<unsigned char>(key[i])} << (8 * i);
        return static_cast<HostError>(read) == code;
    }

    // The error message list's reads: the keys in order until one matches, a read fails, a key
    // reads as "" or the last key index is passed; then the message after the matching key, or of
    // the last pair read. Returns the message's text as the module reads it, or nullopt when the
    // reads went otherwise (a finding) or the contract does not say which message it is.
    std::optional<std::string> LookUp()
    {
        std::vector<std::pair<std::size_t, std::array<int32_t, 3>>> reads;
        for (std::size_t c = 0; c < dialogs_.calls.size(); ++c) {
            const simhost::Call& call = dialogs_.calls[c];
            if (call.operation != "GetIndexString") continue;
            if (std::optional<std::array<int32_t, 3>> arguments = IndexStringArguments(call.detail);
                arguments && (*arguments)[0] == kErrorMessageList)
                reads.emplace_back(c, *arguments);
        }
        std::size_t next = 0;
        auto expect = [&](int32_t index, int32_t maxLength, const char* what) -> const simhost::Call* {
            const std::string wanted = what + std::to_string(index) + " with maxLength " + std::to_string(maxLength);
            if (next == reads.size()) {
                Add("error-lookup", "returned " + CodeText(sent_.result) + " without reading " + wanted + " of list " +
                                        std::to_string(kErrorMessageList));
                return nullptr;
            }
            const auto& [at, arguments] = reads[next++];
            if (arguments[1] != index || arguments[2] != maxLength) {
                Add("error-lookup",
                    "read string " + std::to_string(arguments[1]) + " of list " + std::to_string(kErrorMessageList) +
                        " with maxLength " + std::to_string(arguments[2]) + " for " + CodeText(sent_.result) +
                        ", where the lookup reads " + wanted,
                    "GetIndexString " + dialogs_.calls[at].detail);
                return nullptr;
            }
            return &dialogs_.calls[at];
        };
        int32_t index = 1;
        bool matched = false;
        for (; index <= kLastErrorKeyIndex; index += 2) {
            const simhost::Call* read = expect(index, kCountedStringMax, "key ");
            if (read == nullptr) return std::nullopt;
            if (read->result != 0) break;
            const std::string key = ReadAs(host_, kErrorMessageList, index, kCountedStringMax);
            if (key.empty()) break;
            const std::optional<bool> matches =
                KeyMatches(key, static_cast<std::size_t>(read - dialogs_.calls.data()), sent_.result);
            if (!matches) return std::nullopt;
            if (*matches) {
                matched = true;
                break;
            }
        }
        const int32_t message = matched ? index + 1 : index - 1;
        if (expect(message, kErrorMessageMaxLength, "message ") == nullptr) return std::nullopt;
        return ReadAs(host_, kErrorMessageList, message, kErrorMessageMaxLength);
    }

    // The code's text: RealToString's counted text, at most 15 characters, for a code whose upper
    // 16 bits are all zero or all one; otherwise its four bytes from the least significant up, up to
    // a zero byte. Nullopt when the contract does not say.
    std::optional<std::string> CodeShown() const
    {
        const HostError code = sent_.result;
        const uint32_t upper = static_cast<uint32_t>(code) >> 16;
        if (upper != 0 && upper != 0xFFFF) {
            std::string text;
            for (int i = 0; i < 4; ++i) {
                const auto byte = static_cast<char>(static_cast<uint32_t>(code) >> (8 * i));
                if (byte == '\0') break;
                text += byte;
            }
            return text;
        }
        // Without the conversion's suite held the contract does not say what the text is; holding
        // it, the module converts the code.
        const simhost::Call* conversion = nullptr;
        for (const simhost::Call& call : dialogs_.calls) {
            if (call.operation == "RealToString") {
                conversion = &call;
                break;
            }
        }
        if (conversion == nullptr && !dialogs_.numbersHeld) return std::nullopt;
        // A failed conversion writes nothing into the buffer the module cleared; one the module did
        // not make, or made of another value than the code, is the text the host writes for the code.
        std::string written = conversion != nullptr && conversion->result != 0
                                  ? ""
                                  : host_.behaviour().numberText.value_or(std::to_string(code));
        written = written.substr(0, std::min<std::size_t>(written.size(), kCountedStringMax));
        written = written.substr(0, 15);
        return written.substr(0, written.find('\0'));
    }

    void ErrorDialog()
    {
        const std::optional<std::string> message = LookUp();
        const simhost::ShownDialog* shown = nullptr;
        for (const simhost::ShownDialog& dialog : dialogs_.shown) {
            if (dialog.resourceId == kErrorDialogId) shown = &dialog;
        }
        if (shown == nullptr) return;  // error-dialog says so
        auto textOf = [shown](int16_t id) -> std::string {
            for (const simhost::ShownItem& item : shown->items) {
                if (item.id == id) return item.text;
            }
            return {};
        };
        // A SetText that failed leaves the item as it was: what the module passed is what it showed.
        auto passed = [this](const std::string& text) {
            return std::any_of(dialogs_.calls.begin(), dialogs_.calls.end(), [&text](const simhost::Call& call) {
                return call.operation == "SetText" && call.result != 0 && call.detail == text;
            });
        };
        if (message && textOf(kMessageItem) != *message && !passed(*message))
            Add("error-texts", "showed the message " + Quoted(textOf(kMessageItem)) + " in the Error dialog for " +
                                   CodeText(sent_.result) + ", but the message it read is " + Quoted(*message));
        const std::optional<std::string> code = CodeShown();
        if (code && textOf(kCodeItem) != *code && !passed(*code))
            Add("error-texts", "showed the code's text " + Quoted(textOf(kCodeItem)) + " in the Error dialog for " +
                                   CodeText(sent_.result) + ", where the contract's text is " + Quoted(*code));
        // The message's text is set first, then the code's.
        const auto setAt = [this](const std::string& text) {
            return std::find_if(dialogs_.calls.begin(), dialogs_.calls.end(), [&text](const simhost::Call& call) {
                return call.operation == "SetText" && call.result == 0 && call.detail == text;
            });
        };
        const std::string shownMessage = textOf(kMessageItem);
        const std::string shownCode = textOf(kCodeItem);
        const auto messageSet = setAt(shownMessage);
        if (shownMessage != shownCode && messageSet != dialogs_.calls.end() && setAt(shownCode) < messageSet)
            Add("error-texts", "set the code's text " + Quoted(shownCode) + " in the Error dialog for " +
                                   CodeText(sent_.result) + " before its message " + Quoted(shownMessage) +
                                   ": the dialog's init sets the message item, then the code item");
    }

    const simhost::Host& host_;
    const SentMessage& sent_;
    const DialogsOfMessage& dialogs_;
    std::vector<Finding>& out_;
};

}  // namespace

void CheckDialogs(const simhost::Host& host, const SentMessage& sent, const DialogsOfMessage& dialogs,
                  std::vector<Finding>& out)
{
    DialogChecker(host, sent, dialogs, out).Run();
}

}  // namespace checks
