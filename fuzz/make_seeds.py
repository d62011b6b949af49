#!/usr/bin/env python3
"""Writes small BMP files in every variant the reader handles, a few
translation tables and levels with crafted metadata, as fuzz seeds.

Usage: make_seeds.py OUTDIR
Made by hand from the published format so the seeds need no image library.
"""
import os
import struct
import sys


def row_bytes(width, bpp):
    return (width * bpp + 31) // 32 * 4


def pack_rows(width, height, bpp, pixel):
    """Rows bottom-up, each padded to 4 bytes; pixel(x, y) gives the stored value."""
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        if bpp < 8:
            per = 8 // bpp
            for x0 in range(0, width, per):
                b = 0
                for i in range(per):
                    v = pixel(x0 + i, y) if x0 + i < width else 0
                    b |= (v & ((1 << bpp) - 1)) << (8 - bpp * (i + 1))
                row.append(b)
        else:
            for x in range(width):
                row += pixel(x, y).to_bytes(bpp // 8, "little")
        row += bytes(row_bytes(width, bpp) - len(row))
        out += row
    return bytes(out)


def palette(n, quad=True):
    out = bytearray()
    for i in range(n):
        entry = bytes(((i * 37) & 255, (i * 91) & 255, (i * 13 + 50) & 255))
        out += entry + (b"\0" if quad else b"")
    return bytes(out)


def bmp(info, extra, pixels, compression_size=None):
    off = 14 + len(info) + len(extra)
    total = off + len(pixels)
    return b"BM" + struct.pack("<IHHI", total, 0, 0, off) + info + extra + pixels


def win_info(width, height, bpp, compression=0, size_image=0, clr_used=0, size=40):
    head = struct.pack("<IiiHHIIiiII", size, width, height, 1, bpp, compression,
                       size_image, 2835, 2835, clr_used, 0)
    return head + bytes(size - 40)


def os2_info(width, height, bpp):
    return struct.pack("<IHHHH", 12, width, height, 1, bpp)


def rle8(width, height):
    """Encoded runs, an absolute run, a delta and end-of-line / end-of-bitmap codes."""
    out = bytearray()
    for y in range(height):
        if y == 2:
            out += bytes((0, 2, 3, 1))  # delta: 3 right, 1 down
            continue
        out += bytes((4, y + 1))
        out += bytes((0, 3, 7, 8, 9, 0))  # absolute run of 3, padded to a word
        out += bytes((width - 7, 200))
        out += bytes((0, 0))
    out += bytes((0, 1))
    return bytes(out)


def rle4(width, height):
    out = bytearray()
    for y in range(height):
        out += bytes((5, 0x12))
        out += bytes((0, 4, 0x34, 0x56))  # absolute run of 4 nibbles
        out += bytes((width - 9, 0xA0 | (y & 15)))
        out += bytes((0, 0))
    out += bytes((0, 1))
    return bytes(out)


def seeds():
    w, h = 19, 7
    yield "bpp1", bmp(win_info(w, h, 1), palette(2), pack_rows(w, h, 1, lambda x, y: (x ^ y) & 1))
    yield "bpp4", bmp(win_info(w, h, 4), palette(16), pack_rows(w, h, 4, lambda x, y: (x + y) & 15))
    yield "bpp8", bmp(win_info(w, h, 8), palette(256), pack_rows(w, h, 8, lambda x, y: x * 7 + y))
    yield "bpp8_clrused", bmp(win_info(w, h, 8, clr_used=20), palette(20),
                              pack_rows(w, h, 8, lambda x, y: (x + y) % 20))
    topdown = win_info(w, -h, 8)
    yield "bpp8_topdown", bmp(topdown, palette(256), pack_rows(w, h, 8, lambda x, y: x * y))
    yield "bpp16", bmp(win_info(w, h, 16), b"", pack_rows(w, h, 16, lambda x, y: x * 1000 + y))
    yield "bpp16_565", bmp(win_info(w, h, 16, compression=3), struct.pack("<III", 0xF800, 0x07E0, 0x001F),
                           pack_rows(w, h, 16, lambda x, y: (x << 11) | (y << 5) | 3))
    yield "bpp24", bmp(win_info(w, h, 24), b"", pack_rows(w, h, 24, lambda x, y: x * 65793 + y * 9))
    yield "bpp32", bmp(win_info(w, h, 32), b"", pack_rows(w, h, 32, lambda x, y: x * 65793 + y * 9))
    yield "bpp32_masks", bmp(win_info(w, h, 32, compression=3),
                             struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF),
                             pack_rows(w, h, 32, lambda x, y: x * 65793 + y))
    yield "bpp24_palette", bmp(win_info(w, h, 24, clr_used=3), palette(3),
                               pack_rows(w, h, 24, lambda x, y: x + y))
    v4 = bytearray(win_info(w, h, 32, compression=3, size=108))
    v4[40:52] = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    yield "bpp32_v4", bmp(bytes(v4), b"", pack_rows(w, h, 32, lambda x, y: x * 3 + y))
    yield "bpp8_v5", bmp(win_info(w, h, 8, size=124), palette(256), pack_rows(w, h, 8, lambda x, y: y))
    yield "os2_bpp1", bmp(os2_info(w, h, 1), palette(2, quad=False), pack_rows(w, h, 1, lambda x, y: y & 1))
    yield "os2_bpp8", bmp(os2_info(w, h, 8), palette(256, quad=False), pack_rows(w, h, 8, lambda x, y: x))
    yield "os2_bpp24", bmp(os2_info(w, h, 24), b"", pack_rows(w, h, 24, lambda x, y: x << 8 | y))
    r8 = rle8(w, h)
    yield "rle8", bmp(win_info(w, h, 8, compression=1, size_image=len(r8)), palette(256), r8)
    r4 = rle4(w, h)
    yield "rle4", bmp(win_info(w, h, 4, compression=2, size_image=len(r4)), palette(16), r4)
    full = bmp(win_info(w, h, 8), palette(256), pack_rows(w, h, 8, lambda x, y: x))
    yield "truncated_rows", full[: len(full) - 40]
    yield "with_records", full + bytes((10, 0x40, 1, 219, 3, 0xE0, 0, 7))
    yield "records_only", bytes((10, 0x40, 1, 219, 0xFF, 0xF3, 0x3F, 217, 1, 2))
    yield "empty", b""


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(data)
    for name, text in table_seeds():
        with open(os.path.join(out, name + ".txt"), "wb") as f:
            f.write(text)
    for name, data in crafted_levels():
        with open(os.path.join(out, name + ".lvl"), "wb") as f:
            f.write(data)


