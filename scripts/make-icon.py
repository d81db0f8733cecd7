#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Draws Vantrel's application icon and writes every form the program ships.

The picture: a stack of scan films (a head scan on the front one) and an
arrow leading to three short lines, the renamed, sorted file names.

Writes (relative to the repository root):
  res/icons/vantrel.ico    nine images: 48, 32 and 16 px, each in 16 colours,
                           256 colours and 24-bit colour (Windows icon format)
  res/icons/hicolor/<n>x<n>/apps/vantrel.png   for n in 16 32 48 64 128 256

Needs Debian's python3-pil. The build does not run this; its output is committed.
"""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MASTER = 1024  # drawn large, then scaled down for every size

BACKGROUND_TOP = (22, 92, 140)
BACKGROUND_BOTTOM = (10, 52, 92)
FILM = (18, 22, 28)
FILM_EDGE = (200, 214, 226)
BONE = (236, 240, 244)
TISSUE = (120, 136, 150)
ARROW = (255, 164, 28)
LINE = (255, 255, 255)


def rounded(draw, box, radius, fill, outline=None, width=0):
    draw.rounded_rectangle(box, radius=radius, fill=fill, outline=outline, width=width)


def draw_master():
    s = MASTER
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))

    # Background tile with a vertical gradient, clipped to a rounded square.
    gradient = Image.new("RGBA", (s, s))
    gd = ImageDraw.Draw(gradient)
    for y in range(s):
        t = y / (s - 1)
        colour = tuple(int(a + (b - a) * t) for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM))
        gd.line([(0, y), (s, y)], fill=colour + (255,))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle((24, 24, s - 24, s - 24), radius=170, fill=255)
    img.paste(gradient, (0, 0), mask)

    d = ImageDraw.Draw(img)

    # Two films behind, then the front film with a head scan.
    for offset in (120, 60):
        box = (90 + offset, 130 - offset * 0 + offset // 2, 560 + offset, 640 + offset // 2)
        rounded(d, box, 40, FILM, FILM_EDGE, 18)
    front = (90, 250, 560, 850)
    rounded(d, front, 40, FILM, FILM_EDGE, 22)
    cx, cy = (front[0] + front[2]) // 2, (front[1] + front[3]) // 2 + 10
    d.ellipse((cx - 165, cy - 210, cx + 165, cy + 210), fill=BONE)      # skull
    d.ellipse((cx - 128, cy - 172, cx + 128, cy + 172), fill=TISSUE)    # brain
    # Midline fissure and the two lateral ventricles, as on an axial slice.
    d.line((cx, cy - 172, cx, cy - 70), fill=FILM, width=14)
    d.line((cx, cy + 80, cx, cy + 172), fill=FILM, width=14)
    d.arc((cx - 90, cy - 80, cx - 6, cy + 80), start=100, end=260, fill=FILM, width=26)
    d.arc((cx + 6, cy - 80, cx + 90, cy + 80), start=-80, end=80, fill=FILM, width=26)

    # Arrow from the films to the names.
    d.polygon([(600, 470), (730, 470), (730, 390), (880, 540), (730, 690), (730, 610), (600, 610)],
              fill=ARROW)

    # Three sorted names: lines of growing length, stacked at the top right.
    for i, length in enumerate((150, 190, 230)):
        y = 150 + i * 75
        rounded(d, (960 - length, y, 960, y + 44), 22, LINE)
    return img


def blend(a, b, t):
    return tuple(int(x + (y - x) * t) for x, y in zip(a, b))


def sixteen_colours():
    colours = [(0, 0, 0), FILM, FILM_EDGE, BONE, TISSUE, ARROW, LINE, blend(ARROW, BACKGROUND_BOTTOM, 0.5),
               blend(FILM_EDGE, BACKGROUND_TOP, 0.5), blend(LINE, BACKGROUND_TOP, 0.5), blend(TISSUE, FILM, 0.5)]
    colours += [blend(BACKGROUND_TOP, BACKGROUND_BOTTOM, t / 4) for t in range(5)]
    return [channel for colour in colours for channel in colour]


def scaled(master, size):
    return master.resize((size, size), Image.LANCZOS)


def and_mask_rows(alpha, size):
    """1-bit transparency mask rows, bottom-up, each padded to 4 bytes."""
    row_bytes = ((size + 31) // 32) * 4
    rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(size):
            if alpha[x, y] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return b"".join(rows)


def dib_image(img, bits):
    """One icon image as a DIB: header, palette, colour bits, AND mask."""
    size = img.size[0]
    alpha = img.getchannel("A").load()
    # Transparent pixels become black, so that the colour bits XOR to nothing.
    flat = Image.new("RGB", img.size, (0, 0, 0))
    flat.paste(img.convert("RGB"), (0, 0), img.getchannel("A").point(lambda a: 255 if a >= 128 else 0))

    palette = b""
    if bits == 24:
        px = flat.load()
        row_bytes = ((size * 3 + 3) // 4) * 4
        rows = []
        for y in range(size - 1, -1, -1):
            row = bytearray(row_bytes)
            for x in range(size):
                r, g, b = px[x, y]
                row[x * 3:x * 3 + 3] = bytes((b, g, r))
            rows.append(bytes(row))
        colour_bits = b"".join(rows)
        colours_used = 0
    else:
        colours = 16 if bits == 4 else 256
        if bits == 4:
            # Sixteen colours chosen from the drawing itself, so that small
            # areas such as the arrow keep their colour.
            fixed = sixteen_colours()
            palette_image = Image.new("P", (1, 1))
            palette_image.putpalette(fixed + [0] * (768 - len(fixed)))
            indexed = flat.quantize(palette=palette_image, dither=Image.Dither.NONE)
        else:
            indexed = flat.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        pal = indexed.getpalette()[:colours * 3]
        pal += [0] * (colours * 3 - len(pal))
        palette = b"".join(bytes((pal[i * 3 + 2], pal[i * 3 + 1], pal[i * 3], 0)) for i in range(colours))
        px = indexed.load()
        row_bytes = ((size * bits + 31) // 32) * 4
        rows = []
        for y in range(size - 1, -1, -1):
            row = bytearray(row_bytes)
            for x in range(size):
                index = px[x, y]
                if bits == 8:
                    row[x] = index
                else:
                    row[x // 2] |= (index << 4) if x % 2 == 0 else index
            rows.append(bytes(row))
        colour_bits = b"".join(rows)
        colours_used = colours

    mask = and_mask_rows(alpha, size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(colour_bits) + len(mask), 0, 0, colours_used, 0)
    return header + palette + colour_bits + mask


def write_ico(master, path):
    entries = []
    for bits in (24, 8, 4):
        for size in (48, 32, 16):
            entries.append((size, bits, dib_image(scaled(master, size), bits)))
    offset = 6 + 16 * len(entries)
    directory = io.BytesIO()
    directory.write(struct.pack("<HHH", 0, 1, len(entries)))
    for size, bits, data in entries:
        colour_count = 16 if bits == 4 else 0
        directory.write(struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits, len(data), offset))
        offset += len(data)
    with open(path, "wb") as out:
        out.write(directory.getvalue())
        for _, _, data in entries:
            out.write(data)


def main():
    master = draw_master()
    icons = os.path.join(ROOT, "res", "icons")
    os.makedirs(icons, exist_ok=True)
    write_ico(master, os.path.join(icons, "vantrel.ico"))
    for size in (16, 32, 48, 64, 128, 256):
        folder = os.path.join(icons, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        scaled(master, size).save(os.path.join(folder, "vantrel.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
