#!/usr/bin/env python3
"""Converts the pictures of Il Palindreto between their editable sources and the game's files.

  pictures.py build ART DATA        every file listed in ART/pictures.txt, from ART into DATA
  pictures.py check ART DATA        exit status 1 unless DATA holds what build would write
  pictures.py png-to-screen IN.png OUT --colours podium|cover
  pictures.py screen-to-png IN OUT.png --colours podium|cover
  pictures.py png-to-sprite IN.png OUT --colours podium|cover --values N
  pictures.py sprite-to-png IN OUT.png --colours podium|cover
  pictures.py text-to-screen IN.txt OUT
  pictures.py screen-to-text IN OUT.txt

A graphics picture is a PNG of 320 x 200 pixels, a sprite a PNG of its own size; either may use
only the four colours the game shows it with ("podium": cyan background, green, red, brown;
"cover": black background, cyan, magenta, light grey), and a fully transparent pixel is the
background. The text screen's editable form is described at the top of its file.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from picturelib import formats, png, textscreen  # noqa: E402
from picturelib.files import read, write  # noqa: E402

MANIFEST = "pictures.txt"


def png_values(path, colours):
    try:
        width, height, rows = png.read_png(read(path))
    except png.PngError as error:
        raise formats.FormatError("%s: %s" % (path, error)) from None
    return width, height, formats.pixel_values(width, height, rows, colours, path)


def png_to_screen(path, colours):
    width, height, values = png_values(path, colours)
    if (width, height) != (formats.WIDTH, formats.HEIGHT):
        raise formats.FormatError("%s: %d x %d pixels, a screen picture has 320 x 200" % (path, width, height))
    return formats.screen_image(formats.encode_graphics(values))


def png_to_sprite(path, colours, count):
    width, height, values = png_values(path, colours)
    return formats.sprite_file(formats.encode_sprite(width, height, values), count, path)


def values_png(width, height, values, colours):
    return png.write_palette_png(width, height, values, formats.COLOUR_SETS[colours])


def screen_to_png(path, colours):
    _, memory = formats.read_screen_image(read(path), path)
    memory = bytes(memory) + bytes(max(0, formats.MEMORY_BYTES - len(memory)))
    return values_png(formats.WIDTH, formats.HEIGHT, formats.decode_graphics(memory), colours)


def sprite_to_png(path, colours):
    width, height, values = formats.decode_sprite(formats.read_sprite_file(read(path), path), path)
    return values_png(width, height, values, colours)


def text_to_screen(path):
    try:
        memory = textscreen.from_text(read(path).decode("utf-8"), path)
    except UnicodeDecodeError as error:
        raise formats.FormatError("%s: not UTF-8 text (%s)" % (path, error)) from None
    except textscreen.TextFormError as error:
        raise formats.FormatError(str(error)) from None
    return formats.screen_image(memory)


def screen_to_text(path):
    _, memory = formats.read_screen_image(read(path), path)
    return textscreen.to_text(memory, os.path.basename(path)).encode("utf-8")


def manifest(art):
    """(data name, kind, source, colours, values) for each line of the manifest."""
    entries = []
    path = os.path.join(art, MANIFEST)
    for number, line in enumerate(read(path).decode("utf-8").splitlines(), start=1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        kinds = {"text": 3, "screen": 4, "sprite": 5}
        if fields[1:2] == [] or fields[1] not in kinds or len(fields) != kinds[fields[1]]:
            raise formats.FormatError("%s:%d: expected 'NAME text SOURCE', 'NAME screen SOURCE COLOURS' or "
                                      "'NAME sprite SOURCE COLOURS VALUES'" % (path, number))
        name, kind, source = fields[:3]
        colours = fields[3] if len(fields) > 3 else None
        if colours is not None and colours not in formats.COLOUR_SETS:
            raise formats.FormatError("%s:%d: unknown colours %s" % (path, number, colours))
        values = int(fields[4]) if len(fields) > 4 else None
        entries.append((name, kind, os.path.join(art, source), colours, values))
    return entries


def convert(entry):
    name, kind, source, colours, values = entry
    if kind == "text":
        return text_to_screen(source)
    if kind == "screen":
        return png_to_screen(source, colours)
    return png_to_sprite(source, colours, values)


def build(art, data):
    os.makedirs(data, exist_ok=True)
    for entry in manifest(art):
        write(os.path.join(data, entry[0]), convert(entry))


def check(art, data):
    stale = []
    for entry in manifest(art):
        target = os.path.join(data, entry[0])
        if not os.path.exists(target) or read(target) != convert(entry):
            stale.append(entry[0])
    if stale:
        print("data files that differ from what their sources in %s give: %s" % (art, " ".join(stale)))
        print("run: python3 tools/pictures.py build art data")
        return 1
    return 0


def main(arguments):
    parser = argparse.ArgumentParser(description="Converts the pictures of Il Palindreto.")
    commands = parser.add_subparsers(dest="command", required=True)
    for command in ("build", "check"):
        sub = commands.add_parser(command)
        sub.add_argument("art")
        sub.add_argument("data")
    for command in ("png-to-screen", "screen-to-png", "png-to-sprite", "sprite-to-png",
                    "text-to-screen", "screen-to-text"):
        sub = commands.add_parser(command)
        sub.add_argument("input")
        sub.add_argument("output")
        if "text" not in command:
            sub.add_argument("--colours", required=True, choices=sorted(formats.COLOUR_SETS))
        if command == "png-to-sprite":
            sub.add_argument("--values", type=int, required=True)
    options = parser.parse_args(arguments)
    try:
        if options.command == "build":
            build(options.art, options.data)
            return 0
        if options.command == "check":
            return check(options.art, options.data)
        if options.command == "png-to-screen":
            result = png_to_screen(options.input, options.colours)
        elif options.command == "screen-to-png":
            result = screen_to_png(options.input, options.colours)
        elif options.command == "png-to-sprite":
            result = png_to_sprite(options.input, options.colours, options.values)
        elif options.command == "sprite-to-png":
            result = sprite_to_png(options.input, options.colours)
        elif options.command == "text-to-screen":
            result = text_to_screen(options.input)
        else:
            result = screen_to_text(options.input)
        write(options.output, result)
        return 0
    except (formats.FormatError, OSError) as error:
        print("pictures.py: %s" % error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
