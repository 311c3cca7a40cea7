#!/usr/bin/env python3
"""Builds the three embedded fonts from Debian's DejaVu and Roboto Condensed fonts.

  TnwNumbersCompressed.ttf  Roboto Condensed Bold cut down to the Latin texts the values and menus
                            use, kerning kept, an ss01 set of narrowed number glyphs, the interface
                            symbols (from DejaVu Sans) in the private-use area and the composed unit
                            glyphs. A narrow face: a value text such as "-24.0dB" fits the 51-px value
                            box at the values' size of 17 px.
  PluginSymbols.otf         CFF outlines: the unit glyph sets, sharp and flat, and the two marks of
                            the task column ("A" an emblem, "D" three dots).
  CustomEmbedFont.ttf       DejaVu Sans cut down to printable ASCII and Latin-1.

The output depends only on the input fonts: time stamps are fixed and nothing is random, so two runs
over the same Debian packages write identical bytes and the build does not re-embed unchanged fonts.

Usage: make_fonts.py --sans DejaVuSans.ttf --condensed-bold DejaVuSansCondensed-Bold.ttf
                     --numbers RobotoCondensed-Bold.ttf --out DIR
"""

import argparse
import io
import os
import sys

from fontTools import subset
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# 2020-01-01 00:00:00 in the 'head' table's epoch (seconds since 1904-01-01).
FIXED_TIMESTAMP = 3660681600

LATIN = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
NUMBER_EXTRAS = [0x2009, 0x2013, 0x2014, 0x201C, 0x201D, 0x2026, 0x2212]

# Interface symbols: private-use code point -> code point of the DejaVu Sans glyph drawn there.
ICONS = [
    (0xE104, 0x2699), (0xE110, 0x21B6), (0xE111, 0x21B7), (0xE113, 0x25BE), (0xE114, 0x25B8),
    (0xE118, 0x2630), (0xE11B, 0x2139), (0xE11C, 0x2641), (0xE11D, 0x26AD), (0xE11E, 0x26A1),
    (0xE11F, 0x21BB), (0xE120, 0x266B), (0xE207, 0x2192), (0xE208, 0x2190), (0xE238, 0x25B8),
    (0xE23A, 0x2212), (0xE23B, 0x002B), (0xE80A, 0x2039), (0xE80B, 0x203A), (0xE80C, 0x25C2),
    (0xE80D, 0x25B8), (0xE906, 0x00D7), (0xE907, 0x2605),
    (0x2714, 0x2714), (0x266D, 0x266D), (0x266F, 0x266F),
]

# Unit glyphs: the unit's letters composed into one glyph, in three sizes (default, style 1, style 2).
UNITS = ["dB/Oct", "kHz", "Hz", "dB", "%", "s", "ms", "BPM", "x"]
DEFAULT_UNIT_CODES = [0xE800, 0xE801, 0xE802, 0xE803, 0xE804, 0xE805, 0xE806, 0xE808, 0xE809]
UNIT_SETS = [
    (DEFAULT_UNIT_CODES, UNITS, 0.70),
    ([0xEB00 + i for i in range(7)], UNITS[:7], 0.60),
    ([0xEC00 + i for i in range(7)], UNITS[:7], 0.80),
]

SS01_SOURCES = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ",", "+", "-"]
SS01_SCALE = 0.80
ICON_SIDE_BEARING = 100  # font units either side of a symbol


def fail(message):
    print("make_fonts.py: " + message, file=sys.stderr)
    sys.exit(1)


def glyph_for(font, codepoint):
    name = font.getBestCmap().get(codepoint)
    if name is None:
        fail("U+%04X is missing from %s" % (codepoint, font.reader.file.name))
    return name


def outline(font, glyph_name):
    """The glyph's outline with components resolved, as a replayable recording."""
    pen = DecomposingRecordingPen(font.getGlyphSet())
    font.getGlyphSet()[glyph_name].draw(pen)
    return pen


