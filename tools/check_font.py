#!/usr/bin/env python3
"""Checks the 8x8 font in platform/FontArt.inc and renders it to PNG.

    python3 tools/check_font.py                      # check only
    python3 tools/check_font.py --png font.png       # check, then draw the 16x16 glyph sheet
    python3 tools/check_font.py --text "perché è" --png words.png
                                                     # check, then draw a line of text

--text may be given several times (one line each); the text is UTF-8 and is
mapped to code page 437. --scale sets the pixel size (4 by default).
Exit status 0 when the font is well formed, 1 otherwise.
"""

import argparse
import os
import re
import struct
import sys
import zlib

DEFAULT_FONT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'FontArt.inc'))

OPEN = 'R"FONT('
CLOSE = ')FONT"'
HEADER = re.compile(r'0x([0-9A-F]{2}) ([!-~][ -~]*[!-~]|[!-~])')
ROW = re.compile(r'[.#]{8}')

# Line positions of the box-drawing characters.
SINGLE_ROW = 3            # row of a single horizontal line
DOUBLE_ROWS = (2, 4)      # rows of a double horizontal line
SINGLE_COLS = (3, 4)      # columns of a single vertical line
DOUBLE_COLS = (1, 2, 5, 6)  # columns of a double vertical line

NONE, SINGLE, DOUBLE = 0, 1, 2

# Lines leaving each box-drawing glyph: (top, bottom, left, right).
BOX_EDGES = {
    0xB3: (SINGLE, SINGLE, NONE, NONE),      # │
    0xB4: (SINGLE, SINGLE, SINGLE, NONE),    # ┤
    0xB5: (SINGLE, SINGLE, DOUBLE, NONE),    # ╡
    0xB6: (DOUBLE, DOUBLE, SINGLE, NONE),    # ╢
    0xB7: (NONE, DOUBLE, SINGLE, NONE),      # ╖
    0xB8: (NONE, SINGLE, DOUBLE, NONE),      # ╕
    0xB9: (DOUBLE, DOUBLE, DOUBLE, NONE),    # ╣
    0xBA: (DOUBLE, DOUBLE, NONE, NONE),      # ║
    0xBB: (NONE, DOUBLE, DOUBLE, NONE),      # ╗
    0xBC: (DOUBLE, NONE, DOUBLE, NONE),      # ╝
    0xBD: (DOUBLE, NONE, SINGLE, NONE),      # ╜
    0xBE: (SINGLE, NONE, DOUBLE, NONE),      # ╛
    0xBF: (NONE, SINGLE, SINGLE, NONE),      # ┐
    0xC0: (SINGLE, NONE, NONE, SINGLE),      # └
    0xC1: (SINGLE, NONE, SINGLE, SINGLE),    # ┴
    0xC2: (NONE, SINGLE, SINGLE, SINGLE),    # ┬
    0xC3: (SINGLE, SINGLE, NONE, SINGLE),    # ├
    0xC4: (NONE, NONE, SINGLE, SINGLE),      # ─
    0xC5: (SINGLE, SINGLE, SINGLE, SINGLE),  # ┼
    0xC6: (SINGLE, SINGLE, NONE, DOUBLE),    # ╞
    0xC7: (DOUBLE, DOUBLE, NONE, SINGLE),    # ╟
    0xC8: (DOUBLE, NONE, NONE, DOUBLE),      # ╚
    0xC9: (NONE, DOUBLE, NONE, DOUBLE),      # ╔
    0xCA: (DOUBLE, NONE, DOUBLE, DOUBLE),    # ╩
    0xCB: (NONE, DOUBLE, DOUBLE, DOUBLE),    # ╦
    0xCC: (DOUBLE, DOUBLE, NONE, DOUBLE),    # ╠
    0xCD: (NONE, NONE, DOUBLE, DOUBLE),      # ═
    0xCE: (DOUBLE, DOUBLE, DOUBLE, DOUBLE),  # ╬
    0xCF: (SINGLE, NONE, DOUBLE, DOUBLE),    # ╧
    0xD0: (DOUBLE, NONE, SINGLE, SINGLE),    # ╨
    0xD1: (NONE, SINGLE, DOUBLE, DOUBLE),    # ╤
    0xD2: (NONE, DOUBLE, SINGLE, SINGLE),    # ╥
    0xD3: (DOUBLE, NONE, NONE, SINGLE),      # ╙
    0xD4: (SINGLE, NONE, NONE, DOUBLE),      # ╘
    0xD5: (NONE, SINGLE, NONE, DOUBLE),      # ╒
    0xD6: (NONE, DOUBLE, NONE, SINGLE),      # ╓
    0xD7: (DOUBLE, DOUBLE, SINGLE, SINGLE),  # ╫
    0xD8: (SINGLE, SINGLE, DOUBLE, DOUBLE),  # ╪
    0xD9: (SINGLE, NONE, SINGLE, NONE),      # ┘
    0xDA: (NONE, SINGLE, NONE, SINGLE),      # ┌
}

