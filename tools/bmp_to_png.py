#!/usr/bin/env python3
"""A screenshot of the machine (a one-bit BMP) as a PNG, each pixel as a square of
SCALE pixels (the screen's rows are doubled once more, as the window shows them).

    tools/bmp_to_png.py IN.bmp OUT.png [SCALE]
"""
import struct
import sys
import zlib


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a bitmap")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 1:
        sys.exit(f"{path}: not a one-bit bitmap")
    stride = (width + 31) // 32 * 4
    rows = []
    for r in range(abs(height)):
        at = offset + r * stride
        row = [(data[at + x // 8] >> (7 - x % 8)) & 1 for x in range(width)]
        rows.append(row)
    if height > 0:  # stored bottom row first
        rows.reverse()
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(255 if p else 0 for p in row) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    open(path, "wb").write(png)


def main():
    source, target = sys.argv[1], sys.argv[2]
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    rows = read_bmp(source)
    scaled = []
    for row in rows:
        wide = [p for p in row for _ in range(scale)]
        scaled.extend([wide] * (scale * 3 // 2))  # 512 x 256 is shown as 4:3
    write_png(target, scaled)


main()
