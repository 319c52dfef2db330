#!/usr/bin/env python3
"""Makes the icons of Il Palindreto from their sources in art/ (described in art/icon.txt).

  icons.py build ART ICONS     ICONS/palindreto-N.png for every size, from ART/icon.txt and the
                               title picture ART/disgioco.txt
  icons.py check ART ICONS     exit status 1 unless ICONS holds what build would write
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from picturelib import formats, png, textscreen  # noqa: E402
from picturelib.files import read, write  # noqa: E402

SOURCE = "icon.txt"
TITLE = "disgioco.txt"
FULL_BLOCK, UPPER_HALF, LOWER_HALF = 0xDB, 0xDF, 0xDC
RAIL_PERIOD = 4


class IconError(Exception):
    """A source that does not describe the icon."""


def parse_source(text, source):
    """The title picture's rectangle, the background, the sizes and the drawn grids of icon.txt."""
    design = {"grids": {}}
    current = None
    for number, line in enumerate(text.splitlines(), start=1):
        stripped = line.strip()
        if stripped.startswith("#") or not stripped:
            continue
        where = "%s:%d" % (source, number)
        section = re.fullmatch(r"\[(\d+)\]", stripped)
        if section:
            current = int(section.group(1))
            design["grids"][current] = []
            continue
        if current is not None:
            if len(stripped) < 2 or stripped[0] != "|" or stripped[-1] != "|":
                raise IconError("%s: a grid line must stand between two | marks" % where)
            try:
                design["grids"][current].append([int(ch, 16) for ch in stripped[1:-1]])
            except ValueError:
                raise IconError("%s: a grid holds hex digits only" % where) from None
            continue
        title = re.fullmatch(r"title rows (\d+)-(\d+) columns (\d+)-(\d+)", stripped)
        if title:
            design["title"] = tuple(int(n) for n in title.groups())
        elif stripped.startswith("background "):
            design["background"] = int(stripped.split()[1], 16)
        elif stripped.startswith("sizes "):
            design["sizes"] = [int(n) for n in stripped.split()[1:]]
        else:
            raise IconError("%s: unknown line %r" % (where, stripped))
    for key in ("title", "background", "sizes"):
        if key not in design:
            raise IconError("%s: no %s line" % (source, key))
    for side, grid in design["grids"].items():
        if len(grid) != side or any(len(row) != side for row in grid):
            raise IconError("%s: the grid [%d] must be %d x %d" % (source, side, side, side))
    return design


def title_grid(memory, rows, columns):
    """Half a text cell a pixel: the rectangle of the title picture, rows and columns from 1."""
    first_row, last_row = rows
    first_column, last_column = columns
    if not (1 <= first_row <= last_row <= textscreen.ROWS and 1 <= first_column <= last_column <= textscreen.COLUMNS):
        raise IconError("the title rectangle is outside the screen")
    grid = []
    for row in range(first_row - 1, last_row):
        upper, lower = [], []
        for column in range(first_column - 1, last_column):
            character = memory[2 * (row * textscreen.COLUMNS + column)]
            attribute = memory[2 * (row * textscreen.COLUMNS + column) + 1]
            foreground, background = attribute & 15, (attribute >> 4) & 7
            upper.append(foreground if character in (FULL_BLOCK, UPPER_HALF) else background)
            lower.append(foreground if character in (FULL_BLOCK, LOWER_HALF) else background)
        grid += [upper, lower]
    if len(grid) != len(grid[0]):
        raise IconError("the title rectangle gives %d x %d pixels, not a square" % (len(grid[0]), len(grid)))
    return grid


def drawings(art):
    source = os.path.join(art, SOURCE)
    design = parse_source(read(source).decode("utf-8"), source)
    title = os.path.join(art, TITLE)
    memory = textscreen.from_text(read(title).decode("utf-8"), title)
    first_row, last_row, first_column, last_column = design["title"]
    grids = dict(design["grids"])
    large = title_grid(memory, (first_row, last_row), (first_column, last_column))
    grids[len(large)] = large
    return design, grids


def choose(grids, size):
    """The most detailed grid that fits a whole number of times with at most an eighth to spare,
    else the one that leaves the least; with its scale."""
    fitting = [(side, size // side) for side in sorted(grids, reverse=True) if size // side >= 1]
    if not fitting:
        raise IconError("no drawing fits %d pixels" % size)
    for side, scale in fitting:
        if 8 * (size - side * scale) <= size:
            return side, scale
    return min(fitting, key=lambda fit: size - fit[0] * fit[1])


def is_rail(row):
    return all(row[x] == row[x % RAIL_PERIOD] for x in range(len(row)))


def icon(grids, background, size):
    """The palette PNG of one size."""
    side, scale = choose(grids, size)
    grid = grids[side]
    offset = (size - side * scale) // 2
    colours = []
    rows = []
    for y in range(size):
        gy = (y - offset) // scale
        row = []
        for x in range(size):
            gx = (x - offset) // scale
            colour = background
            if 0 <= gy < side:
                if 0 <= gx < side:
                    colour = grid[gy][gx]
                elif is_rail(grid[gy]):
                    colour = grid[gy][gx % side]
            if colour not in colours:
                colours.append(colour)
            row.append(colours.index(colour))
        rows.append(row)
    return png.write_palette_png(size, size, rows, [formats.TEXT_COLOURS[c] for c in colours])


def icons(art):
    design, grids = drawings(art)
    return {"palindreto-%d.png" % size: icon(grids, design["background"], size) for size in design["sizes"]}


def build(art, out):
    os.makedirs(out, exist_ok=True)
    for name, data in icons(art).items():
        write(os.path.join(out, name), data)


def check(art, out):
    made = icons(art)
    stale = [name for name, data in sorted(made.items())
             if not os.path.exists(os.path.join(out, name)) or read(os.path.join(out, name)) != data]
    extra = sorted(set(n for n in os.listdir(out) if n.endswith(".png")) - set(made)) if os.path.isdir(out) else []
    if stale or extra:
        if stale:
            print("icons that differ from what %s gives: %s" % (os.path.join(art, SOURCE), " ".join(stale)))
        if extra:
            print("icons of no size in %s: %s" % (os.path.join(art, SOURCE), " ".join(extra)))
        print("run: python3 tools/icons.py build art art/icons")
        return 1
    return 0


def main(arguments):
    parser = argparse.ArgumentParser(description="Makes the icons of Il Palindreto.")
    commands = parser.add_subparsers(dest="command", required=True)
    for command in ("build", "check"):
        sub = commands.add_parser(command)
        sub.add_argument("art")
        sub.add_argument("icons")
    options = parser.parse_args(arguments)
    try:
        if options.command == "build":
            build(options.art, options.icons)
            return 0
        return check(options.art, options.icons)
    except (IconError, textscreen.TextFormError, OSError) as error:
        print("icons.py: %s" % error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
