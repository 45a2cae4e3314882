#!/usr/bin/env python3
"""Writes the small generated seed pictures of the bitmap fuzz target (fuzz/corpus/bitmap); the mask
target starts from a few of the same files.

Each seed is a tiny picture in one of the layouts the readers must handle, so that the fuzzer starts
from every branch of the header and pixel checks rather than from one kind of file.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits, pixels, palette=b"", compression=0, header=40, masks=b"", top_down=False):
    """A BMP file: file header, info header (40, 108 or 124 bytes), masks, palette, pixel data."""
    info = struct.pack("<IiiHHIIiiII", header, width, -height if top_down else height, 1, bits, compression,
                       len(pixels), 2835, 2835, len(palette) // 4, 0)
    info += b"\0" * (header - 40)
    off = 14 + len(info) + len(masks) + len(palette)
    size = off + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, off) + info + masks + palette + pixels


def rows(width, height, bits, value):
    stride = (width * bits + 31) // 32 * 4
    out = b""
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            v = value(x, y)
            if bits == 24:
                row[x * 3:x * 3 + 3] = struct.pack("<I", v)[:3]
            elif bits == 32:
                row[x * 4:x * 4 + 4] = struct.pack("<I", v)
            elif bits == 16:
                row[x * 2:x * 2 + 2] = struct.pack("<H", v)
            elif bits == 8:
                row[x] = v
            elif bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            elif bits == 1:
                row[x // 8] |= v << (7 - x % 8)
        out += bytes(row)
    return out


def palette(n):
    return b"".join(struct.pack("<BBBB", (i * 37) % 256, (i * 91) % 256, (i * 13) % 256, 0) for i in range(n))


def ramps(x, y):
    """Black background, the 15 x 11 ramp block in the corner, some figure pixels painted with ramp 1."""
    if x < 15 and y < 11:
        return ((y * 20 + 10) << 16) | ((x * 16 + 8) << 8) | 0x40
    if (x + y) % 3 == 0:
        return ((0 * 20 + 10) << 16) | ((x % 15 * 16 + 8) << 8) | 0x40
    return 0


def bitmap_seeds():
    w, h = 24, 14
    yield "rgb24-ramps.bmp", bmp(w, h, 24, rows(w, h, 24, ramps))
    yield "rgb32-topdown.bmp", bmp(9, 5, 32, rows(9, 5, 32, lambda x, y: x * 0x010203 + y), top_down=True)
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    yield "rgb16-565.bmp", bmp(7, 3, 16, rows(7, 3, 16, lambda x, y: x * 2047 + y), compression=3, masks=masks)
    yield "pal8.bmp", bmp(6, 4, 8, rows(6, 4, 8, lambda x, y: (x + y) % 16), palette(16))
    yield "pal4.bmp", bmp(5, 3, 4, rows(5, 3, 4, lambda x, y: (x * y) % 16), palette(16))
    yield "pal1.bmp", bmp(11, 2, 1, rows(11, 2, 1, lambda x, y: (x + y) % 2), palette(2))
    rle8 = bytes([3, 1, 0, 3, 2, 3, 0, 0, 2, 0, 0, 2, 0, 1, 4, 0, 0, 0, 0, 1])
    yield "pal8rle.bmp", bmp(6, 3, 8, rle8, palette(8), compression=1)
    rle4 = bytes([4, 0x12, 0, 0, 0, 4, 0x34, 0x50, 0, 0, 0, 1])
    yield "pal4rle.bmp", bmp(5, 2, 4, rle4, palette(16), compression=2)
    yield "pal8v5.bmp", bmp(4, 4, 8, rows(4, 4, 8, lambda x, y: x), palette(4), header=124)
    good = bmp(4, 2, 24, rows(4, 2, 24, lambda x, y: 0xFFFFFF))
    yield "truncated.bmp", good[:-5]
    yield "pal8-index-past-palette.bmp", bmp(3, 1, 8, rows(3, 1, 8, lambda x, y: 200), palette(4))


def main():
    out = os.path.join(HERE, "corpus", "bitmap")
    os.makedirs(out, exist_ok=True)
    for name, data in bitmap_seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