# Blocks, as functions telling whether pixel (row, column) is lit.
BLOCKS = {
    0xDB: ('full block', lambda r, c: True),
    0xDC: ('lower half block', lambda r, c: r >= 4),
    0xDD: ('left half block', lambda r, c: c <= 3),
    0xDE: ('right half block', lambda r, c: c >= 4),
    0xDF: ('upper half block', lambda r, c: r <= 3),
}

# Shades: lit pixels in the glyph and in each of its rows.
SHADES = {0xB0: ('light shade', 16, 2), 0xB1: ('medium shade', 32, 4), 0xB2: ('dark shade', 48, 6)}

BLANK = {0x00: 'null', 0x20: 'space', 0xFF: 'no-break space'}

UPPER = [ord(c) for c in 'ABCDEFGHIJKLMNOPQRSTUVWXYZ']
DIGITS = [ord(c) for c in '0123456789']
LOWER = [ord(c) for c in 'abcdefghijklmnopqrstuvwxyz']
DESCENDERS = [ord(c) for c in 'gjpqy']
X_HEIGHT_ONLY = [ord(c) for c in 'acegmnopqrsuvwxyz']  # nothing above the x-height
ASCENDERS = [ord(c) for c in 'bdfhkl']
TEXT = list(range(0x21, 0x7F))
# Accented letters of code page 437 (the upper-case ones included).
ACCENTED = list(range(0x80, 0x9B)) + list(range(0xA0, 0xA6))
# Letters with a ring on top; the ring sits on the letter.
RING = [0x86, 0x8F]
# Accented letters whose mark sits above the letter, apart from it.
MARK_ABOVE = [c for c in ACCENTED if c not in [0x80, 0x87, 0x91, 0x92] + RING]
ACUTE = [0x82, 0x90, 0xA0, 0xA1, 0xA2, 0xA3]
GRAVE = [0x85, 0x8A, 0x8D, 0x95, 0x97]
# Pairs that are easy to mix up and must stay clearly different.
CONFUSABLE = ['0O', '1l', '1I', 'lI', 'Il', '5S', '8B', '2Z', 'il', 'rn', 'ce', 'oa']

# Pictures of the code page 437 characters below 32 and of 127, for --text.
LOW_PICTURES = '\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c' \
               '\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc'


class Font:
    def __init__(self):
        self.names = {}
        self.glyphs = {}  # code -> list of 8 strings of 8 chars


