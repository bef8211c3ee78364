// The angle command: sets the selected text objects to the chosen orientation.
#ifndef SLEWLINE_COMMANDS_ROTATE_TEXT_H
#define SLEWLINE_COMMANDS_ROTATE_TEXT_H

#include "slewline/messages.h"
#include "slewline/resources.h"

// The linear part of a text matrix for one angle item.
typedef struct AngleCoefficients {
    float a, b, c, d;
} AngleCoefficients;

// Row i - 1 belongs to angle item i (the contract's SLEWLINE_ANGLE_ITEMS).
extern const AngleCoefficients AngleTable[kAngleItemCount];

// The handlers of "AI Menu" messages; the record the host passes with them is a MenuMessage.
HostError OnMenuGo(HostMessage* message);
HostError OnMenuUpdate(HostMessage* message);

// Gives every selected text object whose text path has no child the orientation of row (1 to kAngleItemCount),
// keeping its translation, and leaves only those objects selected.
HostError RotateSelectedText(int16_t row);

#endif
