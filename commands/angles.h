// The angle items, the one list of them: in menu order, each with its index in the angle label list
// (kAngleLabelList), its label, and the linear part a, b, c, d of the text matrix it gives. The
// coefficients are fixed decimal constants, not computed from the angle: 0.7071 and 0.866 are the
// shipped values. resources/Slewline.rc writes the labels into the list from here, the plug-in sizes
// its tables from here, and the tests read it; a new angle is one row. Only #define lines: the
// resource compiler reads this file too.
#ifndef SLEWLINE_COMMANDS_ANGLES_H
#define SLEWLINE_COMMANDS_ANGLES_H

#define SLEWLINE_ANGLES(ANGLE)                                    \
    ANGLE(1, "Slewline 90", 0.0f, -1.0f, 1.0f, 0.0f)              \
    ANGLE(2, "Slewline 60", 0.5f, -0.866f, 0.866f, 0.5f)          \
    ANGLE(3, "Slewline 45", 0.7071f, -0.7071f, 0.7071f, 0.7071f)  \
    ANGLE(4, "Slewline 30", 0.866f, -0.5f, 0.5f, 0.866f)          \
    ANGLE(5, "Slewline 0", 1.0f, 0.0f, 0.0f, 1.0f)                \
    ANGLE(6, "Slewline -30", 0.866f, 0.5f, -0.5f, 0.866f)         \
    ANGLE(7, "Slewline -45", 0.7071f, 0.7071f, -0.7071f, 0.7071f) \
    ANGLE(8, "Slewline -60", 0.5f, 0.866f, -0.866f, 0.5f)         \
    ANGLE(9, "Slewline -90", 0.0f, 1.0f, -1.0f, 0.0f)

// The number of angle items: one per row.
#define SLEWLINE_ANGLE_ONE(index, label, a, b, c, d) +1
#define kAngleCount (0 SLEWLINE_ANGLES(SLEWLINE_ANGLE_ONE))

#endif
