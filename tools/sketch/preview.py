"""Pictures as a 4:3 display shows them, as PNG files, for whoever draws them."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from picturelib import formats, png  # noqa: E402


def write_preview(path, canvas, colours, width=640, height=480):
    rows = []
    for y in range(height):
        source = canvas.px[y * canvas.height // height]
        rows.append([source[x * canvas.width // width] for x in range(width)])
    with open(path, "wb") as f:
        f.write(png.write_palette_png(width, height, rows, formats.COLOUR_SETS[colours]))


def write_values(path, canvas, colours):
    with open(path, "wb") as f:
        f.write(png.write_palette_png(canvas.width, canvas.height, canvas.px, formats.COLOUR_SETS[colours]))
