"""The title picture on the 80 x 25 text screen: the title in block letters, a double pendulum
on its cart drawn in half-block pixels, a panel of text, frames, and the credit bar."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from canvas import FONT, text_width  # noqa: E402
from picturelib import textscreen  # noqa: E402

COLUMNS, ROWS = 80, 25
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(8, 16)

FULL, UPPER, LOWER = "█", "▀", "▄"


class TextScreen:
    def __init__(self, background):
        self.cells = [[[" ", GREY, background] for _ in range(COLUMNS)] for _ in range(ROWS)]
        # Half-block pixels: two a cell, None where nothing is drawn.
        self.pixels = [[None] * COLUMNS for _ in range(ROWS * 2)]

    def put(self, row, column, text, fg, bg=None):
        for i, ch in enumerate(text):
            if 1 <= column + i <= COLUMNS and 1 <= row <= ROWS:
                cell = self.cells[row - 1][column + i - 1]
                cell[0], cell[1] = ch, fg
                if bg is not None:
                    cell[2] = bg

    def fill(self, row0, col0, row1, col1, ch, fg, bg):
        for row in range(row0, row1 + 1):
            self.put(row, col0, ch * (col1 - col0 + 1), fg, bg)

    def box(self, row0, col0, row1, col1, fg, bg=None, double=True):
        h, v, corners = ("═", "║", "╔╗╚╝") if double else ("─", "│", "┌┐└┘")
        self.put(row0, col0, corners[0] + h * (col1 - col0 - 1) + corners[1], fg, bg)
        self.put(row1, col0, corners[2] + h * (col1 - col0 - 1) + corners[3], fg, bg)
        for row in range(row0 + 1, row1):
            self.put(row, col0, v, fg, bg)
            self.put(row, col1, v, fg, bg)

    def pixel(self, x, y, colour):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < COLUMNS and 0 <= y < ROWS * 2:
            self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.pixel(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= (r + 0.3) ** 2:
                    self.pixel(x, y, colour)

    def memory(self):
        """The 4000 bytes: cells with pixels become half blocks over the cell's background."""
        data = bytearray()
        for row in range(ROWS):
            for column in range(COLUMNS):
                ch, fg, bg = self.cells[row][column]
                top, bottom = self.pixels[2 * row][column], self.pixels[2 * row + 1][column]
                if top is not None or bottom is not None:
                    top = bg if top is None else top
                    bottom = bg if bottom is None else bottom
                    ch, fg, bg = half_blocks(top, bottom)
                data.append(textscreen.CODE_OF[ch])
                data.append((bg << 4) | fg)
        return bytes(data)


def half_blocks(top, bottom):
    """A cell showing two stacked colours; a background colour must be one of 0 to 7."""
    if top == bottom:
        return (" ", GREY, top) if top < 8 else (FULL, top, BLACK)
    if bottom < 8:
        return (UPPER, top, bottom)
    if top < 8:
        return (LOWER, bottom, top)
    return (UPPER, top, bottom - 8)  # two bright colours: the lower one darkens


def title_letters(s, x0, y0):
    """The title in the 5 x 7 letters, a half-block pixel each, with a shade of colour per row
    and a black shadow."""
    gradient = [YELLOW, YELLOW, YELLOW, LIGHT_RED, LIGHT_RED, RED, RED]
    x = x0
    shape = []
    for ch in "IL PALINDRETO":
        glyph = FONT[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "#":
                    shape.append((x + col, y0 + row, gradient[row]))
        x += len(glyph[0]) + 1
    for px, py, _ in shape:
        s.pixel(px + 1, py + 1, BLACK)
    for px, py, colour in shape:
        s.pixel(px, py, colour)


def pendulum(s):
    """The cart on its rail with the two rods leaning, in half-block pixels."""
    rail_y = 42
    cx = 19
    # Rail and its sleepers.
    for x in range(3, 37):
        s.pixel(x, rail_y, GREY)
    for x in range(4, 37, 4):
        s.pixel(x, rail_y + 1, DARK_GREY)
    s.pixel(2, rail_y - 1, LIGHT_RED)
    s.pixel(2, rail_y, LIGHT_RED)
    s.pixel(37, rail_y - 1, LIGHT_RED)
    s.pixel(37, rail_y, LIGHT_RED)
    # Cart: a red body on two wheels.
    for y in range(rail_y - 5, rail_y - 1):
        for x in range(cx - 6, cx + 7):
            s.pixel(x, y, LIGHT_RED if y < rail_y - 3 else RED)
    for wx in (cx - 4, cx + 4):
        s.pixel(wx, rail_y - 1, DARK_GREY)
        s.pixel(wx + 1, rail_y - 1, DARK_GREY)
    # Rods and spheres: the lower rod leans left, the upper one right.
    hinge = (cx, rail_y - 6)
    a1, a2 = math.radians(-20), math.radians(30)
    length = 10
    p1 = (hinge[0] + length * math.sin(a1) * 1.2, hinge[1] - length * math.cos(a1))
    p2 = (p1[0] + length * math.sin(a2) * 1.2, p1[1] - length * math.cos(a2))
    s.line(hinge[0], hinge[1], p1[0], p1[1], WHITE)
    s.line(p1[0], p1[1], p2[0], p2[1], WHITE)
    s.pixel(hinge[0], hinge[1], YELLOW)
    for px, py in (p1, p2):
        sphere(s, px, py)
    return p1, p2


def sphere(s, cx, cy):
    """A ball four half-block pixels across, lit from the upper left."""
    x0, y0 = int(round(cx - 1.5)), int(round(cy - 1.5))
    for j, row in enumerate((".hh.", "hccc", "cccb", ".bb.")):
        for i, code in enumerate(row):
            if code != ".":
                s.pixel(x0 + i, y0 + j, {"h": WHITE, "c": LIGHT_CYAN, "b": CYAN}[code])


def stars(s, rows, columns, seed=7):
    state = seed
    for row in rows:
        for column in columns:
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            if state % 23 == 0 and s.cells[row - 1][column - 1][0] == " ":
                s.put(row, column, "·" if state % 3 else "∙", LIGHT_BLUE if state % 2 else WHITE)


def title_picture():
    s = TextScreen(BLUE)
    s.box(1, 1, 25, 80, LIGHT_CYAN)
    title_letters(s, (COLUMNS - text_width("IL PALINDRETO")) // 2, 3)
    subtitle = " T E O R I A   D E I   S I S T E M I "
    s.put(7, 3, "─" * 76, CYAN)
    s.put(7, (COLUMNS - len(subtitle)) // 2 + 1, subtitle, LIGHT_CYAN)
    pendulum(s)
    s.put(23, 16, "◄── F ──►", YELLOW)
    # The panel.
    s.box(10, 41, 21, 78, CYAN, double=False)
    lines = [
        ("Un carrello su un binario porta", GREY),
        ("due aste incernierate, ognuna con", GREY),
        ("una sfera in cima.", GREY),
        ("", GREY),
        ("Spingi il carrello e tieni in", WHITE),
        ("piedi il pendolo doppio!", WHITE),
        ("", GREY),
        ("I venti migliori in classifica,", YELLOW),
        ("i primi tre salgono sul podio.", YELLOW),
    ]
    for i, (text, colour) in enumerate(lines):
        s.put(11 + i, 43, text, colour)
    stars(s, range(9, 21), list(range(2, 41)) + [78, 79])
    # The bar of the credit line.
    s.fill(24, 2, 24, 79, " ", BLACK, GREY)
    s.put(24, 3, "Il pendolo doppio rovesciato", BLACK)
    return s
