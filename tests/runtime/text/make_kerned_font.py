#!/usr/bin/python3
"""Writes a small TrueType font for the font tests: glyph "k" serves every
character code from U+0021 to LAST (hex), and its legacy kerning table kerns
"k" against itself, so that the kerning a font made from it asks for grows
with the square of the number of codes.

usage: make_kerned_font.py OUT.ttf LAST_HEX
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0


def square(pen):
    pen.moveTo((50, 0))
    pen.lineTo((50, 500))
    pen.lineTo((450, 500))
    pen.lineTo((450, 0))
    pen.closePath()


def main():
    out, last = sys.argv[1], int(sys.argv[2], 16)
    fb = FontBuilder(1000, isTTF=True)
    names = [".notdef", "space", "k"]
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space"}
    for code in range(0x21, last + 1):
        if 0xD800 <= code <= 0xDFFF:
            continue
        cmap[code] = "k"
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for name in names:
        pen = TTGlyphPen(None)
        if name != "space":
            square(pen)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (500, 50) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Kerned", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    kern = newTable("kern")
    kern.version = 0
    sub = KernTable_format_0()
    sub.version = 0
    sub.coverage = 1
    sub.kernTable = {("k", "k"): -80}
    kern.kernTables = [sub]
    fb.font["kern"] = kern
    fb.save(out)


if __name__ == "__main__":
    main()
