"""The game's binary and text formats: graphics screen memory, screen-image files, sprite files."""

import struct

WIDTH, HEIGHT = 320, 200
MEMORY_BYTES = 16384
ODD_ROWS_OFFSET = 8192
BYTES_PER_ROW = 80
TEXT_BYTES = 4000
MARKER = 0xFD
SEGMENT = 0xB800

# The 16 colours of the text palette, as the game's renderer shows them.
TEXT_COLOURS = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

# The colours of pixel values 0 to 3 in each setting the game shows its pictures with:
# "podium" is background colour 3 with palette 0, "cover" background 0 with palette 1.
COLOUR_SETS = {
    "podium": [TEXT_COLOURS[3], TEXT_COLOURS[2], TEXT_COLOURS[4], TEXT_COLOURS[6]],
    "cover": [TEXT_COLOURS[0], TEXT_COLOURS[3], TEXT_COLOURS[5], TEXT_COLOURS[7]],
}
COLOUR_NAMES = {
    "podium": ["cyan (background)", "green", "red", "brown"],
    "cover": ["black (background)", "cyan", "magenta", "light grey"],
}


class FormatError(Exception):
    """A picture or a data file that does not fit its format."""


def pixel_values(width, height, rgba_rows, colours, source):
    """The pixel values 0-3 of an RGBA picture whose colours must be those of the set;
    a fully transparent pixel is value 0."""
    lookup = {colour: value for value, colour in enumerate(COLOUR_SETS[colours])}
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r, g, b, a = rgba_rows[y][x]
            if a == 0:
                row.append(0)
                continue
            value = lookup.get((r, g, b))
            if a != 255 or value is None:
                allowed = ", ".join("%s #%02X%02X%02X" % ((name,) + colour)
                                    for name, colour in zip(COLOUR_NAMES[colours], COLOUR_SETS[colours]))
                raise FormatError("%s: pixel (%d, %d) has colour #%02X%02X%02X alpha %d; the picture may use only %s"
                                  % (source, x, y, r, g, b, a, allowed))
            row.append(value)
        rows.append(row)
    return rows


# --- graphics screen memory ---

def row_offset(y):
    return (y & 1) * ODD_ROWS_OFFSET + (y >> 1) * BYTES_PER_ROW


def encode_graphics(values):
    """320 x 200 pixel values as the 16384 bytes of graphics screen memory."""
    memory = bytearray(MEMORY_BYTES)
    for y in range(HEIGHT):
        base = row_offset(y)
        for x in range(WIDTH):
            memory[base + x // 4] |= (values[y][x] & 3) << (6 - 2 * (x % 4))
    return bytes(memory)


def decode_graphics(memory):
    return [[(memory[row_offset(y) + x // 4] >> (6 - 2 * (x % 4))) & 3 for x in range(WIDTH)]
            for y in range(HEIGHT)]


# --- screen-image files ---

def screen_image(memory, offset=0):
    """A screen-image file: marker, segment, offset, length, then the bytes."""
    return struct.pack("<BHHH", MARKER, SEGMENT, offset, len(memory)) + bytes(memory)


def read_screen_image(data, source):
    """(offset, bytes) of a screen-image file."""
    if len(data) < 7 or data[0] != MARKER:
        raise FormatError("%s: not a screen image (no FD marker)" % source)
    _, _, offset, length = struct.unpack("<BHHH", data[:7])
    if len(data) < 7 + length:
        raise FormatError("%s: %d bytes of image instead of %d" % (source, len(data) - 7, length))
    return offset, data[7:7 + length]


# --- sprite images and sprite files ---

def encode_sprite(width, height, values):
    """The 16-bit elements of a put-able image: width in bits, height, then the rows, four
    pixels a byte with the leftmost in the high bits, two bytes an element, the earlier low."""
    row_bytes = (2 * width + 7) // 8
    data = bytearray()
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(width):
            row[x // 4] |= (values[y][x] & 3) << (6 - 2 * (x % 4))
        data += row
    if len(data) % 2:
        data.append(0)
    elements = [2 * width, height]
    for i in range(0, len(data), 2):
        word = data[i] | (data[i + 1] << 8)
        elements.append(word - 0x10000 if word >= 0x8000 else word)
    return elements


def decode_sprite(elements, source):
    """(width, height, values) of a put-able image."""
    if len(elements) < 2 or elements[0] <= 0 or elements[0] % 2 or elements[1] <= 0:
        raise FormatError("%s: no image size at the start (%s)" % (source, elements[:2]))
    width, height = elements[0] // 2, elements[1]
    row_bytes = (2 * width + 7) // 8
    data = bytearray()
    for element in elements[2:]:
        data += struct.pack("<H", element & 0xFFFF)
    if len(data) < row_bytes * height:
        raise FormatError("%s: a %d x %d image needs %d values, there are %d"
                          % (source, width, height, sprite_values(width, height), len(elements)))
    values = [[(data[y * row_bytes + x // 4] >> (6 - 2 * (x % 4))) & 3 for x in range(width)]
              for y in range(height)]
    return width, height, values


def sprite_values(width, height):
    return 2 + ((2 * width + 7) // 8 * height + 1) // 2


def sprite_file(elements, count, source, per_line=8):
    """The text of a sprite file of exactly count values: the image, then zeros."""
    if len(elements) > count:
        raise FormatError("%s: the image needs %d values, its sprite file holds %d" % (source, len(elements), count))
    padded = list(elements) + [0] * (count - len(elements))
    lines = [",".join(str(v) for v in padded[i:i + per_line]) for i in range(0, count, per_line)]
    return ("\n".join(lines) + "\n").encode("ascii")


def read_sprite_file(data, source):
    """The integers of a sprite file, separated by commas, blanks or line ends."""
    values = []
    for item in data.decode("latin-1").replace(",", " ").split():
        try:
            value = int(item)
        except ValueError:
            raise FormatError("%s: %r is not a whole number" % (source, item)) from None
        if not -32768 <= value <= 32767:
            raise FormatError("%s: %d is outside -32768..32767" % (source, value))
        values.append(value)
    return values
