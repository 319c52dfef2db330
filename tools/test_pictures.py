#!/usr/bin/env python3
"""Tests of the picture converters: PNG reading, the memory layouts, sprite files, the text form,
and that build and check agree."""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from picturelib import formats, png, textscreen  # noqa: E402

PODIUM = formats.COLOUR_SETS["podium"]


def encode_png(width, height, colour_type, depth, samples, palette=None, trns=None, interlace=False):
    """A PNG of rows of sample tuples, each row with a different filter, for the reader to undo."""
    channels = png.CHANNELS[colour_type]
    bpp = depth * channels

    def pack(rows):
        raw = bytearray()
        previous = None
        for j, row in enumerate(rows):
            bits = []
            for pixel in row:
                for value in pixel:
                    bits.append(value)
            line = bytearray()
            if depth >= 8:
                for v in bits:
                    line += v.to_bytes(depth // 8, "big")
            else:
                acc, n = 0, 0
                for v in bits:
                    acc = (acc << depth) | v
                    n += depth
                    if n == 8:
                        line.append(acc)
                        acc, n = 0, 0
                if n:
                    line.append(acc << (8 - n))
            kind = j % 5
            step = max(1, bpp // 8)
            prior = previous if previous is not None else bytearray(len(line))
            out = bytearray(len(line))
            for i in range(len(line)):
                left = line[i - step] if i >= step else 0
                up = prior[i]
                corner = prior[i - step] if i >= step else 0
                predictor = [0, left, up, (left + up) >> 1, png._paeth(left, up, corner)][kind]
                out[i] = (line[i] - predictor) & 0xFF
            raw.append(kind)
            raw += out
            previous = line
        return raw

    if interlace:
        raw = bytearray()
        for x0, y0, dx, dy in png.ADAM7:
            rows = [samples[y][x0::dx] for y in range(y0, height, dy)]
            if rows and rows[0]:
                raw += pack(rows)
    else:
        raw = pack(samples)
    chunk = png._chunk
    data = png.SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                                      1 if interlace else 0))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    return data + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")


class PngReading(unittest.TestCase):
    def setUp(self):
        rng = random.Random(5)
        self.width, self.height = 11, 9
        self.values = [[rng.randrange(4) for _ in range(self.width)] for _ in range(self.height)]

    def expect(self, data):
        width, height, rows = png.read_png(data)
        self.assertEqual((width, height), (self.width, self.height))
        self.assertEqual(formats.pixel_values(width, height, rows, "podium", "test"), self.values)

    def test_every_colour_type_filter_and_interlace_reads_alike(self):
        v = self.values
        rgb = [[PODIUM[p] for p in row] for row in v]
        for interlace in (False, True):
            with self.subTest(kind="palette 2 bits", interlace=interlace):
                self.expect(encode_png(self.width, self.height, 3, 2, [[(p,) for p in row] for row in v],
                                       palette=PODIUM, interlace=interlace))
            with self.subTest(kind="palette 8 bits, another order", interlace=interlace):
                order = [2, 0, 3, 1]
                self.expect(encode_png(self.width, self.height, 3, 8, [[(order.index(p),) for p in row] for row in v],
                                       palette=[PODIUM[i] for i in order], interlace=interlace))
            with self.subTest(kind="rgb", interlace=interlace):
                self.expect(encode_png(self.width, self.height, 2, 8, rgb, interlace=interlace))
            with self.subTest(kind="rgb 16 bits", interlace=interlace):
                self.expect(encode_png(self.width, self.height, 2, 16,
                                       [[tuple(c * 257 for c in p) for p in row] for row in rgb], interlace=interlace))
            with self.subTest(kind="rgba", interlace=interlace):
                self.expect(encode_png(self.width, self.height, 6, 8, [[p + (255,) for p in row] for row in rgb],
                                       interlace=interlace))

    def test_a_transparent_pixel_is_the_background_and_others_must_be_the_palettes(self):
        rows = [[(0, 0, 0, 0), PODIUM[2] + (255,)]]
        self.assertEqual(formats.pixel_values(2, 1, rows, "podium", "t"), [[0, 2]])
        for bad in ((1, 2, 3, 255), PODIUM[1] + (128,)):
            with self.assertRaises(formats.FormatError) as caught:
                formats.pixel_values(2, 1, [[PODIUM[0] + (255,), bad]], "podium", "flag.png")
            self.assertIn("flag.png: pixel (1, 0)", str(caught.exception))

    def test_a_broken_file_is_an_error_not_a_crash(self):
        good = encode_png(4, 2, 2, 8, [[PODIUM[0]] * 4] * 2)
        for bad in (b"", b"GIF89a", good[:40], good[:-13] + b"\x00" * 13, good.replace(b"IDAT", b"IDAX")):
            with self.assertRaises(png.PngError):
                png.read_png(bad)

    def test_written_palette_pngs_read_back(self):
        data = png.write_palette_png(self.width, self.height, self.values, PODIUM)
        self.expect(data)


