// Pictures of real windows as the screen shows them, for the dialogs' screenshots.
#pragma once

#include <windows.h>

#include <filesystem>

namespace simhost {

// Saves the pixels of the window's frame on the screen as a PNG file; false, and nothing written,
// when the window has no area or its pixels cannot be copied.
bool SaveWindowPicture(HWND window, const std::filesystem::path& file);

}  // namespace simhost
