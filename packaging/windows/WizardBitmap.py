#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Draws the picture of the installer's last page from the program's icon.

The page shows its picture 164x314 pixels large at 96 DPI and scales it with
the display; a picture drawn for each scale Windows offers most (100%, 150%,
200%) is shown sharp where a single small one would be blurred.
The picture: the icon's blue, darkening downwards, with the icon itself near
the top. Only the standard library: the build runs this on any machine.

  WizardBitmap.py ICON.png PERCENT OUT.bmp
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 164, 314  # at 100%, as the page's picture control is at 96 DPI
ICON = 128  # the icon's side at 100%
ICON_TOP = 48
# The icon's background (scripts/make-icon.py), top and bottom.
TOP = (22, 92, 140)
BOTTOM = (10, 52, 92)


def read_png(path):
    """Width, height and rows of RGBA tuples of an 8-bit RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + ": not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        sys.exit(path + ": not an 8-bit RGBA PNG without interlacing")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def weights(source, target):
    """For each target pixel, the source pixels it covers and how much."""
    scale = source / target
    result = []
    for t in range(target):
        begin, end = t * scale, (t + 1) * scale
        taps, s = [], int(begin)
        while s < end and s < source:
            cover = min(end, s + 1) - max(begin, s)
            if cover > 0:
                taps.append((s, cover / scale))
            s += 1
        result.append(taps)
    return result


def shrink(rows, size):
    """The picture averaged down to size x size, with premultiplied alpha."""
    premultiplied = [[(r * a, g * a, b * a, a) for r, g, b, a in row] for row in rows]
    across = weights(len(rows[0]), size)
    down = weights(len(rows), size)
    wide = [[tuple(sum(row[s][c] * w for s, w in taps) for c in range(4)) for taps in across] for row in premultiplied]
    out = []
    for taps in down:
        out.append([tuple(sum(wide[s][x][c] * w for s, w in taps) for c in range(4)) for x in range(size)])
    return out


def draw(icon_path, percent):
    width, height = round(WIDTH * percent / 100), round(HEIGHT * percent / 100)
    _, _, rows = read_png(icon_path)
    side = round(ICON * percent / 100)
    icon = shrink(rows, side)
    left, top = (width - side) // 2, round(ICON_TOP * percent / 100)
    picture = []
    for y in range(height):
        t = y / (height - 1)
        background = tuple(a + (b - a) * t for a, b in zip(TOP, BOTTOM))
        row = [background] * width
        if top <= y < top + side:
            row = list(row)
            for x in range(side):
                r, g, b, a = icon[y - top][x]
                alpha = a / 255
                row[left + x] = (r / 255 + background[0] * (1 - alpha), g / 255 + background[1] * (1 - alpha),
                                 b / 255 + background[2] * (1 - alpha))
        picture.append([tuple(min(255, max(0, int(c + 0.5))) for c in pixel) for pixel in row])
    return width, height, picture


def write_bmp(path, width, height, picture, percent):
    """A 24-bit Windows bitmap, bottom row first, as LoadImage reads it."""
    padding = (4 - width * 3 % 4) % 4
    pixels = bytearray()
    for row in reversed(picture):
        for r, g, b in row:
            pixels += bytes((b, g, r))
        pixels += bytes(padding)
    per_metre = round(96 * percent / 100 / 0.0254)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), per_metre, per_metre, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: WizardBitmap.py ICON.png PERCENT OUT.bmp")
    percent = int(sys.argv[2])
    width, height, picture = draw(sys.argv[1], percent)
    write_bmp(sys.argv[3], width, height, picture, percent)


if __name__ == "__main__":
    main()
