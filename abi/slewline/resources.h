// The contract between a host and the Slewline plug-in, part 3: what the plug-in's module carries
// and what the plug-in asks the host to read from it. A host finds the module's resources by these
// ids; the plug-in reads them only through ADMBasicSuite.GetIndexString and ADMDialogSuite.Modal.
// Also read by the resource compiler (RC_INVOKED), so only #define lines outside the guard.
#ifndef SLEWLINE_ABI_RESOURCES_H
#define SLEWLINE_ABI_RESOURCES_H

// The plug-in property list: resource type "PIPL", id kPiplResourceId, language English (United
// States). Version 1 with three properties, each of vendor 'ADBE': 'kind' = 'SPEA', 'ivrs' = 2 (the
// interface version) and 'wx86' = the entry point's exported name, zero-terminated and padded to
// four bytes. docs/abi.md shows its bytes.
#define kPiplResourceId 16000
#define kPluginInterfaceVersion 2
#define kPluginEntryName "PluginMain"

// String lists. String index i of list L is the module's string L + i (a STRINGTABLE entry on
// Windows); index 0 is the string L itself.
//
// The angle labels: "Startup" reads indexes 1, 2, 3 ..., one per angle item in menu order, with
// maxLength kCountedStringMax (messages.h); each label names its item and is its menu text. The
// list's own string (index 0) is a header the plug-in does not read.
#define kAngleLabelList 17000
// The error messages: keys at odd indexes 1, 3, 5 ..., each followed by its message. To show the
// Error dialog for a code, the plug-in reads the keys in order with maxLength kCountedStringMax until
// one matches the code, the host fails, a key reads as "" or index kLastErrorKeyIndex is passed;
// then it reads, with maxLength kErrorMessageMaxLength, the message after the matching key, or when
// none matched the message of the last pair read: index 0 when the list has no pairs, which is how
// the plug-in ships. A host must answer index 0 like any other ("" when there is no such string).
// A key that begins with "-" or a digit is a number (UserSuite.StringToReal, kept as a signed
// 16-bit value); any other key is a four-character code, its first character the code's least
// significant byte.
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
// code as a number or four characters); kOkItem closes it.
#define kErrorDialogId 16051
#define kOkItem 1
#define kMessageItem 2
#define kCodeItem 3
// The About box's picture (resource type BITMAP), which its template names by id.
#define kAboutBitmapId 16502

#endif
