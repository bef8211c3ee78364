// The name the plug-in is set aside under beside the recorder while it records, a name no host
// loads as a plug-in: the recorder loads the plug-in from it, and slewline-host counts it among what
// a command reads, so that no output replaces it.
#pragma once

#if defined(_WIN32)
#define RECORD_SET_ASIDE_FILE L"Slewline.aip.recording"
#define RECORD_SET_ASIDE_TEXT "Slewline.aip.recording"
#else
#define RECORD_SET_ASIDE_FILE "Slewline.so.recording"
#define RECORD_SET_ASIDE_TEXT "Slewline.so.recording"
#endif
