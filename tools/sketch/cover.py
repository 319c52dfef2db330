"""The lesson's cover: a teacher at the blackboard (cover colours: 0 black, 1 cyan, 2 magenta,
3 light grey), and the open mouth that the game puts over his own."""

import math

from canvas import Canvas, dither, FONT

BLACK, CYAN, MAGENTA, GREY = 0, 1, 2, 3

MOUTH_X, MOUTH_Y, MOUTH_W, MOUTH_H = 57, 99, 41, 33

HEAD_X, HEAD_Y, HEAD_RX, HEAD_RY = 77, 84, 41, 50

SMALL = {
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "=": FONT["="], "+": FONT["+"], "-": FONT["-"], " ": FONT[" "],
}


def letters(*fonts):
    merged = {}
    for f in fonts:
        merged.update(f)
    return merged


MIXED = letters(FONT, SMALL)


def head_shade(x, y):
    """Light from the upper left: grey, then a fine dither towards the right and below."""
    dx = (x - (HEAD_X - 14)) / HEAD_RX
    dy = (y - (HEAD_Y - 20)) / 66
    level = int(max(0.0, math.hypot(dx, dy) - 0.95) * 10)
    return dither(GREY, BLACK, min(level, 6))(x, y)


def head_inside(x, y):
    """A head with a round crown and a broader jaw."""
    dx = abs(x - HEAD_X) / (HEAD_RX + 0.5)
    if y < HEAD_Y:
        return dx ** 2 + ((HEAD_Y - y) / 46.5) ** 2 <= 1
    return dx ** 2.7 + ((y - HEAD_Y) / 54.5) ** 2.7 <= 1


def cover(mouth_open):
    c = Canvas(320, 200, BLACK)
    blackboard(c)
    teacher(c, mouth_open)
    return c