def transformed(recording, matrix):
    out = RecordingPen()
    recording.replay(TransformPen(out, matrix))
    return out


def bounds_of(recording):
    pen = BoundsPen(None)
    recording.replay(pen)
    return pen.bounds


def cap_height_of_digits(font):
    return bounds_of(outline(font, glyph_for(font, ord("0"))))[3]


def icon_outline(source, codepoint, cap_height):
    """A source symbol at the numbers' size, centred on the middle of the digits' height; a symbol
    taller than the digits is made as tall as they are, so it stands on the baseline and reaches
    their cap height. Returns (recording, advance)."""
    rec = outline(source, glyph_for(source, codepoint))
    box = bounds_of(rec)
    if box is None:
        fail("U+%04X has no outline" % codepoint)
    x_min, y_min, x_max, y_max = box
    scale = cap_height / cap_height_of_digits(source)
    if (y_max - y_min) * scale > cap_height:
        scale = cap_height / (y_max - y_min)
    dx = ICON_SIDE_BEARING - x_min * scale
    dy = cap_height / 2 - (y_min + y_max) / 2 * scale
    advance = int(round((x_max - x_min) * scale)) + 2 * ICON_SIDE_BEARING
    return transformed(rec, (scale, 0, 0, scale, dx, dy)), advance


def unit_outline(font, text, scale):
    """The letters of `text` in `font`, scaled and set one after the other on the baseline;
    returns (recording, advance)."""
    out = RecordingPen()
    x = 0.0
    hmtx = font["hmtx"]
    for ch in text:
        name = glyph_for(font, ord(ch))
        outline(font, name).replay(TransformPen(out, (scale, 0, 0, scale, x, 0)))
        x += hmtx[name][0] * scale
    return out, int(round(x))


def tt_glyph(recording):
    pen = TTGlyphPen(None)
    recording.replay(pen)
    return pen.glyph()


def cff_charstring(recording, advance):
    pen = T2CharStringPen(advance, None)
    recording.replay(pen)
    return pen.getCharString()


def circle(pen, cx, cy, r, clockwise):
    k = 0.5523 * r  # cubic approximation of a quarter circle
    pen.moveTo((cx + r, cy))
    if clockwise:
        pen.curveTo((cx + r, cy - k), (cx + k, cy - r), (cx, cy - r))
        pen.curveTo((cx - k, cy - r), (cx - r, cy - k), (cx - r, cy))
        pen.curveTo((cx - r, cy + k), (cx - k, cy + r), (cx, cy + r))
        pen.curveTo((cx + k, cy + r), (cx + r, cy + k), (cx + r, cy))
    else:
        pen.curveTo((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r))
        pen.curveTo((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy))
        pen.curveTo((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r))
        pen.curveTo((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))
    pen.closePath()


def emblem_outline(cap_height):
    """Mark "A": a disc with a triangular opening."""
    rec = RecordingPen()
    r = cap_height / 2
    cx = ICON_SIDE_BEARING + r
    circle(rec, cx, r, r, clockwise=False)
    rec.moveTo((cx, r + 0.55 * r))
    rec.lineTo((cx + 0.5 * r, r - 0.35 * r))
    rec.lineTo((cx - 0.5 * r, r - 0.35 * r))
    rec.closePath()
    return rec, int(round(2 * r)) + 2 * ICON_SIDE_BEARING


def dots_outline(cap_height):
    """Mark "D": three dots in a row, on the middle of the cap height like the interface symbols."""
    rec = RecordingPen()
    r = cap_height * 0.11
    gap = r * 1.6
    y = cap_height * 0.5
    for i in range(3):
        circle(rec, ICON_SIDE_BEARING + r + i * (2 * r + gap), y, r, clockwise=False)
    return rec, int(round(6 * r + 2 * gap)) + 2 * ICON_SIDE_BEARING


