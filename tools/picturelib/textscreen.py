"""The text form of an 80 x 25 text screen: three grids (characters, foreground, background)
that a person edits in any text editor, and the 4000 bytes of screen memory they stand for."""

COLUMNS, ROWS = 80, 25
FENCE = "|"

# Code page 437 as the screen shows it: the control codes are the screen's symbols.
_LOW = ("\u2400☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")
CP437 = [_LOW[c] if c < 32 else "⌂" if c == 0x7F else bytes([c]).decode("cp437") for c in range(256)]
CODE_OF = {ch: code for code, ch in enumerate(CP437)}

HEADER = """\
# {title}
# An 80 x 25 text screen in three grids, line for line and column for column; each grid line
# stands between two | marks, so that blanks at its end are kept.
#   [characters]  the character of each cell, code page 437 written as Unicode (█ ▀ ▄ ═ ╔ ░ …)
#   [foreground]  the colour of each character, a hex digit 0-F
#   [background]  the colour behind it, a hex digit 0-7 (8-F: the colour 0-7 with the
#                 character blinking)
# Colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
#          8 dark grey, 9 light blue, A light green, B light cyan, C light red,
#          D light magenta, E yellow, F bright white.
# Lines starting with # are comments.
"""


class TextFormError(Exception):
    """A text form that does not describe a screen."""


def to_text(memory, title):
    """The text form of 4000 bytes of text screen memory."""
    if len(memory) < COLUMNS * ROWS * 2:
        raise TextFormError("a text screen needs %d bytes, there are %d" % (COLUMNS * ROWS * 2, len(memory)))
    grids = {"characters": [], "foreground": [], "background": []}
    for row in range(ROWS):
        cells = [(memory[2 * (row * COLUMNS + c)], memory[2 * (row * COLUMNS + c) + 1]) for c in range(COLUMNS)]
        grids["characters"].append("".join(CP437[code] for code, _ in cells))
        grids["foreground"].append("".join("%X" % (attribute & 15) for _, attribute in cells))
        grids["background"].append("".join("%X" % (attribute >> 4) for _, attribute in cells))
    lines = [HEADER.format(title=title)]
    for name, grid in grids.items():
        lines.append("[%s]\n" % name)
        lines.extend(FENCE + line + FENCE + "\n" for line in grid)
    return "".join(lines)


def from_text(text, source):
    """The 4000 bytes of screen memory a text form describes."""
    grids = {}
    current = None
    for number, line in enumerate(text.splitlines(), start=1):
        if line.startswith("#") or (current is None and not line.strip()):
            continue
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            current = stripped[1:-1]
            if current not in ("characters", "foreground", "background") or current in grids:
                raise TextFormError("%s:%d: unknown or repeated section %s" % (source, number, stripped))
            grids[current] = []
            continue
        if current is None:
            raise TextFormError("%s:%d: text before the first section" % (source, number))
        if not stripped and current != "characters":
            continue
        body = line.rstrip("\r\n")
        if len(body) < 2 or body[0] != FENCE or body[-1] != FENCE:
            raise TextFormError("%s:%d: a grid line must stand between two %s marks" % (source, number, FENCE))
        cells = body[1:-1]
        if len(cells) != COLUMNS:
            raise TextFormError("%s:%d: %d columns instead of %d" % (source, number, len(cells), COLUMNS))
        if len(grids[current]) == ROWS:
            raise TextFormError("%s:%d: more than %d lines in [%s]" % (source, number, ROWS, current))
        grids[current].append((number, cells))
    for name in ("characters", "foreground", "background"):
        if len(grids.get(name, [])) != ROWS:
            raise TextFormError("%s: [%s] needs %d lines, it has %d" % (source, name, ROWS, len(grids.get(name, []))))
    memory = bytearray()
    for row in range(ROWS):
        number, characters = grids["characters"][row]
        for column in range(COLUMNS):
            ch = characters[column]
            if ch not in CODE_OF:
                raise TextFormError("%s:%d: column %d: %r is not a code page 437 character"
                                    % (source, number, column + 1, ch))
            foreground = _digit(grids["foreground"][row], column, 15, source)
            background = _digit(grids["background"][row], column, 15, source)
            memory.append(CODE_OF[ch])
            memory.append((background << 4) | foreground)
    return bytes(memory)


def _digit(numbered_line, column, highest, source):
    number, line = numbered_line
    try:
        value = int(line[column], 16)
    except ValueError:
        value = -1
    if not 0 <= value <= highest:
        raise TextFormError("%s:%d: column %d: %r is not a colour digit" % (source, number, column + 1, line[column]))
    return value