def table_seeds():
    """Translation tables as a person or the program writes them."""
    saved = b"# Karvell translation table\n0 42\n5 9\n9 5\n170 0\n255 1\n"
    by_hand = (b"\xef\xbb\xbf# by hand\r\n\r\n  12\t0   # gone\r\n007 +8\r\n-0 200\r\n255 3")
    bad = b"1 2\n5 300\n"
    return [("table-saved", saved), ("table-by-hand", by_hand), ("table-bad", bad)]


def chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + bytes(-len(data) % 4)


def one_tile_coding(x, y):
    """The rTIL coding of one tile at x, y, in the form the map editors write."""
    def run(kind, count):
        n = count - 1
        return bytes((kind << 6 | n,)) if count <= 32 else bytes((kind << 6 | 0x20 | n >> 8, n & 0xFF))
    out = b""
    if y > 0:
        out += run(2, y)
    if x > 0:
        out += run(0, x)
    out += run(1, 1)
    if x < 1023:
        out += run(0, 1023 - x)
    if y < 1023:
        out += run(2, 1023 - y)
    return out


def crafted_level(body):
    total = 12 + len(body)
    head = b"BM" + struct.pack("<II", 16 + total, 16) + bytes(6)
    return head + b"elvl" + struct.pack("<II", total, 0) + body + bytes((1, 2, 0, 3))


def crafted_levels():
    """Metadata shaped to cost a careless reader much time or memory, cut to
    fit the fuzzers' largest input (64 KiB)."""
    whole_map = bytes((0x63, 0xFF, 0xE3, 0xFE))
    no_tiles = bytes((0xA3, 0xFF))
    many_tilings = chunk(b"REGN", chunk(b"rNAM", b"big") + chunk(b"rTIL", whole_map) * 5000)
    many_empty_tilings = chunk(b"REGN", chunk(b"rTIL", no_tiles) * 5000)
    many_regions = b"".join(chunk(b"REGN", chunk(b"rTIL", one_tile_coding(i * 7 % 1024, i * 13 % 1024)))
                            for i in range(2300))
    empty_chunks = chunk(b"XYZW", b"") * 8000
    return [("crafted-many-tilings", crafted_level(many_tilings)),
            ("crafted-many-empty-tilings", crafted_level(many_empty_tilings)),
            ("crafted-many-regions", crafted_level(many_regions)),
            ("crafted-empty-chunks", crafted_level(empty_chunks))]


if __name__ == "__main__":
    main()
