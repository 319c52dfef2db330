"""The page's stand-in icon: the pendulum on its cart from the title picture, as a square.

    python3 tools/web/icon.py TITLE.png SIZE OUT.png

TITLE.png is the title picture at its native 640 x 200 (palindreto_render_screen data/disgioco
TITLE.png text). A 640 x 200 picture fills a 4:3 display, so that one of its pixels is 2.4 times
as tall as it is wide: the square cut from it is 2.4 times as wide, in pixels, as it is tall. It
is scaled by area (each pixel of the icon the mean of what it covers), so that the icon keeps
even strokes at any size.
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picturelib.png import PngError, read_png  # noqa: E402

NATIVE_SIZE = (640, 200)
PIXEL_ASPECT = (640 / 4) / (200 / 3)  # the height of one pixel on the display over its width
# The square around the pendulum, its cart and its track: left column, top row, width in pixels.
CUT_LEFT, CUT_TOP, CUT_WIDTH = 8, 59, 300


def _weights(source_length, target_length):
    """For each target pixel, the (source index, weight) pairs of what it covers; weights sum to 1."""
    scale = source_length / target_length
    table = []
    for target in range(target_length):
        start, end = target * scale, (target + 1) * scale
        pairs = []
        index = int(start)
        while index < end and index < source_length:
            covered = min(end, index + 1) - max(start, index)
            if covered > 1e-9:
                pairs.append((index, covered / scale))
            index += 1
        table.append(pairs)
    return table


def square_icon(rows, size):
    """The icon's rows of (r, g, b) from the title's rows of (r, g, b, a)."""
    cut_height = round(CUT_WIDTH / PIXEL_ASPECT)
    cut = [[pixel[:3] for pixel in row[CUT_LEFT:CUT_LEFT + CUT_WIDTH]] for row in rows[CUT_TOP:CUT_TOP + cut_height]]
    across = _weights(CUT_WIDTH, size)
    down = _weights(cut_height, size)
    wide = [[tuple(sum(row[i][c] * w for i, w in pairs) for c in range(3)) for pairs in across] for row in cut]
    return [[tuple(min(255, round(sum(wide[j][x][c] * w for j, w in pairs))) for c in range(3)) for x in range(size)]
            for pairs in down]


def png_bytes(rows):
    """An 8-bit RGB PNG of rows of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 4 or not argv[2].isdigit() or not 16 <= int(argv[2]) <= 1024:
        print("usage: icon.py TITLE.png SIZE OUT.png (SIZE 16 to 1024)", file=sys.stderr)
        return 2
    title, size, out = argv[1], int(argv[2]), argv[3]
    try:
        with open(title, "rb") as stream:
            width, height, rows = read_png(stream.read())
    except (OSError, PngError) as error:
        print(f"icon.py: {title}: {error}", file=sys.stderr)
        return 1
    if (width, height) != NATIVE_SIZE:
        print(f"icon.py: {title}: {width} x {height}, not the title's 640 x 200", file=sys.stderr)
        return 1
    data = png_bytes(square_icon(rows, size))
    # Whole or not at all.
    temporary = out + ".tmp"
    try:
        with open(temporary, "wb") as stream:
            stream.write(data)
        os.replace(temporary, out)
    except OSError as error:
        print(f"icon.py: {out}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
