// The angle command: sets the selected text objects to the chosen orientation.
#ifndef SLEWLINE_COMMANDS_ROTATE_TEXT_H
#define SLEWLINE_COMMANDS_ROTATE_TEXT_H

#include "host/messages.h"

// The linear part of a text matrix for one angle item.
typedef struct AngleCoefficients {
    float a, b, c, d;
} AngleCoefficients;

// Row i - 1 belongs to angle item i: 90, 60, 45, 30, 0, -30, -45, -60, -90 degrees.
extern const AngleCoefficients AngleTable[9];

// The handlers of "AI Menu" messages; the record the host passes with them is a MenuMessage.
HostError OnMenuGo(HostMessage* message);
HostError OnMenuUpdate(HostMessage* message);

// Gives every selected text object whose text path has no child the orientation of row (1 to 9),
// keeping its translation, and leaves only those objects selected.
HostError RotateSelectedText(int16_t row);

#endif
