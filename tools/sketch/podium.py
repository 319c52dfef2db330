"""The podium picture, its three figures and the two waving flags (podium colours:
0 sky cyan, 1 green, 2 red, 3 brown)."""

import math

from canvas import Canvas, dither

SKY, GREEN, RED, BROWN = 0, 1, 2, 3

FIGURE_W, FIGURE_H = 32, 64
FLAG_W, FLAG_H = 24, 25
GROUND_Y = 184
# Where the game puts the figures and the flags.
FIGURE_SPOTS = {"left": (185, 92), "centre": (221, 84), "right": (257, 100)}
FLAG_SPOTS = [(23, 27), (47, 19), (71, 35)]
BLOCKS = {  # x0, x1 of each step; its top is where the figure's feet stand
    "left": (183, 218), "centre": (219, 254), "right": (255, 290)}


def step_top(spot):
    return FIGURE_SPOTS[spot][1] + FIGURE_H


# --- the podium picture ---

def podium_picture():
    c = Canvas(320, 200, SKY)
    # Far hills, a wood and the field.
    for x in range(320):
        hill = 174 - 3 * math.sin(x / 37.0) - 2 * math.sin(x / 13.0 + 1.0)
        for y in range(int(hill), GROUND_Y):
            c.set(x, y, dither(SKY, GREEN, 6 + (y - int(hill)) // 2))
    for x0 in range(-6, 330, 11):
        top = 167 + 2 * math.sin(x0 * 1.7)
        c.disc(x0 + 5, top + 6, 6, 6, dither(GREEN, BROWN, 3))
        c.rect(x0 + 5, top + 11, x0 + 5, GROUND_Y, BROWN)
    c.rect(0, GROUND_Y, 319, 199, GREEN)
    for y in range(GROUND_Y, 200):
        for x in range(320):
            # Mown stripes running into the distance.
            if ((x + (y - GROUND_Y) * 3) // 24) % 2 == 0:
                c.set(x, y, dither(GREEN, BROWN, 3))
    c.rect(0, GROUND_Y, 319, GROUND_Y, dither(GREEN, BROWN, 8))

    # A red carpet running to the podium.
    c.poly([(150, 199), (178, GROUND_Y), (296, GROUND_Y), (318, 199)], RED)
    c.poly([(152, 199), (179, GROUND_Y + 1), (181, GROUND_Y + 1), (156, 199)], BROWN)
    c.poly([(314, 199), (294, GROUND_Y + 1), (296, GROUND_Y + 1), (318, 199)], BROWN)

    # The three steps: a red top, a brown front with its number, a shaded side.
    for spot, number in (("left", "2"), ("centre", "1"), ("right", "3")):
        x0, x1 = BLOCKS[spot]
        top = step_top(spot)
        c.rect(x0, top, x1, GROUND_Y, BROWN)
        c.rect(x0, top, x1, top + 2, RED)
        c.rect(x0, top + 3, x1, top + 3, dither(BROWN, RED, 8))
        c.rect(x1 - 3, top + 4, x1, GROUND_Y, dither(BROWN, RED, 4))
        c.rect(x0, top + 4, x0, GROUND_Y, dither(BROWN, RED, 6))
        digit = DIGITS[number]
        dx = (x0 + x1) // 2 - 5
        dy = top + 4 + (GROUND_Y - top - 4 - 14) // 2
        for row, bits in enumerate(digit):
            for col, bit in enumerate(bits):
                if bit == "#":
                    c.rect(dx + 2 * col, dy + 2 * row, dx + 2 * col + 1, dy + 2 * row + 1, SKY)
    # The seams between the steps.
    for x in (218, 254):
        c.rect(x, step_top("left" if x == 218 else "right"), x, GROUND_Y, dither(BROWN, RED, 10))

    # The cup above the winner.
    trophy(c, 237, 22)

    # Flagpoles from under each flag down to the ground, with a brown stand at the foot.
    for (x, y) in FLAG_SPOTS:
        c.rect(x + 1, y + FLAG_H, x + 2, GROUND_Y + 3, BROWN)
        c.rect(x + 3, y + FLAG_H, x + 3, GROUND_Y + 3, dither(BROWN, RED, 6))
        c.rect(x - 2, GROUND_Y + 2, x + 6, GROUND_Y + 4, BROWN)

    balloon(c, 142, 52)

    # A few birds far away.
    for (bx, by) in ((130, 30), (143, 24), (152, 34), (290, 40)):
        for dx, dy in ((-3, 1), (-2, 0), (-1, 0), (0, 1), (1, 0), (2, 0), (3, 1)):
            c.set(bx + dx, by + dy, BROWN)
    return c


DIGITS = {
    "1": [".##..", "###..", ".##..", ".##..", ".##..", ".##..", "####."],
    "2": [".###.", "##.##", "...##", "..##.", ".##..", "##...", "#####"],
    "3": ["####.", "...##", "...##", ".###.", "...##", "...##", "####."],
}


def trophy(c, cx, top):
    """A cup on its foot: brown with red light on its left."""
    cup = lambda x, y: RED if cx - 8 + (y - top) // 7 <= x <= cx - 7 + (y - top) // 7 else BROWN
    for y in range(top, top + 26):
        half = 13 - ((y - top) ** 2) // 52
        c.rect(cx - half, y, cx + half, y, cup)
    c.rect(cx - 14, top - 2, cx + 14, top, BROWN)
    c.rect(cx - 12, top - 1, cx + 12, top - 1, RED)
    # Handles.
    c.ring(cx - 15, top + 8, 5, 7, BROWN, 2)
    c.ring(cx + 15, top + 8, 5, 7, BROWN, 2)
    c.rect(cx - 11, top, cx + 11, top + 8, cup)
    # Stem and foot.
    c.rect(cx - 2, top + 26, cx + 2, top + 36, BROWN)
    c.rect(cx - 2, top + 26, cx - 1, top + 36, RED)
    c.rect(cx - 7, top + 37, cx + 7, top + 39, BROWN)
    c.rect(cx - 10, top + 40, cx + 10, top + 45, BROWN)
    c.rect(cx - 10, top + 40, cx + 10, top + 40, RED)
    c.rect(cx - 7, top + 42, cx + 7, top + 43, dither(BROWN, RED, 8))
    # A star on the cup.
    star(c, cx, top + 11, 5, SKY)


def balloon(c, cx, cy):
    """A hot-air balloon in red and green gores with its basket."""
    rx, ry = 15, 16
    for y in range(cy - ry, cy + ry + 4):
        for x in range(cx - rx, cx + rx + 1):
            dy = (y - cy) / ry
            # Round above, narrowing to the mouth below.
            width = rx * math.sqrt(max(0.0, 1 - dy * dy)) if dy < 0.3 else rx * 0.954 * (1 - (dy - 0.3) / 0.95) + 2
            if abs(x - cx) <= width:
                u = (x - cx) / max(width, 1)
                gore = int((math.asin(max(-1, min(1, u))) / math.pi + 0.5) * 6)
                c.set(x, y, RED if gore % 2 == 0 else GREEN)
    mouth = cy + ry + 3
    c.rect(cx - 3, mouth + 1, cx + 3, mouth + 1, BROWN)
    c.line(cx - 3, mouth + 1, cx - 3, mouth + 6, BROWN)
    c.line(cx + 3, mouth + 1, cx + 3, mouth + 6, BROWN)
    c.rect(cx - 3, mouth + 6, cx + 3, mouth + 10, BROWN)
    c.rect(cx - 3, mouth + 7, cx + 3, mouth + 7, RED)


def star(c, cx, cy, r, value):
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        radius = r if i % 2 == 0 else r * 0.45
        points.append((cx + radius * math.cos(angle) * 1.2, cy + radius * math.sin(angle)))
    c.poly(points, value)


# --- the flags ---

def flag_frame(kind, phase):
    """One frame of a flag on the top of its pole; phase -1, 0 or 1 of its waving."""
    c = Canvas(FLAG_W, FLAG_H, SKY)
    c.rect(1, 2, 2, FLAG_H - 1, BROWN)        # the pole
    c.rect(3, 3, 3, FLAG_H - 1, dither(BROWN, RED, 6))
    c.disc(1.5, 1, 1.5, 1, RED)               # its knob
    length = FLAG_W - 4
    height = 13
    for i in range(length):
        x = 4 + i
        t = i / (length - 1)
        # A wave that runs along the cloth and grows towards its free end.
        angle = 2.2 * math.pi * t - phase * 1.4
        offset = 3.2 * t * math.sin(angle) + 1.0 * phase * t
        slope = math.cos(angle)
        top = 3 + offset
        bottom = top + height + 1.5 * t
        for y in range(int(round(top)), int(round(bottom)) + 1):
            c.set(x, y, cloth(kind, i, y - top, bottom - top, slope))
    return c


def cloth(kind, i, y, height, slope):
    shaded = slope < -0.75 and kind == 'none'
    if kind == "tricolour":
        band = i * 3 // (FLAG_W - 4)
        if band == 1:
            # The middle band shows the sky's light between two fine hems.
            return BROWN if y < 1 or y > height - 1 else SKY
        return BROWN if shaded and (int(y) + i) % 2 == 0 else GREEN if band == 0 else RED
    # The second flag: a green cross on red.
    cross = 5 <= i <= 7 or abs(y - height * 0.45) < 1.6
    colour = GREEN if cross else RED
    return BROWN if shaded and (int(y) + i) % 2 == 0 else colour


def flags():
    """The six frames: the tricolour in three phases, then the pennant in three."""
    return [flag_frame("tricolour", p) for p in (-1, 0, 1)] + [flag_frame("cross", p) for p in (-1, 0, 1)]


# --- the figures ---

def figure(number):
    """Podium figure 1, 2 (the player, arms up) or 3, with feet on the bottom row."""
    c = Canvas(FIGURE_W, FIGURE_H, SKY)
    cx = 16
    skin, hair = BROWN, RED
    shirt = {1: GREEN, 2: RED, 3: GREEN}[number]
    shorts = {1: RED, 2: GREEN, 3: GREEN}[number]
    head_top = 6
    # Head and hair.
    c.disc(cx, head_top + 7, 5, 7, skin)
    c.rect(cx - 5, head_top, cx + 5, head_top + 2, hair)
    c.disc(cx, head_top + 2, 5, 3, hair)
    if number == 1:
        c.rect(cx - 6, head_top + 2, cx - 5, head_top + 7, hair)
        c.rect(cx + 5, head_top + 2, cx + 6, head_top + 7, hair)
    if number == 3:
        # A red cap with its peak.
        c.disc(cx, head_top + 2, 6, 3, RED)
        c.rect(cx - 6, head_top + 2, cx + 6, head_top + 3, RED)
        c.rect(cx + 1, head_top + 4, cx + 9, head_top + 4, RED)
        c.rect(cx - 6, head_top + 4, cx + 0, head_top + 4, dither(RED, BROWN, 8))
    c.set(cx - 2, head_top + 7, SKY)          # eyes
    c.set(cx + 2, head_top + 7, SKY)
    c.rect(cx - 2, head_top + 11, cx + 2, head_top + 11, RED if number != 2 else GREEN)   # smile
    c.set(cx - 3, head_top + 10, RED if number != 2 else GREEN)
    c.set(cx + 3, head_top + 10, RED if number != 2 else GREEN)
    # Neck and body.
    c.rect(cx - 1, head_top + 14, cx + 1, head_top + 15, skin)
    body_top = head_top + 16
    c.poly([(cx - 7, body_top), (cx + 8, body_top), (cx + 6, body_top + 20), (cx - 5, body_top + 20)], shirt)
    c.rect(cx - 1, body_top, cx + 1, body_top + 2, skin)  # open collar
    if number == 3:
        for y in range(body_top + 3, body_top + 20, 4):
            c.rect(cx - 7, y, cx + 8, y + 1, lambda x, yy: RED if c.get(x, yy) == GREEN else c.get(x, yy))
    # A belt.
    c.rect(cx - 5, body_top + 19, cx + 6, body_top + 19, BROWN)
    # Shorts and legs.
    hip = body_top + 20
    c.rect(cx - 5, hip, cx + 6, hip + 6, shorts)
    c.rect(cx, hip + 3, cx + 1, hip + 6, SKY if shorts != SKY else GREEN)
    legs_bottom = FIGURE_H - 3
    c.rect(cx - 4, hip + 7, cx - 2, legs_bottom, skin)
    c.rect(cx + 3, hip + 7, cx + 5, legs_bottom, skin)
    # Shoes on the bottom rows.
    c.rect(cx - 6, FIGURE_H - 2, cx - 1, FIGURE_H - 1, RED if shorts != RED else GREEN)
    c.rect(cx + 2, FIGURE_H - 2, cx + 7, FIGURE_H - 1, RED if shorts != RED else GREEN)
    # Arms: the player's raised in victory, the others clapping or waving.
    shoulder_y = body_top + 2
    if number == 2:
        for side in (-1, 1):
            sx = cx + side * 7
            c.line(sx, shoulder_y, sx + side * 6, shoulder_y - 10, shirt, 3)
            c.line(sx + side * 6, shoulder_y - 10, sx + side * 9, shoulder_y - 20, skin, 3)
            c.disc(sx + side * 9, shoulder_y - 22, 2, 2, skin)
    elif number == 1:
        c.line(cx - 7, shoulder_y, cx - 10, shoulder_y + 10, shirt, 3)
        c.line(cx - 10, shoulder_y + 10, cx - 9, shoulder_y + 19, skin, 3)
        c.line(cx + 8, shoulder_y, cx + 12, shoulder_y - 6, shirt, 3)
        c.line(cx + 12, shoulder_y - 6, cx + 13, shoulder_y - 15, skin, 3)
        c.disc(cx + 13, shoulder_y - 17, 2, 2, skin)
    else:
        for side in (-1, 1):
            sx = cx + side * 7
            c.line(sx, shoulder_y, sx + side * 3, shoulder_y + 9, shirt, 3)
            c.line(sx + side * 3, shoulder_y + 9, cx + side * 2, shoulder_y + 14, skin, 3)
    return c


def figures():
    return [figure(n) for n in (1, 2, 3)]


# --- how the game shows them ---

def ceremony(place, frame):
    """The podium as the game shows it for a place, with the flags in one of the four frames."""
    picture = podium_picture()
    order = {1: (1, 2, 3), 2: (2, 3, 1), 3: (3, 1, 2)}[place]
    people = figures()
    for spot, number in zip(("left", "centre", "right"), order):
        x0, y0 = FIGURE_SPOTS[spot]
        f = people[number - 1]
        for y in range(f.height):
            for x in range(f.width):
                picture.px[y0 + y][x0 + x] ^= f.px[y][x]
    frames = flags()
    table = [(1, 5, 3), (2, 6, 2), (3, 5, 1), (2, 4, 2)][frame - 1]
    for (x0, y0), number in zip(FLAG_SPOTS, table):
        picture.blit(frames[number - 1], x0, y0)
    return picture
