// Error lookup and code formatting: the input is the error list, the number conversions' answers
// and the failing code. The Error dialog's texts must end within their buffers.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "errors/error_dialog.h"
#include "errors/report_error.h"
#include "state/suite_table.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Answers {
    std::vector<std::string> list;
    uint8_t stringMode = 0;
    std::string numberText;
    float real = 0;
    HostError realResult = 0;
    const ErrorText* shown = nullptr;
    int modalRuns = 0;
};
Answers* gAnswers;

HostError HOSTCALL GetIndexString(PluginRef /*self*/, int32_t listId, int32_t index, char* buffer, int32_t maxLength)
{
    CHECK(listId == kErrorMessageList);
    CHECK(index >= 0 && index <= kLastErrorKeyIndex + 1);
    CHECK(maxLength > 0 && maxLength <= 256);
    if (static_cast<std::size_t>(index) >= gAnswers->list.size()) {
        // An endless list of keys no code matches now and then, to reach the end of the index range.
        if ((gAnswers->stringMode & 0xF0) == 0xF0) {
            std::memcpy(buffer, index % 2 ? "zzzz" : "m", index % 2 ? 5 : 2);
            return 0;
        }
        if (gAnswers->stringMode & 4) return -1;
        buffer[0] = '\0';
        return 0;
    }
    const std::string& text = gAnswers->list[static_cast<std::size_t>(index)];
    auto limit = static_cast<std::size_t>(maxLength);
    if (gAnswers->stringMode & 1) {
        std::memcpy(buffer, text.data(), std::min(text.size(), limit));  // no terminator
    } else {
        std::size_t length = std::min(text.size(), limit - 1);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
    return 0;
}

HostError HOSTCALL RealToString(float /*value*/, int16_t /*precision*/, unsigned char* counted)
{
    counted[0] = static_cast<unsigned char>(gAnswers->numberText.size());
    std::copy_n(gAnswers->numberText.data(), gAnswers->numberText.size(), counted + 1);
    return 0;
}

HostError HOSTCALL StringToReal(const unsigned char* counted, float* value)
{
    // Only a key that reads as a number comes here, and its counted text is the key's own text:
    // every byte the length claims is read (so the sanitizer sees a text shorter than its length
    // byte), and none of them is the key's terminator.
    std::size_t length = counted[0];
    CHECK(length >= 1 && (counted[1] == '-' || (counted[1] >= '0' && counted[1] <= '9')));
    CHECK(std::memchr(counted + 1, 0, length) == nullptr);
    if (gAnswers->realResult == 0) *value = gAnswers->real;
    return gAnswers->realResult;
}

int gDialog;
int gItems[4];

int32_t HOSTCALL Modal(PluginRef /*self*/, const char* /*name*/, int32_t id, int32_t /*style*/, DialogInitProc init,
                       void* userData)
{
    CHECK(id == kErrorDialogId);
    ++gAnswers->modalRuns;
    gAnswers->shown = static_cast<const ErrorText*>(userData);
    return init(reinterpret_cast<DialogRef>(&gDialog));
}

void* HOSTCALL GetUserData(DialogRef /*unused*/) { return const_cast<ErrorText*>(gAnswers->shown); }
ItemRef HOSTCALL GetItem(DialogRef /*unused*/, int32_t id) { return reinterpret_cast<ItemRef>(&gItems[id & 3]); }
HostError HOSTCALL SetNotifyProc(ItemRef /*unused*/, NotifyProc /*unused*/) { return 0; }

HostError HOSTCALL SetText(ItemRef item, const char* text)
{
    // Each text ends within its own part of the record.
    std::size_t room = item == reinterpret_cast<ItemRef>(&gItems[2]) ? kIndexStringBufferSize : kErrorCodeSize;
    CHECK(std::memchr(text, 0, room) != nullptr);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    Answers answers;
    gAnswers = &answers;
    HostError code = static_cast<HostError>(input.Word());
    answers.stringMode = input.Byte();
    answers.numberText = input.Text(255);
    answers.real = input.Real();
    answers.realResult = static_cast<HostError>(input.Byte() & 1);
    std::size_t entries = input.Byte();
    for (std::size_t i = 0; i < entries; ++i) answers.list.push_back(input.Text(300));

    ADMBasicSuite basic{};
    basic.GetIndexString = GetIndexString;
    UserSuite user{};
    user.RealToString = RealToString;
    user.StringToReal = StringToReal;
    ADMDialogSuite dialogs{};
    dialogs.Modal = Modal;
    dialogs.GetUserData = GetUserData;
    dialogs.GetItem = GetItem;
    ADMItemSuite items{};
    items.SetNotifyProc = SetNotifyProc;
    items.SetText = SetText;
    gSuiteRefs[kADMBasicRow] = &basic;
    gSuiteRefs[kUserRow] = &user;
    gSuiteRefs[kADMDialogRow] = &dialogs;
    gSuiteRefs[kADMItemRow] = &items;

    HostMessage message{};
    ReportError(&message, code);
    CHECK(answers.modalRuns <= 1);
    if (code == 0 || code == kStopFailure) CHECK(answers.modalRuns == 0);

    ErrorText text;
    std::memset(&text, 0x55, sizeof text);
    FormatErrorCode(code, &text);
    CHECK(std::memchr(text.code, 0, sizeof text.code) != nullptr);
    for (int row = 0; row < kSuiteRowCount; ++row) gSuiteRefs[row] = nullptr;
    return 0;
}