def parse(path, errors):
    """Reads the font file; appends format problems to errors."""
    try:
        with open(path, encoding='ascii') as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        errors.append('%s: cannot read: %s' % (path, e))
        return None
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    else:
        errors.append('the file must end with a newline')
    if len(lines) < 3:
        errors.append('the file is too short')
        return None
    if not lines[0].startswith('// '):
        errors.append('line 1: expected a "// " comment saying what the file is')
    if lines[1] != OPEN:
        errors.append('line 2: expected %s on a line of its own' % OPEN)
    if lines[-1] != CLOSE:
        errors.append('last line: expected %s on a line of its own' % CLOSE)
    body = lines[2:-1]
    font = Font()
    expected = 0
    i = 0
    while i < len(body):
        where = 'line %d' % (i + 3)
        if expected == 256:
            errors.append('%s: unexpected line after the glyph 0xFF: %r' % (where, body[i]))
            return font
        m = HEADER.fullmatch(body[i])
        if not m:
            errors.append('%s: expected the header "0x%02X name", found %r' % (where, expected, body[i]))
            return font
        code = int(m.group(1), 16)
        if code != expected:
            errors.append('%s: expected code 0x%02X, found 0x%02X' % (where, expected, code))
            return font
        rows = body[i + 1:i + 9]
        for k, row in enumerate(rows):
            if not ROW.fullmatch(row):
                errors.append('line %d: 0x%02X row %d must be 8 characters of "." and "#", found %r'
                              % (i + k + 4, code, k, row))
                return font
        if len(rows) != 8:
            errors.append('0x%02X: fewer than 8 rows before the end of the font' % code)
            return font
        if i + 9 >= len(body) or body[i + 9] != '':
            errors.append('line %d: 0x%02X must be followed by exactly one empty line' % (i + 12, code))
            return font
        font.names[code] = m.group(2)
        font.glyphs[code] = rows
        expected += 1
        i += 10
    if expected != 256:
        errors.append('the font has %d glyphs, expected 256 (0x00 to 0xFF)' % expected)
    return font


def lit(glyph, r, c):
    return glyph[r][c] == '#'


def count(glyph):
    return sum(row.count('#') for row in glyph)


def row_lit(glyph, r):
    return '#' in glyph[r]


def col_lit(glyph, c):
    return any(row[c] == '#' for row in glyph)


def cols_of_row(glyph, r):
    return {c for c in range(8) if lit(glyph, r, c)}


def rows_of_col(glyph, c):
    return {r for r in range(8) if lit(glyph, r, c)}


def check_box(code, glyph, errors):
    top, bottom, left, right = BOX_EDGES[code]
    vertical = {NONE: set(), SINGLE: set(SINGLE_COLS), DOUBLE: set(DOUBLE_COLS)}
    horizontal = {NONE: set(), SINGLE: {SINGLE_ROW}, DOUBLE: set(DOUBLE_ROWS)}
    kind = {NONE: 'no line', SINGLE: 'a single line', DOUBLE: 'a double line'}
    name = '0x%02X' % code
    edges = [('top', cols_of_row(glyph, 0), vertical[top], top, 'columns'),
             ('bottom', cols_of_row(glyph, 7), vertical[bottom], bottom, 'columns'),
             ('left', rows_of_col(glyph, 0), horizontal[left], left, 'rows'),
             ('right', rows_of_col(glyph, 7), horizontal[right], right, 'rows')]
    for edge, found, want, line, unit in edges:
        if found != want:
            errors.append('%s: the %s edge must carry %s (lit %s %s), found %s'
                          % (name, edge, kind[line], unit, sorted(want) or 'none', sorted(found) or 'none'))
    # Each line must run straight in from its edge as far as the crossing lines.
    reach = []
    for c in vertical[top]:
        reach += [(r, c) for r in range(0, DOUBLE_ROWS[0] + 1)]
    for c in vertical[bottom]:
        reach += [(r, c) for r in range(DOUBLE_ROWS[1], 8)]
    for r in horizontal[left]:
        reach += [(r, c) for c in range(0, DOUBLE_COLS[1] + 1)]
    for r in horizontal[right]:
        reach += [(r, c) for c in range(DOUBLE_COLS[2], 8)]
    gaps = sorted(p for p in reach if not lit(glyph, *p))
    if gaps:
        errors.append('%s: broken line, unlit (row, column) %s' % (name, gaps))
    # Nothing but lines: every lit pixel lies on a line row or a line column.
    stray = sorted((r, c) for r in range(8) for c in range(8)
                   if lit(glyph, r, c) and r not in (SINGLE_ROW,) + DOUBLE_ROWS
                   and c not in SINGLE_COLS + DOUBLE_COLS)
    if stray:
        errors.append('%s: pixels off the lines at (row, column) %s' % (name, stray))
    # Every piece of line reaches the edge of the cell (no loose fragments).
    seen = set()
    for r in range(8):
        for c in range(8):
            if not lit(glyph, r, c) or (r, c) in seen:
                continue
            piece, todo = set(), [(r, c)]
            while todo:
                p = todo.pop()
                if p in piece:
                    continue
                piece.add(p)
                pr, pc = p
                for q in ((pr - 1, pc), (pr + 1, pc), (pr, pc - 1), (pr, pc + 1)):
                    if 0 <= q[0] < 8 and 0 <= q[1] < 8 and lit(glyph, *q) and q not in piece:
                        todo.append(q)
            seen |= piece
            if not any(pr in (0, 7) or pc in (0, 7) for pr, pc in piece):
                errors.append('%s: a piece of line at %s does not reach the edge' % (name, sorted(piece)[0]))


