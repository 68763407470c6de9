#!/usr/bin/env python3
"""Draws a screen dump of vok_screendump as a PNG: screen_png.py DUMP.json OUT.png

Each cell is painted with its own background and foreground colour in
DejaVu Sans Mono (bold where the program asked for bold), wide characters
over two cells, and the program's bar cursor where the terminal's cursor is.
"""
import json
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
SIZE = 15
PAD = 12


def font(name):
    return ImageFont.truetype(FONT_DIR + name, SIZE)


def missing(face, text):
    """True when the face has no glyph for the text's first character."""
    notdef = face.getmask("\U0010fffd")
    mask = face.getmask(text[0])
    return mask.size == notdef.size and bytes(mask) == bytes(notdef)


def wide(text):
    return bool(text) and unicodedata.east_asian_width(text[0]) in ("W", "F")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        dump = json.load(f)
    regular, bold = font("DejaVuSansMono.ttf"), font("DejaVuSansMono-Bold.ttf")
    # Glyphs the monospace face lacks (a few symbols) come from the sans face.
    fallback = font("DejaVuSans.ttf")
    cw = round(regular.getlength("M"))
    ascent, descent = regular.getmetrics()
    ch = ascent + descent + 3
    cols, rows = dump["columns"], dump["rows"]
    cells = dump["cells"]
    canvas_bg = "#" + cells[rows // 2][cols - 1][2]  # the right edge of the text
    img = Image.new("RGB", (cols * cw + 2 * PAD, rows * ch + 2 * PAD), canvas_bg)
    draw = ImageDraw.Draw(img)

    for r, row in enumerate(cells):
        c = 0
        while c < cols:
            text, fg, bg, flags = row[c]
            span = 2 if wide(text) and c + 1 < cols else 1
            fg, bg = "#" + fg, "#" + bg
            if "r" in flags:
                fg, bg = bg, fg
            x, y = PAD + c * cw, PAD + r * ch
            draw.rectangle([x, y, x + span * cw - 1, y + ch - 1], fill=bg)
            if text.strip():
                face = bold if "b" in flags else regular
                if missing(face, text):
                    face = fallback
                draw.text((x, y + 1), text, font=face, fill=fg)
            if "u" in flags:
                draw.line([x, y + ch - 2, x + span * cw - 1, y + ch - 2], fill=fg)
            c += span

    cr, cc = dump["cursor"]
    if 0 <= cr < rows and 0 <= cc < cols:
        x, y = PAD + cc * cw, PAD + cr * ch
        draw.rectangle([x, y + 1, x + 1, y + ch - 2], fill="#" + cells[cr][cc][1])
    img.save(sys.argv[2], optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