class Layouts(unittest.TestCase):
    def test_graphics_memory_interleaves_the_rows(self):
        values = [[0] * 320 for _ in range(200)]
        values[0][0] = 3
        values[1][0] = 1
        values[2][5] = 2
        values[199][319] = 3
        memory = formats.encode_graphics(values)
        self.assertEqual(len(memory), 16384)
        self.assertEqual(memory[0], 0xC0)
        self.assertEqual(memory[8192], 0x40)
        self.assertEqual(memory[81], 0x20)
        self.assertEqual(memory[8192 + 80 * 99 + 79], 0x03)
        self.assertEqual(sum(1 for b in memory if b), 4)
        self.assertEqual(formats.decode_graphics(memory), values)

    def test_a_sprite_packs_four_pixels_a_byte_and_two_bytes_an_element(self):
        self.assertEqual(formats.encode_sprite(4, 1, [[3, 0, 1, 2]]), [8, 1, 0xC6])
        # The earlier byte is the low half: AA then FF is the element -86.
        self.assertEqual(formats.encode_sprite(8, 1, [[2, 2, 2, 2, 3, 3, 3, 3]]), [16, 1, -86])
        # A row of 5 pixels takes 2 bytes, its unused low bits 0; 3 rows are 6 bytes.
        elements = formats.encode_sprite(5, 3, [[1, 1, 1, 1, 3]] * 3)
        self.assertEqual(elements, [10, 3, 0xC055 - 0x10000, 0xC055 - 0x10000, 0xC055 - 0x10000])
        self.assertEqual(formats.sprite_values(5, 3), len(elements))
        self.assertEqual(formats.decode_sprite(elements, "t"), (5, 3, [[1, 1, 1, 1, 3]] * 3))

    def test_a_sprite_file_holds_exactly_its_count(self):
        text = formats.sprite_file([8, 1, -86], 79, "t")
        values = formats.read_sprite_file(text, "t")
        self.assertEqual(values, [8, 1, -86] + [0] * 76)
        with self.assertRaises(formats.FormatError):
            formats.sprite_file(list(range(80)), 79, "big.png")
        with self.assertRaises(formats.FormatError):
            formats.read_sprite_file(b"1,2,x", "t")
        with self.assertRaises(formats.FormatError):
            formats.read_sprite_file(b"1,2,40000", "t")

    def test_a_screen_image_has_its_header(self):
        data = formats.screen_image(b"\x01\x02\x03")
        self.assertEqual(data, b"\xFD\x00\xB8\x00\x00\x03\x00\x01\x02\x03")
        self.assertEqual(formats.read_screen_image(data + b"\x1a", "t"), (0, b"\x01\x02\x03"))
        for bad in (b"", b"\xFE" + data[1:], data[:-1]):
            with self.assertRaises(formats.FormatError):
                formats.read_screen_image(bad, "t")


class TextForm(unittest.TestCase):
    def test_every_byte_of_a_text_screen_goes_through_the_text_form(self):
        rng = random.Random(3)
        memory = bytes(rng.randrange(256) for _ in range(4000))
        text = textscreen.to_text(memory, "random")
        self.assertEqual(textscreen.from_text(text, "t"), memory)

    def test_a_malformed_text_form_names_its_line(self):
        good = textscreen.to_text(bytes(4000), "zero")
        lines = good.splitlines()
        first = lines.index("[characters]") + 1
        cases = {
            "without the fences": (first, lines[first][1:-1]),
            "one column short": (first, lines[first][:-2] + "|"),
            "not code page 437": (first, "|" + "€" + lines[first][2:]),
            "a colour that is no digit": (lines.index("[foreground]") + 1, "|" + "G" * 80 + "|"),
        }
        for what, (index, replacement) in cases.items():
            with self.subTest(what):
                broken = list(lines)
                broken[index] = replacement
                with self.assertRaises(textscreen.TextFormError) as caught:
                    textscreen.from_text("\n".join(broken), "pic.txt")
                self.assertIn("pic.txt:%d" % (index + 1), str(caught.exception))
        with self.assertRaises(textscreen.TextFormError):
            textscreen.from_text("\n".join(lines[:first + 10]), "pic.txt")

    def test_trailing_blanks_are_kept_by_the_fences(self):
        memory = bytearray(4000)
        memory[0:2] = b"A\x1f"
        text = textscreen.to_text(bytes(memory), "t")
        self.assertIn("|A" + "\u2400" * 79 + "|", text)
        self.assertEqual(textscreen.from_text(text, "t")[:2], b"A\x1f")


class BuildAndCheck(unittest.TestCase):
    def test_check_fails_when_data_is_not_what_the_art_gives(self):
        top = os.path.dirname(HERE)
        with tempfile.TemporaryDirectory() as folder:
            art = os.path.join(folder, "art")
            data = os.path.join(folder, "data")
            shutil.copytree(os.path.join(top, "art"), art)
            tool = [sys.executable, os.path.join(HERE, "pictures.py")]
            self.assertEqual(subprocess.run(tool + ["build", art, data]).returncode, 0)
            self.assertEqual(subprocess.run(tool + ["check", art, data], capture_output=True).returncode, 0)
            with open(os.path.join(data, "BAN2"), "ab") as f:
                f.write(b"1\n")
            result = subprocess.run(tool + ["check", art, data], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("BAN2", result.stdout)


if __name__ == "__main__":
    unittest.main()
