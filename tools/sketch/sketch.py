#!/usr/bin/env python3
"""Draws the first version of every picture of the game into a folder, in the editable forms
that tools/pictures.py converts: PNG files and the text form of the title picture.

  python3 tools/sketch/sketch.py FOLDER [--previews FOLDER]

The pictures in art/ began as this script's drawing and are the sources from then on: edit
them there with any paint program or text editor. Run this only into a scratch folder, to
start a picture again from its drawing; --previews also writes each graphics picture as a
4:3 display shows it, and the podium ceremony with its figures and flags in place.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))

import cover  # noqa: E402
import podium  # noqa: E402
import preview  # noqa: E402
import title  # noqa: E402
from picturelib import textscreen  # noqa: E402


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--previews")
    options = parser.parse_args(arguments)
    out = options.folder
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "disgioco.txt"), "w", encoding="utf-8") as f:
        f.write(textscreen.to_text(title.title_picture().memory(), "Il Palindreto: the title picture"))
    preview.write_values(os.path.join(out, "PODIO.png"), podium.podium_picture(), "podium")
    for number, frame in enumerate(podium.flags(), start=1):
        preview.write_values(os.path.join(out, "BAN%d.png" % number), frame, "podium")
    for number, figure in enumerate(podium.figures(), start=1):
        preview.write_values(os.path.join(out, "OMPOD%d.png" % number), figure, "podium")
    preview.write_values(os.path.join(out, "COPLEZ.png"), cover.cover(False), "cover")
    preview.write_values(os.path.join(out, "BOCCA.png"), cover.mouth_sprite(), "cover")
    if options.previews:
        os.makedirs(options.previews, exist_ok=True)
        for place in (1, 2, 3):
            preview.write_preview(os.path.join(options.previews, "podium-place%d.png" % place),
                                  podium.ceremony(place, place), "podium")
        preview.write_preview(os.path.join(options.previews, "cover.png"), cover.cover(False), "cover")
        preview.write_preview(os.path.join(options.previews, "cover-open.png"), cover.cover(True), "cover")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
