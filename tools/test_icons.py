#!/usr/bin/env python3
"""Tests of the icon maker: the title picture read at half a cell a pixel, the choice of drawing
and scale for each size, the rails that run on into the margin, the sources it refuses, and
that build and check agree."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import icons  # noqa: E402
from picturelib import formats, png, textscreen  # noqa: E402

ART = os.path.join(HERE, "..", "art")


def screen_with(cells):
    """80 x 25 cells of blanks on blue, with the given (row, column): (character, attribute)."""
    memory = bytearray(b" \x17" * (textscreen.COLUMNS * textscreen.ROWS))
    for (row, column), (character, attribute) in cells.items():
        memory[2 * ((row - 1) * textscreen.COLUMNS + column - 1)] = character
        memory[2 * ((row - 1) * textscreen.COLUMNS + column - 1) + 1] = attribute
    return bytes(memory)


def pixels(data):
    width, height, rows = png.read_png(data)
    palette = {tuple(colour): number for number, colour in enumerate(formats.TEXT_COLOURS)}
    return width, height, [[palette[tuple(pixel[:3])] for pixel in row] for row in rows]


class TitleGrid(unittest.TestCase):
    def test_each_cell_gives_its_two_halves_their_colours(self):
        # Foreground 15 on background 4 in each cell: full, upper half, lower half, other.
        memory = screen_with({(1, 1): (0xDB, 0x4F), (1, 2): (0xDF, 0x4F), (2, 1): (0xDC, 0x4F), (2, 2): (0x41, 0x4F)})
        grid = icons.title_grid(memory, (1, 2), (1, 4))
        self.assertEqual(grid, [
            [15, 15, 1, 1],  # row 1, upper halves
            [15, 4, 1, 1],   # row 1, lower halves
            [4, 4, 1, 1],    # row 2, upper halves: the lower block and the letter show the background
            [15, 4, 1, 1],
        ])

    def test_a_rectangle_that_is_no_square_or_off_the_screen_is_refused(self):
        memory = screen_with({})
        with self.assertRaises(icons.IconError):
            icons.title_grid(memory, (1, 2), (1, 5))
        with self.assertRaises(icons.IconError):
            icons.title_grid(memory, (24, 26), (1, 6))


class Choice(unittest.TestCase):
    def test_the_most_detailed_drawing_that_fits_with_at_most_an_eighth_to_spare(self):
        grids = {16: None, 24: None, 28: None}
        cases = {16: (16, 1), 22: (16, 1), 24: (24, 1), 32: (28, 1), 48: (24, 2), 64: (28, 2),
                 128: (28, 4), 192: (28, 6), 256: (28, 9), 512: (28, 18)}
        for size, expected in cases.items():
            self.assertEqual(icons.choose(grids, size), expected, size)

    def test_a_size_smaller_than_every_drawing_is_refused(self):
        with self.assertRaises(icons.IconError):
            icons.choose({16: None}, 15)


class Margins(unittest.TestCase):
    def test_the_rails_run_on_to_the_edges_and_the_rest_of_the_margin_is_background(self):
        grid = [[3, 3, 3, 3, 3, 3, 3, 3]] * 4 + [[4, 4, 4, 4, 1, 1, 1, 1]] + [[7] * 8] + [[8, 1, 1, 1] * 2] + [[1] * 8]
        width, height, rows = pixels(icons.icon({8: grid}, 1, 11))
        self.assertEqual((width, height), (11, 11))
        # Drawn once, one pixel off each edge (three to spare, one on the left and top).
        self.assertEqual(rows[0], [1] * 11)
        self.assertEqual(rows[1], [3] + [3] * 8 + [3, 3])  # a colour on its own repeats: a rail
        self.assertEqual(rows[5], [1] + [4, 4, 4, 4, 1, 1, 1, 1] + [1, 1])  # the cart stops
        self.assertEqual(rows[6], [7] * 11)  # the track runs on
        self.assertEqual(rows[7], [1] + [8, 1, 1, 1, 8, 1, 1, 1] + [8, 1])  # so do its feet, in step
        self.assertEqual(rows[10], [1] * 11)

    def test_a_scaled_drawing_keeps_square_crisp_pixels(self):
        grid = [[(x + y) % 2 * 14 + 1 for x in range(16)] for y in range(16)]
        _, _, rows = pixels(icons.icon({16: grid}, 1, 32))
        for y in range(32):
            self.assertEqual(rows[y], [grid[y // 2][x // 2] for x in range(32)], y)


class Sources(unittest.TestCase):
    def test_what_is_not_an_icon_source_is_refused_naming_the_line(self):
        head = "title rows 9-22 columns 6-33\nbackground 1\nsizes 16\n"
        bad = {
            "a line of no kind": head + "colours 16\n",
            "a grid line without its marks": head + "[2]\n|11|\n11\n",
            "a grid that is no square": head + "[2]\n|11|\n|1|\n",
            "a digit that is not hex": head + "[2]\n|1G|\n|11|\n",
            "no sizes": "title rows 9-22 columns 6-33\nbackground 1\n",
        }
        for what, text in bad.items():
            with self.assertRaises(icons.IconError, msg=what):
                icons.parse_source(text, "icon.txt")

    def test_the_icons_of_the_game_have_every_size_and_the_colours_of_the_title_picture(self):
        made = icons.icons(ART)
        self.assertEqual(sorted(made), sorted("palindreto-%d.png" % n for n in (16, 22, 24, 32, 48, 64, 128, 192, 256, 512)))
        for name, data in made.items():
            width, height, rows = pixels(data)
            size = int(name[len("palindreto-"):-len(".png")])
            self.assertEqual((width, height), (size, size), name)
            used = {colour for row in rows for colour in row}
            self.assertTrue({1, 3, 4, 7, 15} <= used, name)  # blue, cyan, red, grey, white


class BuildAndCheck(unittest.TestCase):
    def test_check_accepts_what_build_writes_and_names_what_differs(self):
        folder = tempfile.mkdtemp()
        try:
            run = lambda command: subprocess.run([sys.executable, os.path.join(HERE, "icons.py"), command, ART, folder],
                                                 capture_output=True, text=True)
            self.assertEqual(run("check").returncode, 1)
            self.assertEqual(run("build").returncode, 0)
            self.assertEqual(run("check").returncode, 0)
            with open(os.path.join(folder, "palindreto-48.png"), "r+b") as f:
                f.seek(40)
                f.write(b"\0")
            open(os.path.join(folder, "palindreto-100.png"), "wb").close()
            result = run("check")
            self.assertEqual(result.returncode, 1)
            self.assertIn("palindreto-48.png", result.stdout)
            self.assertIn("palindreto-100.png", result.stdout)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