def teacher(c, mouth_open):
    # Shoulders and jacket, a cyan tweed, with the shirt and a magenta tie.
    c.poly([(8, 200), (14, 168), (40, 150), (114, 150), (140, 168), (146, 200)], dither(CYAN, BLACK, 5))
    c.poly([(52, 150), (102, 150), (92, 200), (62, 200)], GREY)            # shirt
    c.poly([(52, 150), (66, 150), (77, 172), (64, 200), (50, 200), (46, 160)], CYAN)   # lapels
    c.poly([(102, 150), (88, 150), (77, 172), (90, 200), (104, 200), (108, 160)], CYAN)
    c.line(52, 150, 64, 200, BLACK)
    c.line(102, 150, 90, 200, BLACK)
    c.poly([(72, 150), (82, 150), (80, 158), (74, 158)], MAGENTA)          # knot
    c.poly([(74, 158), (80, 158), (84, 188), (77, 196), (70, 188)], MAGENTA)
    c.line(77, 160, 77, 192, dither(MAGENTA, BLACK, 6))
    # Neck.
    c.rect(60, 128, 94, 150, dither(GREY, BLACK, 4))
    c.rect(60, 128, 94, 134, dither(GREY, BLACK, 8))
    c.poly([(52, 146), (62, 140), (77, 156), (92, 140), (102, 146), (102, 152), (77, 160), (52, 152)], GREY)  # collar
    c.line(62, 141, 77, 157, BLACK)
    c.line(92, 141, 77, 157, BLACK)
    # Ears.
    for side in (-1, 1):
        ex = HEAD_X + side * (HEAD_RX + 1)
        c.disc(ex, 88, 6, 11, head_shade)
        c.ring(ex, 88, 6, 11, BLACK)
        c.line(ex - side * 1, 82, ex - side * 1, 94, dither(GREY, BLACK, 8))
    # The head.
    for y in range(HEAD_Y - 48, HEAD_Y + 56):
        for x in range(HEAD_X - HEAD_RX - 1, HEAD_X + HEAD_RX + 2):
            if head_inside(x, y):
                edge = not all(head_inside(x + ex, y + ey) for ex, ey in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                c.set(x, y, BLACK if edge else head_shade)
    # Hair: grey tufts combed back over the ears, a bald crown.
    for side in (-1, 1):
        for i in range(9):
            x = HEAD_X + side * (HEAD_RX - 6 + (i % 2))
            y = 56 + i * 4
            c.line(x, y, x + side * 9, y + 5, GREY)
            c.line(x + side, y + 1, x + side * 10, y + 6, GREY)
            c.line(x + side * 2, y + 2, x + side * 9, y + 7, dither(GREY, BLACK, 8))
    # Brows, eyes and spectacles.
    for side in (-1, 1):
        ex = HEAD_X + side * 15
        inner, outer = (ex + 8, ex - 9) if side < 0 else (ex - 8, ex + 9)
        c.line(outer, 67, inner, 64, BLACK)
        c.line(outer, 68, inner, 65, BLACK)
        c.line(outer + side, 66, inner, 63, dither(GREY, BLACK, 9))
        c.disc(ex, 80, 6, 4, GREY)
        c.disc(ex + 1, 80, 3, 3, CYAN)
        c.disc(ex + 1, 80, 1, 1, BLACK)
        c.set(ex, 79, GREY)
        c.line(ex - 6, 77, ex + 6, 77, BLACK)              # upper lid
        c.ring(ex, 80, 12, 10, CYAN, 2)                    # rims
    c.rect(HEAD_X - 3, 78, HEAD_X + 3, 79, CYAN)          # bridge
    c.line(HEAD_X - 27, 78, HEAD_X - 36, 76, CYAN)        # sides to the ears
    c.line(HEAD_X + 27, 78, HEAD_X + 36, 76, CYAN)
    # Nose.
    c.line(HEAD_X + 2, 84, HEAD_X + 5, 98, dither(GREY, BLACK, 8))
    c.poly([(HEAD_X - 6, 99), (HEAD_X + 7, 99), (HEAD_X + 4, 103), (HEAD_X - 3, 103)], dither(GREY, BLACK, 5))
    c.set(HEAD_X - 4, 100, BLACK)
    c.set(HEAD_X + 5, 100, BLACK)
    mouth(c, mouth_open)
    # Chin.
    c.line(HEAD_X - 7, 128, HEAD_X + 7, 128, dither(GREY, BLACK, 6))


def mouth(c, mouth_open):
    if not mouth_open:
        c.line(HEAD_X - 11, 112, HEAD_X + 11, 112, BLACK)
        c.set(HEAD_X - 12, 111, BLACK)
        c.set(HEAD_X + 12, 111, BLACK)
        c.set(HEAD_X - 13, 110, BLACK)
        c.set(HEAD_X + 13, 110, BLACK)
        c.rect(HEAD_X - 9, 113, HEAD_X + 9, 115, MAGENTA)
        c.rect(HEAD_X - 7, 116, HEAD_X + 7, 116, MAGENTA)
        c.line(HEAD_X - 6, 119, HEAD_X + 6, 119, dither(GREY, BLACK, 7))
        return
    # Open: dark inside, the upper teeth, the tongue, the lips round it.
    c.disc(HEAD_X, 117, 12, 8, MAGENTA)
    c.disc(HEAD_X, 116, 10, 6, BLACK)
    c.rect(HEAD_X - 7, 111, HEAD_X + 7, 112, GREY)
    for x in range(HEAD_X - 6, HEAD_X + 7, 3):
        c.set(x, 112, BLACK)
    c.disc(HEAD_X, 120, 6, 2, MAGENTA)
    c.line(HEAD_X - 6, 127, HEAD_X + 6, 127, dither(GREY, BLACK, 7))


def blackboard(c):
    x0, y0, x1, y1 = 166, 14, 312, 150
    c.rect(x0 - 4, y0 - 4, x1 + 4, y1 + 4, GREY)
    c.rect(x0 - 3, y0 - 3, x1 + 3, y1 + 3, dither(GREY, BLACK, 6))
    c.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, GREY)
    c.rect(x0, y0, x1, y1, BLACK)
    c.rect(x0 - 8, y1 + 4, x1 + 8, y1 + 7, GREY)           # chalk ledge
    c.rect(x0 - 8, y1 + 8, x1 + 8, y1 + 8, dither(GREY, BLACK, 8))
    c.rect(x0 + 20, y1 + 2, x0 + 27, y1 + 3, GREY)          # chalk
    c.rect(x0 + 34, y1 + 2, x0 + 39, y1 + 3, MAGENTA)
    # Chalk: the title, the law and a pendulum on its cart.
    c.text(x0 + 12, y0 + 10, "LEZIONE", MAGENTA, scale=2, spacing=1)
    c.line(x0 + 12, y0 + 27, x0 + 12 + 91, y0 + 27, MAGENTA)
    c.text(x0 + 10, y0 + 40, "x = Ax + Bu", GREY, font=MIXED)
    c.rect(x0 + 12, y0 + 40, x0 + 12, y0 + 40, GREY)        # the dot of the derivative
    c.text(x0 + 10, y0 + 56, "u = -Kx", GREY, font=MIXED)
    # The pendulum sketch.
    px, py = x0 + 104, y0 + 118
    c.rect(px - 14, py - 8, px + 14, py, CYAN)
    c.rect(px - 13, py - 7, px + 13, py - 1, BLACK)
    c.ring(px - 8, py + 3, 3, 3, CYAN)
    c.ring(px + 8, py + 3, 3, 3, CYAN)
    c.line(x0 + 70, py + 7, x1 - 6, py + 7, GREY)
    hx, hy = px, py - 8
    ax, ay = hx - 10, hy - 34
    bx, by = ax + 14, ay - 32
    c.line(hx, hy, ax, ay, CYAN)
    c.line(ax, ay, bx, by, CYAN)
    c.disc(ax, ay, 4, 4, BLACK)
    c.ring(ax, ay, 4, 4, CYAN)
    c.disc(bx, by, 4, 4, BLACK)
    c.ring(bx, by, 4, 4, CYAN)
    c.line(px - 30, py - 20, px - 18, py - 20, MAGENTA)     # the force on the cart
    c.line(px - 18, py - 20, px - 22, py - 23, MAGENTA)
    c.line(px - 18, py - 20, px - 22, py - 17, MAGENTA)
    c.text(px - 40, py - 24, "u", MAGENTA, font=MIXED)
    # The subject, under the board.
    c.text(x0 + 8, 182, "TEORIA DEI SISTEMI", CYAN)


def mouth_sprite():
    """The open mouth: the mouth area of the cover drawn with the mouth open."""
    c = cover(True)
    sprite = Canvas(MOUTH_W, MOUTH_H)
    for y in range(MOUTH_H):
        for x in range(MOUTH_W):
            sprite.px[y][x] = c.px[MOUTH_Y + y][MOUTH_X + x]
    return sprite
