/* Asks Windows' own signature check about a file: WinVerifyTrust with the generic Authenticode
 * policy, no user interface and no revocation check (the tests' certificates name no revocation
 * service). Prints the answer as an HRESULT in hex, then its name where it is one the tests meet.
 * Usage: verify_trust FILE; exits 0 when it could ask, 2 otherwise. */
/* windows.h first: the others use its types. */
#include <windows.h>

#include <softpub.h>
#include <stdio.h>
#include <wintrust.h>

static const char* AnswerName(LONG answer)
{
    switch ((unsigned long)answer) {
        case 0x00000000UL:
            return "valid";
        case 0x800B0100UL:
            return "TRUST_E_NOSIGNATURE";
        case 0x80096010UL:
            return "TRUST_E_BAD_DIGEST";
        case 0x800B0109UL:
            return "CERT_E_UNTRUSTEDROOT";
        case 0x800B010AUL:
            return "CERT_E_CHAINING";
        case 0x800B0101UL:
            return "CERT_E_EXPIRED";
        case 0x80096019UL:
            return "TRUST_E_BASIC_CONSTRAINTS";
        case 0x800B0110UL:
            return "CERT_E_WRONG_USAGE";
        default:
            return "other";
    }
}

int main(int argc, char** argv)
{
    WCHAR path[MAX_PATH];
    WINTRUST_FILE_INFO file;
    WINTRUST_DATA data;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG answer;

    if (argc != 2 || MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH) == 0) {
        fprintf(stderr, "usage: verify_trust FILE\n");
        return 2;
    }
    ZeroMemory(&file, sizeof file);
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    answer = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &policy, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    (void)WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &policy, &data);
    printf("0x%08lX %s\n", (unsigned long)answer, AnswerName(answer));
    return 0;
}
