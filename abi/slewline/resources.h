// The contract between a host and the Slewline plug-in, part 3: what the plug-in's module carries
// and what the plug-in asks the host to read from it. A host finds the module's resources by these
// ids; the plug-in reads them only through ADMBasicSuite.GetIndexString and ADMDialogSuite.Modal.
// Where they are: on Windows, in the module itself (Slewline.aip). A module built for another
// system (Slewline.so) carries none; its resources, the property list included, are in the file
// of the same name with the extension .res beside it (Slewline.res): a 32-bit Windows resource
// file as a resource compiler writes it (its first entry the empty one), holding the same
// resources under the same types, ids and language. A host reads its strings and dialog templates
// from there.
// Also read by the resource compiler (RC_INVOKED), so only #define lines outside the guard.
#ifndef SLEWLINE_ABI_RESOURCES_H
#define SLEWLINE_ABI_RESOURCES_H

// The plug-in property list: resource type "PIPL", id kPiplResourceId, language English (United
// States), 78 bytes, every number little-endian, four-character codes among them (messages.h:
// FourCharCode), so 'ADBE' is the bytes "EBDA".
//   offset  0, 2 bytes: 1, the list's version
//   offset  2, 4 bytes: 0, reserved
//   offset  6, 4 bytes: 3, the number of properties
//   then each property: vendor (4), key (4), id (4, 0), data length (4), data padded to 4 bytes
//   offset 10, 20 bytes: 'ADBE', 'kind', 0, 4, 'SPEA'
//   offset 30, 20 bytes: 'ADBE', 'ivrs', 0, 4, kPluginInterfaceVersion as a 32-bit number
//   offset 50, 28 bytes: 'ADBE', 'wx86', 0, 12, kPluginEntryName, its terminator and one zero byte
#define kPiplResourceId 16000
#define kPluginInterfaceVersion 2
#define kPluginEntryName "PluginMain"

// String lists. String index i of list L is the module's string L + i (a STRINGTABLE entry on
// Windows); index 0 is the string L itself.
//
// The angle labels: "Startup" reads indexes 1 to kAngleItemCount, one per angle item in menu order,
// with maxLength kCountedStringMax (messages.h); each label names its item and is its menu text,
// whatever it reads (an empty label is still an item). A failed read is Startup's result: the items
// added before it stay, no further item is added. The list's own string (index 0) is a header the
// plug-in does not read.
#define kAngleLabelList 17000
// What item i (1 to kAngleItemCount, the i-th added) does in "AI Go": it sets the linear part of each
// selected text path's matrix (suites.h: SetTextMatrix) to row i of the list below, a b c d, keeping
// tx and ty. The rows list the angle items in menu order, each with the label the module ships at
// index i and the 32-bit reals of its row: cos t, -sin t, sin t, cos t for the label's angle t, in
// degrees, written as fixed decimal constants (0.7071 and 0.866), not computed. Read as messages.h's
// TextMatrix says, a row turns the text's baseline (1, 0) to (cos t, -sin t): a positive angle turns
// text clockwise on a page whose y axis points up ("Slewline 90" reads downward), counterclockwise
// when y points down.
// The row belongs to the item's place, not to its text: a host that reads other labels gets the
// same rows in the same order. A host takes the list with a macro of its own for ANGLE.
// clang-format off
#define SLEWLINE_ANGLE_ITEMS(ANGLE)                                 \
    /*    label            a         b         c         d      */ \
    ANGLE("Slewline 90",   0.0f,    -1.0f,     1.0f,     0.0f)      \
    ANGLE("Slewline 60",   0.5f,    -0.866f,   0.866f,   0.5f)      \
    ANGLE("Slewline 45",   0.7071f, -0.7071f,  0.7071f,  0.7071f)   \
    ANGLE("Slewline 30",   0.866f,  -0.5f,     0.5f,     0.866f)    \
    ANGLE("Slewline 0",    1.0f,     0.0f,     0.0f,     1.0f)      \
    ANGLE("Slewline -30",  0.866f,   0.5f,    -0.5f,     0.866f)    \
    ANGLE("Slewline -45",  0.7071f,  0.7071f, -0.7071f,  0.7071f)   \
    ANGLE("Slewline -60",  0.5f,     0.866f,  -0.866f,   0.5f)      \
    ANGLE("Slewline -90",  0.0f,     1.0f,    -1.0f,     0.0f)
// clang-format on
// The number of angle items: one per row of the list.
#define SLEWLINE_ANGLE_ONE(label, a, b, c, d) +1  // NOLINT(bugprone-macro-parentheses): a term of the sum below
#define kAngleItemCount (0 SLEWLINE_ANGLE_ITEMS(SLEWLINE_ANGLE_ONE))

// The error messages: keys at odd indexes 1, 3, 5 ..., each followed by its message. To show the
// Error dialog for a code, the plug-in reads the keys in order with maxLength kCountedStringMax until
// one matches the code, the host fails, a key reads as "" or index kLastErrorKeyIndex is passed;
// then it reads, with maxLength kErrorMessageMaxLength, the message after the matching key, or when
// none matched the message of the last pair read: index 0 when the list has no pairs, which is how
// the plug-in ships. A host must answer index 0 like any other ("" when there is no such string).
// A key that begins with "-" or a digit is a number, read by UserSuite.StringToReal: its value
// truncated toward zero, w, matches the code w when w is from -65536 to 65535 (the codes shown as
// numbers, kErrorDialogId below), and also, whatever w's range, the code that w's low 16 bits give
// read as a signed value: "-108" matches -108, "65428" matches 65428 and -108, "40000" matches 40000
// and -25536, "-65537" matches -1. A
// value no 32-bit integer holds ("10000000000", an infinity, NaN) and a failed conversion match
// no code. Any other key is a four-character code in memory order (messages.h: FourCharCode): a
// key of fewer than four characters matches as if zero bytes followed it ("!DA" is 0x00414421),
// one of more than four by its first four ("!DABX" as "!DAB"). Nothing of this travels back: a
// failed key read ends the search there (as a key that reads as "" does), and a failed read of the
// message shows no dialog at all; the message returns its code either way.
#define kErrorMessageList 16050
#define kLastErrorKeyIndex 32765

// Every buffer the plug-in passes to GetIndexString holds kIndexStringBufferSize bytes; maxLength is
// kCountedStringMax (255) for labels and keys, which become counted strings, and
// kErrorMessageMaxLength for the message.
#define kIndexStringBufferSize 256
#define kErrorMessageMaxLength 256

// Dialog templates (resource type DIALOG, the classic template), run through ADMDialogSuite.Modal.
// The About box: its item kOkItem closes it.
#define kAboutDialogId 16050
// The Error dialog: the plug-in sets the texts of kMessageItem (the message) and kCodeItem (the
// code); kOkItem closes it. The code's text: a code from -65536 to 65535 (its upper 16 bits all
// zero or all one) is the counted text UserSuite.RealToString writes for it, at most its first 15
// characters; any other code is its four characters in memory order (messages.h: FourCharCode):
// 'PARM', 0x5041524D, shows "MRAP", passed to SetText as they are, so a zero byte ends the text
// there.
#define kErrorDialogId 16051
#define kOkItem 1
#define kMessageItem 2
#define kCodeItem 3
// The About box's picture (resource type BITMAP), which its template names by id.
#define kAboutBitmapId 16502

#endif