def check(font, errors):
    g = font.glyphs
    if len(g) != 256:
        return
    for code, name in BLANK.items():
        if count(g[code]):
            errors.append('0x%02X (%s) must be blank' % (code, name))
    for code in range(1, 255):
        if code != 0x20 and not count(g[code]):
            errors.append('0x%02X (%s) is blank' % (code, font.names[code]))

    for code in TEXT + ACCENTED:
        if code != ord('_') and col_lit(g[code], 7):
            errors.append('0x%02X (%s): column 7 must stay blank' % (code, font.names[code]))
    for code in UPPER + DIGITS:
        if row_lit(g[code], 7):
            errors.append('%r: row 7 must stay blank' % chr(code))
        if not row_lit(g[code], 0) or not row_lit(g[code], 6):
            errors.append('%r: must reach from row 0 to row 6' % chr(code))
    for code in LOWER:
        if code in DESCENDERS:
            if not row_lit(g[code], 7):
                errors.append('%r: the descender must reach row 7' % chr(code))
        elif row_lit(g[code], 7):
            errors.append('%r: row 7 must stay blank' % chr(code))
    for code in X_HEIGHT_ONLY:
        if row_lit(g[code], 0) or row_lit(g[code], 1) or not row_lit(g[code], 2):
            errors.append('%r: must start at row 2, the x-height' % chr(code))
    for code in ASCENDERS:
        if not row_lit(g[code], 0):
            errors.append('%r: the ascender must reach row 0' % chr(code))
    for code in [ord(c) for c in 'acemnorsuvwxz'] + UPPER + DIGITS:
        if not row_lit(g[code], 6):
            errors.append('%r: must sit on row 6' % chr(code))

    for code in MARK_ABOVE:
        glyph = g[code]
        gap = next((r for r in (1, 2, 3) if not row_lit(glyph, r)), None)
        if not row_lit(glyph, 0) or gap is None or not any(row_lit(glyph, r) for r in range(gap + 1, 8)):
            errors.append('0x%02X (%s): the mark must start on row 0, with a blank row between it and the letter'
                          % (code, font.names[code]))
    for code in RING:
        if not row_lit(g[code], 0) or '#.#' not in g[code][1]:
            errors.append('0x%02X (%s): the ring must be open in the middle on row 1' % (code, font.names[code]))
    for code in ACUTE + GRAVE:
        glyph = g[code]
        mean = [sum(cols_of_row(glyph, r)) / max(1, len(cols_of_row(glyph, r))) for r in (0, 1)]
        rising = mean[0] > mean[1]
        if (code in ACUTE) != rising:
            errors.append('0x%02X (%s): the accent leans the wrong way' % (code, font.names[code]))

    for a, b in CONFUSABLE:
        diff = sum(g[ord(a)][r][c] != g[ord(b)][r][c] for r in range(8) for c in range(8))
        if diff < 4:
            errors.append('%r and %r differ in only %d pixels' % (a, b, diff))
    seen = {}
    for code in range(1, 255):
        if code == 0x20:
            continue
        key = tuple(g[code])
        if key in seen:
            errors.append('0x%02X (%s) is drawn exactly like 0x%02X (%s)'
                          % (code, font.names[code], seen[key], font.names[seen[key]]))
        seen.setdefault(key, code)

    for code in BOX_EDGES:
        check_box(code, g[code], errors)
    for code, (name, want) in BLOCKS.items():
        bad = [(r, c) for r in range(8) for c in range(8) if lit(g[code], r, c) != want(r, c)]
        if bad:
            errors.append('0x%02X (%s): wrong pixels at (row, column) %s' % (code, name, bad))
    for code, (name, total, per_row) in SHADES.items():
        n = count(g[code])
        if n != total:
            errors.append('0x%02X (%s): %d lit pixels, expected %d' % (code, name, n, total))
        rows = [g[code][r].count('#') for r in range(8)]
        if any(k != per_row for k in rows):
            errors.append('0x%02X (%s): uneven rows %s, expected %d lit in each' % (code, name, rows, per_row))
    square = g[0xFE]
    cells = [(r, c) for r in range(8) for c in range(8) if lit(square, r, c)]
    rs = [r for r, _ in cells]
    cs = [c for _, c in cells]
    if cells:
        h, w = max(rs) - min(rs) + 1, max(cs) - min(cs) + 1
        if len(cells) != h * w or h != w or min(rs) == 0 or min(cs) == 0 or max(rs) == 7 or max(cs) == 7:
            errors.append('0xFE (black square): must be a solid square clear of the cell edges')


