"""A small pixel canvas for drawing four-colour pictures: shapes, dither patterns, lettering."""

import math

# 4 x 4 ordered-dither thresholds.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(a, b, level):
    """A pattern of value b on value a; level 0 (all a) to 16 (all b)."""
    return lambda x, y: b if BAYER[y % 4][x % 4] < level else a


def stripes(a, b, period, on):
    """Horizontal stripes: value b on the first `on` rows of each period."""
    return lambda x, y: b if y % period < on else a


class Canvas:
    def __init__(self, width, height, value=0):
        self.width, self.height = width, height
        self.px = [[value] * width for _ in range(height)]

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.px[y][x]
        return 0

    def set(self, x, y, value):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = value(x, y) if callable(value) else value

    def rect(self, x0, y0, x1, y1, value):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.set(x, y, value)

    def line(self, x0, y0, x1, y1, value, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        half = (width - 1) / 2
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if width == 1:
                self.set(x, y, value)
            else:
                self.disc(x, y, half, half, value)

    def disc(self, cx, cy, rx, ry, value):
        """A filled ellipse."""
        for y in range(int(math.floor(cy - ry)), int(math.ceil(cy + ry)) + 1):
            for x in range(int(math.floor(cx - rx)), int(math.ceil(cx + rx)) + 1):
                dx = (x - cx) / (rx + 0.5)
                dy = (y - cy) / (ry + 0.5)
                if dx * dx + dy * dy <= 1.0:
                    self.set(x, y, value)

    def ring(self, cx, cy, rx, ry, value, thickness=1.0):
        for y in range(int(math.floor(cy - ry - 1)), int(math.ceil(cy + ry + 1)) + 1):
            for x in range(int(math.floor(cx - rx - 1)), int(math.ceil(cx + rx + 1)) + 1):
                outer = ((x - cx) / (rx + 0.5)) ** 2 + ((y - cy) / (ry + 0.5)) ** 2
                inner = ((x - cx) / max(rx - thickness + 0.5, 0.1)) ** 2 + ((y - cy) / max(ry - thickness + 0.5, 0.1)) ** 2
                if outer <= 1.0 < inner:
                    self.set(x, y, value)

    def poly(self, points, value):
        """A filled polygon, by the pixel centres inside it."""
        ys = [p[1] for p in points]
        for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
            yc = y + 0.5
            crossings = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    crossings.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(int(math.ceil(left - 0.5)), int(math.floor(right - 0.5)) + 1):
                    self.set(x, y, value)

    def text(self, x, y, string, value, scale=1, spacing=1, font=None):
        """Letters of the 5 x 7 font, each pixel a scale x scale block."""
        font = font or FONT
        for ch in string:
            glyph = font.get(ch, font[" "])
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale - 1,
                                  y + (row + 1) * scale - 1, value)
            x += (len(glyph[0]) + spacing) * scale
        return x

    def blit(self, other, x0, y0, transparent=None):
        for y in range(other.height):
            for x in range(other.width):
                v = other.px[y][x]
                if v != transparent:
                    self.set(x0 + x, y0 + y, v)


def text_width(string, scale=1, spacing=1, font=None):
    font = font or FONT
    return sum((len(font.get(ch, font[" "])[0]) + spacing) * scale for ch in string) - spacing * scale


def _font(art):
    glyphs = {}
    for block in art.strip("\n").split("\n\n"):
        lines = block.split("\n")
        glyphs[lines[0][0]] = lines[1:]
    return glyphs


FONT = _font("""
 
.....
.....
.....
.....
.....
.....
.....

A
.###.
#...#
#...#
#####
#...#
#...#
#...#

B
####.
#...#
#...#
####.
#...#
#...#
####.

C
.###.
#...#
#....
#....
#....
#...#
.###.

D
####.
#...#
#...#
#...#
#...#
#...#
####.

E
#####
#....
#....
####.
#....
#....
#####

F
#####
#....
#....
####.
#....
#....
#....

G
.###.
#...#
#....
#.###
#...#
#...#
.####

H
#...#
#...#
#...#
#####
#...#
#...#
#...#

I
###
.#.
.#.
.#.
.#.
.#.
###

K
#...#
#..#.
#.#..
##...
#.#..
#..#.
#...#

L
#....
#....
#....
#....
#....
#....
#####

M
#...#
##.##
#.#.#
#.#.#
#...#
#...#
#...#

N
#...#
##..#
#.#.#
#..##
#...#
#...#
#...#

O
.###.
#...#
#...#
#...#
#...#
#...#
.###.

P
####.
#...#
#...#
####.
#....
#....
#....

R
####.
#...#
#...#
####.
#.#..
#..#.
#...#

S
.####
#....
#....
.###.
....#
....#
####.

T
#####
..#..
..#..
..#..
..#..
..#..
..#..

U
#...#
#...#
#...#
#...#
#...#
#...#
.###.

V
#...#
#...#
#...#
#...#
#...#
.#.#.
..#..

X
#...#
#...#
.#.#.
..#..
.#.#.
#...#
#...#

Z
#####
....#
...#.
..#..
.#...
#....
#####

0
.###.
#...#
#..##
#.#.#
##..#
#...#
.###.

1
..#..
.##..
..#..
..#..
..#..
..#..
.###.

2
.###.
#...#
....#
...#.
..#..
.#...
#####

3
#####
...#.
..#..
...#.
....#
#...#
.###.

=
.....
.....
#####
.....
#####
.....
.....

+
.....
..#..
..#..
#####
..#..
..#..
.....

-
.....
.....
.....
#####
.....
.....
.....

.
.
.
.
.
.
.
#

!
#
#
#
#
#
.
#
""")
