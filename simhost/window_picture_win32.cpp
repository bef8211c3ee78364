/*
 * Copies a window's rectangle from the screen into a memory bitmap, reorders the pixels to RGB and
 * passes them to the PNG writer. The source is the screen, so another window lying over this one
 * appears in the picture.
 */
#include "simhost/window_picture_win32.h"

#include <cstdint>
#include <vector>

#include "simhost/png.h"

namespace simhost {

bool SaveWindowPicture(HWND window, const std::filesystem::path& file)
{
    RECT frame;
    if (!GetWindowRect(window, &frame)) return false;
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return false;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    // GDI may batch drawing calls, so the copy must be finished before the code reads the bitmap's
    // memory directly.
    GdiFlush();
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const auto* bgra = static_cast<const uint8_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // Each pixel is blue, green, red and an unused byte; 32-bit rows need no padding, so one
        // index covers the image.
        rgb[i * 3] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4];
    }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    WritePng(file, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgb);
    return true;
}

}  // namespace simhost
