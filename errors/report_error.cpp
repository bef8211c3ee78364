#include "errors/report_error.h"

#include <string.h>

#include "errors/error_dialog.h"
#include "state/suite_table.h"
#include "strings/counted_string.h"
#include "strings/four_char_code.h"

// Truncates toward zero; values that no 32-bit integer holds (infinities and NaN among them) give 0,
// which matches no code the plug-in shows.
static HostError RealToKeyCode(float value)
{
    if (value != value) return 0;  // NaN, the one value unequal to itself
    if (value < -2147483648.0f || value >= 2147483648.0f) return 0;
    return (HostError)(int32_t)value;
}

// A number key matches the code it names when that code is shown as a number, and, as number keys
// always have, the code its low 16 bits give read as a signed value ("65428" is -108 too).
static bool NumberKeyMatches(HostError whole, HostError code)
{
    if (whole == code && whole >= -65536 && whole <= 65535) return true;
    return (HostError)(int16_t)(uint16_t)(uint32_t)whole == code;
}

bool ErrorKeyMatches(char* key, HostError code)
{
    bool isNumber = key[0] == '-' || (key[0] >= '0' && key[0] <= '9');
    unsigned char* counted = ToCountedString(key);
    if (counted == NULL) return false;
    if (!isNumber) return (HostError)ReadFourCharKey(counted) == code;
    // Without the number service the key reads as a conversion that failed: 0.
    const UserSuite* user = UserSuiteRef();
    float value = 0.0f;
    if (user == NULL || user->StringToReal(counted, &value) != 0) value = 0.0f;
    return NumberKeyMatches(RealToKeyCode(value), code);
}

void FormatErrorCode(HostError code, ErrorText* text)
{
    uint32_t upper = (uint32_t)code >> 16;
    if (upper == 0 || upper == 0xFFFF) {
        // The host writes into a buffer a counted string always fits; the code text takes at most
        // its first 15 characters. Without the number service, or when the host writes nothing,
        // the counted text stays empty and so does the code text.
        const UserSuite* user = UserSuiteRef();
        unsigned char number[kCountedStringBufferSize];
        memset(number, 0, sizeof number);
        if (user != NULL) user->RealToString((float)code, 0, number);
        size_t length = number[0];
        if (length > kErrorCodeSize - 1) length = kErrorCodeSize - 1;
        memcpy(text->code, number + 1, length);
        text->code[length] = '\0';
        return;
    }
    WriteFourCharCode((FourCharCode)code, (unsigned char*)text->code);
    ToTerminatedString((unsigned char*)text->code);
}

// Finds the index of the message for code: the one after its key, or when no key matches, the
// message of the last pair (index 0 when the list has none).
static int32_t FindMessageIndex(const ADMBasicSuite* adm, PluginRef self, HostError code)
{
    int32_t index = 1;
    for (; index <= kLastErrorKeyIndex; index += 2) {
        // Cleared whole: a host that writes no terminator leaves a defined key behind.
        char key[kIndexStringBufferSize];
        memset(key, 0, sizeof key);
        HostError result = adm->GetIndexString(self, kErrorMessageList, index, key, kCountedStringMax);
        key[kIndexStringBufferSize - 1] = '\0';
        if (result != 0 || key[0] == '\0') break;
        if (ErrorKeyMatches(key, code)) return index + 1;
    }
    return index - 1;
}

void ReportError(HostMessage* message, HostError code)
{
    if (code == 0 || code == kSilentFailure || code == kStopFailure) return;
    const ADMBasicSuite* adm = ADMBasicSuiteRef();
    if (adm == NULL || ADMDialogSuiteRef() == NULL || ADMItemSuiteRef() == NULL) return;

    int32_t index = FindMessageIndex(adm, message->self, code);
    ErrorText text;
    memset(&text, 0, sizeof text);
    HostError result =
        adm->GetIndexString(message->self, kErrorMessageList, index, text.message, kErrorMessageMaxLength);
    if (result != 0) return;
    text.message[kIndexStringBufferSize - 1] = '\0';

    FormatErrorCode(code, &text);
    (void)ShowErrorDialog(message, &text);
}