def write_png(path, width, height, pixel):
    """Writes an RGB PNG; pixel(x, y) returns an (r, g, b) tuple."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


INK = (230, 230, 230)
PAPER = (0, 0, 0)
PAPER_ALT = (28, 28, 64)  # every other cell of the sheet, to show the cell bounds


def render_sheet(font, path, scale):
    size = 16 * 8 * scale

    def pixel(x, y):
        gx, gy = x // scale, y // scale
        code = (gy // 8) * 16 + gx // 8
        if lit(font.glyphs[code], gy % 8, gx % 8):
            return INK
        return PAPER_ALT if (gx // 8 + gy // 8) % 2 else PAPER

    write_png(path, size, size, pixel)


def to_cp437(text):
    codes = []
    for ch in text:
        if ch in LOW_PICTURES:
            codes.append(LOW_PICTURES.index(ch) + 1)
        elif ch == '\u2302':
            codes.append(0x7F)
        else:
            try:
                codes.append(ch.encode('cp437')[0])
            except UnicodeEncodeError:
                codes.append(ord('?'))
    return codes


def render_text(font, lines, path, scale):
    codes = [to_cp437(line) for line in lines]
    columns = max(1, max(len(c) for c in codes))
    width, height = (columns + 2) * 8 * scale, (len(codes) + 2) * 8 * scale

    def pixel(x, y):
        gx, gy = x // scale - 8, y // scale - 8
        row, col = gy // 8, gx // 8
        if gx < 0 or gy < 0 or row >= len(codes) or col >= len(codes[row]):
            return PAPER
        return INK if lit(font.glyphs[codes[row][col]], gy % 8, gx % 8) else PAPER

    write_png(path, width, height, pixel)


def main():
    parser = argparse.ArgumentParser(description='Check the 8x8 font and render it to PNG.')
    parser.add_argument('--font', default=DEFAULT_FONT, help='font file (default: platform/FontArt.inc)')
    parser.add_argument('--png', help='write a PNG: the 16x16 glyph sheet, or the --text lines')
    parser.add_argument('--text', action='append', help='a line of UTF-8 text to render (repeatable)')
    parser.add_argument('--scale', type=int, default=4, help='screen pixels per font pixel (default 4)')
    args = parser.parse_args()
    if args.text and not args.png:
        parser.error('--text needs --png')
    if args.scale < 1:
        parser.error('--scale must be at least 1')

    errors = []
    font = parse(args.font, errors)
    if font is not None and not errors:
        check(font, errors)
    for e in errors:
        print('check_font: ' + e, file=sys.stderr)
    if errors:
        print('check_font: %d problem(s) in %s' % (len(errors), args.font), file=sys.stderr)
        return 1
    if args.png:
        if args.text:
            render_text(font, args.text, args.png, args.scale)
        else:
            render_sheet(font, args.png, args.scale)
        print('check_font: wrote %s' % args.png)
    print('check_font: %s is well formed (256 glyphs)' % args.font)
    return 0


if __name__ == '__main__':
    sys.exit(main())
