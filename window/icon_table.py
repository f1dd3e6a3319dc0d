#!/usr/bin/env python3
"""Turns the game's icon, drawn from its SVG by rsvg-convert as a PNG, into a
C++ table of pixels that the window hands to the desktop.

Usage: icon_table.py ICON.png OUT.inc

The PNG is rsvg-convert's: 8 bits a channel, RGBA, not interlaced. Each
pixel becomes 0xAARRGGBB (SDL's ARGB8888), alpha not premultiplied.
"""

import struct
import sys
import zlib


def fail(message):
    sys.exit("icon_table.py: " + message)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG file" % path)
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        fail("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        fail("%s is not 8-bit RGBA without interlace" % path)
    raw = zlib.decompress(idat)
    stride = 4 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + near) & 0xFF
            elif kind != 0:
                fail("%s: unknown filter %d" % (path, kind))
        rows.append(line)
        previous = line
    return width, height, rows


def main():
    if len(sys.argv) != 3:
        fail("usage: icon_table.py ICON.png OUT.inc")
    width, height, rows = read_png(sys.argv[1])
    if width != height:
        fail("the icon is %d x %d, not square" % (width, height))
    words = []
    for line in rows:
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            words.append("0x%02X%02X%02X%02X" % (a, r, g, b))
    lines = [", ".join(words[i:i + 8]) for i in range(0, len(words), 8)]
    with open(sys.argv[2], "w") as out:
        out.write("// Drawn at build time from share/vexilar-tirven.svg; not to be edited.\n")
        out.write("constexpr int icon_size = %d;\n" % width)
        out.write("constexpr std::uint32_t icon_pixels[] = {\n    %s};\n" % ",\n    ".join(lines))


if __name__ == "__main__":
    main()
