"""PNG files with the standard library alone: any PNG read as RGBA rows, palette PNGs written."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Adam7 passes: first column, first row, column step, row step.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ALLOWED_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}


class PngError(Exception):
    """A file that is not a PNG this reader understands."""


def _chunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file")
    position = len(SIGNATURE)
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if len(body) != length or position + 12 + length > len(data):
            raise PngError("truncated chunk " + kind.decode("latin-1"))
        crc = struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise PngError("bad checksum in chunk " + kind.decode("latin-1"))
        yield kind, body
        position += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, width, height, bits_per_pixel):
    """The scanlines of one image (or one interlace pass), unfiltered, and the bytes used."""
    stride = (width * bits_per_pixel + 7) // 8
    step = max(1, bits_per_pixel // 8)
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        if position + 1 + stride > len(raw):
            raise PngError("image data too short")
        kind = raw[position]
        line = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 0:
                break
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
            else:
                raise PngError("unknown filter type %d" % kind)
        rows.append(line)
        previous = line
    return rows, position


def _samples(line, width, depth, channels):
    """The samples of a scanline as integers, channel by channel."""
    count = width * channels
    if depth == 8:
        return list(line[:count])
    if depth == 16:
        return [(line[2 * i] << 8) | line[2 * i + 1] for i in range(count)]
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    return [(line[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask for i in range(count)]


def read_png(data):
    """(width, height, rows) with rows of (r, g, b, a) tuples, 8 bits each."""
    header = None
    palette = []
    transparency = b""
    compressed = bytearray()
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if colour_type not in CHANNELS or depth not in ALLOWED_DEPTHS[colour_type]:
        raise PngError("unsupported colour type %d with depth %d" % (colour_type, depth))
    if width == 0 or height == 0 or width > 10000 or height > 10000:
        raise PngError("unsupported size %d x %d" % (width, height))
    if colour_type == 3 and not palette:
        raise PngError("palette image without a palette")
    try:
        raw = zlib.decompress(bytes(compressed))
    except zlib.error as error:
        raise PngError("bad image data: %s" % error) from None
    channels = CHANNELS[colour_type]
    bits_per_pixel = depth * channels
    pixels = [[None] * width for _ in range(height)]
    passes = ADAM7 if interlace == 1 else [(0, 0, 1, 1)]
    position = 0
    for x0, y0, dx, dy in passes:
        pass_width = (width - x0 + dx - 1) // dx if width > x0 else 0
        pass_height = (height - y0 + dy - 1) // dy if height > y0 else 0
        if pass_width == 0 or pass_height == 0:
            continue
        rows, used = _unfilter(raw[position:], pass_width, pass_height, bits_per_pixel)
        position += used
        for j, line in enumerate(rows):
            samples = _samples(line, pass_width, depth, channels)
            for i in range(pass_width):
                pixels[y0 + j * dy][x0 + i * dx] = _to_rgba(
                    samples[i * channels:(i + 1) * channels], colour_type, depth, palette, transparency)
    return width, height, pixels


def _to_rgba(sample, colour_type, depth, palette, transparency):
    scale = 255 / ((1 << depth) - 1)
    if colour_type == 3:
        index = sample[0]
        if index >= len(palette):
            raise PngError("palette index %d out of range" % index)
        alpha = transparency[index] if index < len(transparency) else 255
        return palette[index] + (alpha,)
    if colour_type in (0, 4):
        grey = round(sample[0] * scale)
        alpha = round(sample[1] * scale) if colour_type == 4 else 255
        if colour_type == 0 and len(transparency) == 2 and sample[0] == struct.unpack(">H", transparency)[0]:
            alpha = 0
        return (grey, grey, grey, alpha)
    rgb = tuple(round(v * scale) for v in sample[:3])
    alpha = round(sample[3] * scale) if colour_type == 6 else 255
    if colour_type == 2 and len(transparency) == 6 and tuple(sample[:3]) == struct.unpack(">HHH", transparency):
        alpha = 0
    return rgb + (alpha,)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_palette_png(width, height, indices, palette):
    """A PNG of palette indices (rows of integers) with its palette of (r, g, b) colours."""
    raw = bytearray()
    for row in indices:
        raw.append(0)
        raw += bytes(row)
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(colour) for colour in palette)
    return SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"PLTE", plte) + \
        _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b"")
