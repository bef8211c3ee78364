// The angle items, the one list of them: in menu order (the n-th row is index n of the angle label
// list, kAngleLabelList), each with its label and the linear part a, b, c, d of the text matrix it
// gives. The coefficients are fixed decimal constants, not computed from the angle: 0.7071 and 0.866
// are the shipped values. resources/Slewline.rc writes the labels into the list from here, the
// plug-in sizes its tables from here, and the tests read it: a new angle is one row, in its place.
// Only #define lines: the resource compiler reads this file too.
#ifndef SLEWLINE_STATE_ANGLES_H
#define SLEWLINE_STATE_ANGLES_H

#define SLEWLINE_ANGLES(ANGLE)                                 \
    ANGLE("Slewline 90", 0.0f, -1.0f, 1.0f, 0.0f)              \
    ANGLE("Slewline 60", 0.5f, -0.866f, 0.866f, 0.5f)          \
    ANGLE("Slewline 45", 0.7071f, -0.7071f, 0.7071f, 0.7071f)  \
    ANGLE("Slewline 30", 0.866f, -0.5f, 0.5f, 0.866f)          \
    ANGLE("Slewline 0", 1.0f, 0.0f, 0.0f, 1.0f)                \
    ANGLE("Slewline -30", 0.866f, 0.5f, -0.5f, 0.866f)         \
    ANGLE("Slewline -45", 0.7071f, 0.7071f, -0.7071f, 0.7071f) \
    ANGLE("Slewline -60", 0.5f, 0.866f, -0.866f, 0.5f)         \
    ANGLE("Slewline -90", 0.0f, 1.0f, -1.0f, 0.0f)

// The number of angle items: one per row.
#define SLEWLINE_ANGLE_ONE(label, a, b, c, d) +1  // NOLINT(bugprone-macro-parentheses): a term of the sum below
#define kAngleCount (0 SLEWLINE_ANGLES(SLEWLINE_ANGLE_ONE))

#endif
