#!/usr/bin/env python3
"""Draws the About picture: a 90 by 39 pixel, uncompressed 24-bit bitmap at 2834 pixels per metre.

The mark is a rising baseline with three slanted strokes on it, the plug-in's slew of text, in ink
blue on white. Run it to regenerate about.bmp beside this script.
"""
import pathlib
import struct

WIDTH, HEIGHT = 90, 39
PIXELS_PER_METRE = 2834
WHITE = (255, 255, 255)
INK = (160, 72, 24)  # blue-green-red order, as the bitmap stores it: a deep blue
ACCENT = (40, 140, 230)  # an orange


def draw():
    pixels = [[WHITE for _ in range(WIDTH)] for _ in range(HEIGHT)]

    def plot(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[y][x] = colour

    # Baseline from lower left to upper right, two pixels thick (y counted from the top).
    for x in range(6, 84):
        y = 33 - (x - 6) * 26 // 78
        plot(x, y, INK)
        plot(x, y + 1, INK)
    # Three strokes standing on the baseline, each tilted a little more than the last.
    for index, start in enumerate((16, 38, 60)):
        lean = index + 1
        base_y = 33 - (start - 6) * 26 // 78
        for step in range(14):
            x = start + step * lean // 3
            for dx in range(3):
                plot(x + dx, base_y - 2 - step, ACCENT)
    return pixels


def write(path, pixels):
    row_size = (WIDTH * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(pixels):  # bottom-up rows
        line = bytearray()
        for colour in row:
            line += bytes(colour)
        line += b"\0" * (row_size - len(line))
        image += line
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(image),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    path.write_bytes(header + info + image)


if __name__ == "__main__":
    write(pathlib.Path(__file__).with_name("about.bmp"), draw())