def notice_records(source):
    """Copyright (0), licence (13) and licence address (14) of a source font."""
    names = {}
    for record in source["name"].names:
        if record.nameID in (0, 13, 14) and record.platformID == 3:
            names[record.nameID] = record.toUnicode()
    for name_id in (0, 13, 14):
        if name_id not in names:
            fail("name record %d missing from the source font" % name_id)
    return names


def rename(font, family, notices):
    """Keeps only the notices and this font's own names: the licence asks a modified font not to
    carry the original's name."""
    table = font["name"]
    table.names = []
    texts = {
        0: notices[0],
        1: family,
        2: "Regular",
        3: family + "-Regular;generated",
        4: family,
        5: "Version 1.000",
        6: family,
        13: notices[13],
        14: notices[14],
    }
    for name_id, text in texts.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def save_if_changed(font, path):
    """Writes the font only when its bytes differ from the file's, so the build does not embed an
    unchanged font again."""
    buffer = io.BytesIO()
    font.save(buffer)
    data = buffer.getvalue()
    if os.path.isfile(path):
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    with open(path, "wb") as out:
        out.write(data)


def fix_times(font):
    font.recalcTimestamp = False
    font["head"].created = FIXED_TIMESTAMP
    font["head"].modified = FIXED_TIMESTAMP


def subset_font(path, codepoints, keep_kerning):
    font = TTFont(path, recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.hinting = False
    options.glyph_names = True
    options.notdef_outline = True
    options.layout_features = ["kern"] if keep_kerning else []
    options.legacy_kern = keep_kerning
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    return font


def add_glyphs(font, glyphs):
    """Appends TrueType glyphs: glyphs is a list of (name, recording, advance, codepoint or None)."""
    order = list(font.getGlyphOrder())
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    cmap_tables = [t for t in font["cmap"].tables if t.isUnicode()]
    for name, rec, advance, codepoint in glyphs:
        glyph = tt_glyph(rec)
        glyph.recalcBounds(glyf)
        glyf.glyphs[name] = glyph
        order.append(name)
        hmtx.metrics[name] = (advance, getattr(glyph, "xMin", 0))
        if codepoint is not None:
            for table in cmap_tables:
                table.cmap[codepoint] = name
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    font["maxp"].numGlyphs = len(order)


def build_numbers(sans, narrow, out_path):
    font = subset_font(narrow.reader.file.name, LATIN + NUMBER_EXTRAS, keep_kerning=True)
    cap = cap_height_of_digits(font)
    hmtx = font["hmtx"]
    cmap = font.getBestCmap()

    added = []
    for code, source_code in ICONS:
        rec, advance = icon_outline(sans, source_code, cap)
        added.append(("icon%04X" % code, rec, advance, code))
    for codes, units, scale in UNIT_SETS:
        for code, unit in zip(codes, units):
            rec, advance = unit_outline(font, unit, scale)
            added.append(("unit%04X" % code, rec, advance, code))

    # The narrowed numbers of font id 5: outline and advance at 80 % of the width.
    substitutions = []
    for ch in SS01_SOURCES:
        name = cmap[ord(ch)]
        rec = transformed(outline(font, name), (SS01_SCALE, 0, 0, 1, 0, 0))
        advance = int(round(hmtx[name][0] * SS01_SCALE))
        alt = name + ".ss01"
        added.append((alt, rec, advance, None))
        substitutions.append((name, alt))

    add_glyphs(font, added)
    rules = "\n".join("    sub %s by %s;" % pair for pair in substitutions)
    addOpenTypeFeaturesFromString(
        font,
        "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature ss01 {\n%s\n} ss01;\n" % rules,
        tables=["GSUB"],
    )
    rename(font, "TnwNumbersCompressed", notice_records(narrow))
    fix_times(font)
    save_if_changed(font, out_path)


def build_symbols(sans, bold, out_path):
    cap = cap_height_of_digits(bold)
    glyphs = [(".notdef", RecordingPen(), 1000, None), ("space", RecordingPen(), 600, 0x20)]
    for codes, units, scale in UNIT_SETS:
        for code, unit in zip(codes, units):
            rec, advance = unit_outline(bold, unit, scale)
            glyphs.append(("unit%04X" % code, rec, advance, code))
    for code in (0x266F, 0x266D):
        rec, advance = icon_outline(sans, code, cap)
        glyphs.append(("uni%04X" % code, rec, advance, code))
    rec, advance = emblem_outline(cap)
    glyphs.append(("A", rec, advance, ord("A")))
    rec, advance = dots_outline(cap)
    glyphs.append(("D", rec, advance, ord("D")))

    upem = bold["head"].unitsPerEm
    fb = FontBuilder(upem, isTTF=False)
    fb.setupGlyphOrder([g[0] for g in glyphs])
    fb.setupCharacterMap({g[3]: g[0] for g in glyphs if g[3] is not None})
    charstrings = {name: cff_charstring(rec, advance) for name, rec, advance, _ in glyphs}
    fb.setupCFF("PluginSymbols", {"FullName": "PluginSymbols"}, charstrings, {})
    metrics = {}
    for name, rec, advance, _ in glyphs:
        box = bounds_of(rec)
        metrics[name] = (advance, int(box[0]) if box else 0)
    fb.setupHorizontalMetrics(metrics)
    hhea = bold["hhea"]
    fb.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent)
    notices = notice_records(sans)
    fb.setupNameTable({
        "copyright": notices[0],
        "familyName": "PluginSymbols",
        "styleName": "Regular",
        "uniqueFontIdentifier": "PluginSymbols-Regular;generated",
        "fullName": "PluginSymbols",
        "version": "Version 1.000",
        "psName": "PluginSymbols",
        "licenseDescription": notices[13],
        "licenseInfoURL": notices[14],
    })
    # The cap height is what text lines centre on (the box from the baseline up to it), and the
    # font has no "H" to measure one from: without it the marks of the task column would be
    # centred on their baseline and stand half above their buttons. The marks are drawn to it.
    fb.setupOS2(sTypoAscender=hhea.ascent, sTypoDescender=hhea.descent,
                usWinAscent=hhea.ascent, usWinDescent=-hhea.descent, sCapHeight=int(round(cap)))
    fb.setupPost()
    fb.setupHead(unitsPerEm=upem, created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP)
    fix_times(fb.font)
    save_if_changed(fb.font, out_path)


