#include "commands/rotate_text.h"

#include "state/globals.h"
#include "state/suite_table.h"

#define ANGLE_ROW(label, a, b, c, d) {a, b, c, d},
const AngleCoefficients AngleTable[kAngleItemCount] = {SLEWLINE_ANGLE_ITEMS(ANGLE_ROW)};
#undef ANGLE_ROW

HostError OnMenuGo(HostMessage* message)
{
    // The menu record begins with the common one: this is the record the host passed.
    const MenuMessage* menu = (const MenuMessage*)message;
    const BasicSuite* basic = message->basic;
    HostError result = AcquireSuites(basic);
    if (result == 0 && gPluginGlobals != NULL && menu->menuItem != NULL) {
        for (int16_t i = 1; i <= (int16_t)kAngleItemCount; ++i) {
            if (menu->menuItem == gPluginGlobals->angleItems[i - 1]) {
                result = RotateSelectedText(i);
                break;
            }
        }
    }
    (void)ReleaseSuites(basic);
    return result;
}

HostError OnMenuUpdate(HostMessage* message)
{
    const BasicSuite* basic = message->basic;
    HostError result = AcquireSuites(basic);
    (void)ReleaseSuites(basic);
    return result;
}

// Sets one selected object's orientation when it is a text object whose path has no child.
static HostError RotateArt(Art art, const AngleCoefficients* angle)
{
    const ArtSuite* arts = ArtSuiteRef();
    const TextPathSuite* paths = TextPathSuiteRef();

    HostError result = arts->SetArtUserAttr(art, kArtSelectedAttr, 0);
    if (result != 0) return result;
    int16_t type = 0;
    result = arts->GetArtType(art, &type);
    if (result != 0 || type != kTextArtType) return result;

    Art path = NULL;
    result = paths->GetTextPath(art, &path);
    if (result != 0 || path == NULL) return result;
    Art child = NULL;
    result = arts->GetArtFirstChild(path, &child);
    if (result != 0 || child != NULL) return result;

    TextMatrix matrix = {0, 0, 0, 0, 0, 0};
    result = paths->GetTextMatrix(path, &matrix);
    if (result != 0) return result;
    matrix.a = angle->a;
    matrix.b = angle->b;
    matrix.c = angle->c;
    matrix.d = angle->d;
    result = paths->SetTextMatrix(path, &matrix);
    if (result != 0) return result;
    return arts->SetArtUserAttr(art, kArtSelectedAttr, 1);
}

HostError RotateSelectedText(int16_t row)
{
    Art** selection = NULL;
    int32_t count = 0;
    HostError result = MatchingArtSuiteRef()->GetSelectedArt(&selection, &count);
    if (result == 0 && selection != NULL) {
        const AngleCoefficients* angle = &AngleTable[row - 1];
        // The array is reached through the handle each time: the host may move it between calls.
        // A null array behind the handle is an empty selection, as is a count below 1.
        for (int32_t k = 0; k < count && *selection != NULL; ++k) {
            result = RotateArt((*selection)[k], angle);
            if (result != 0) break;
        }
    }
    if (selection != NULL) MdMemorySuiteRef()->DisposeHandle(selection);
    return result;
}
