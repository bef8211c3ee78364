// The item the recording proxy adds to the About box of the resources it carries: a line that
// says where the session's log is written. The plug-in's own About box has no such item.
#pragma once

#define kRecordingItem 5