def build_text(sans, out_path):
    font = subset_font(sans.reader.file.name, LATIN, keep_kerning=True)
    rename(font, "CustomEmbedFont", notice_records(sans))
    fix_times(font)
    save_if_changed(font, out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sans", required=True, help="DejaVuSans.ttf")
    parser.add_argument("--condensed-bold", required=True, help="DejaVuSansCondensed-Bold.ttf")
    parser.add_argument("--numbers", required=True, help="RobotoCondensed-Bold.ttf")
    parser.add_argument("--out", required=True, help="output folder")
    args = parser.parse_args()
    for path in (args.sans, args.condensed_bold, args.numbers):
        if not os.path.isfile(path):
            fail("input font not found: " + path)
    sans = TTFont(args.sans, recalcTimestamp=False)
    bold = TTFont(args.condensed_bold, recalcTimestamp=False)
    narrow = TTFont(args.numbers, recalcTimestamp=False)
    os.makedirs(args.out, exist_ok=True)
    build_numbers(sans, narrow, os.path.join(args.out, "TnwNumbersCompressed.ttf"))
    build_symbols(sans, bold, os.path.join(args.out, "PluginSymbols.otf"))
    build_text(sans, os.path.join(args.out, "CustomEmbedFont.ttf"))


if __name__ == "__main__":
    main()
