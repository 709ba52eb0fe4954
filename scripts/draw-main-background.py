#!/usr/bin/env python3
"""Draws the main window's background picture, forms/pictures/main_background.png: a quiet
gradient with faint diagonal bands, 1024 x 982, the size of the stored layout's picture."""
import struct
import zlib
from pathlib import Path

WIDTH, HEIGHT = 1024, 982
TOP, BOTTOM = (238, 243, 248), (214, 225, 236)


def pixel(x, y):
    t = y / (HEIGHT - 1)
    base = [round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)]
    if ((x + y) // 48) % 2 == 0:  # faint bands, one shade lighter
        base = [min(255, c + 3) for c in base]
    return base


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = bytearray()
for y in range(HEIGHT):
    rows.append(0)
    for x in range(WIDTH):
        rows.extend(pixel(x, y))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
out = Path(__file__).resolve().parent.parent / "forms" / "pictures" / "main_background.png"
out.write_bytes(png)
print(out, len(png), "bytes")
