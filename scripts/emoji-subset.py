#!/usr/bin/python3
"""Cuts the page's emoji font: emoji-subset.py SOURCE.woff2 OUTPUT.woff2 HEX,HEX,...

Keeps the given code points of the source with their SVG colour glyphs (the web view leaves the COLR ones
blank), and fails when the source has no glyph for one of them. The same source and code points give the
same bytes: the font keeps the source's own modification time instead of the time of the cut."""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main(source, output, points):
    font = TTFont(source, recalcTimestamp=False)
    missing = [p for p in points if p not in font.getBestCmap()]
    if missing:
        sys.exit("emoji-subset: no glyph for " + ", ".join(f"U+{p:04X}" for p in missing))
    options = subset.Options()
    options.layout_features = ["*"]
    options.drop_tables += ["COLR", "CPAL"]
    options.flavor = "woff2"
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=points)
    subsetter.subset(font)
    font.save(output)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], [int(p, 16) for p in sys.argv[3].split(",")])
