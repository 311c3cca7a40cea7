// Writes the editor's drawing description, RvDrawing.json.gz, from the product tables: the pane
// backgrounds from the editor layout, the control backgrounds and labels from the parameter
// descriptions, the choice labels from their value labels and the HUD labels from the HUD table.
// Labels are text outlines, so the plug-in draws them without a font.
//
// With a table of translations it also writes the translations file the plug-in merges into the
// description for the other interface languages: the same language-keyed lists (group, parameter,
// choice and HUD labels), set from each language's texts. The Latin and Arabic languages are set in
// the English labels' font; Japanese, Korean and Chinese in a CJK font, each character that font
// lacks falling back to the other. The file is written below the support folder given, at the path
// the plug-in reads it from relative to the user's data folder.
//
// The same file carries the interface's own texts in each language (menus, tooltips, dialogs, the
// preset browser, the diagnostics panel) from a second table, under "texts": the plug-in sets them
// as text at run time.
//
// Usage: halden_drawing_generator <DejaVuSansCondensed-Bold.ttf> <output.json.gz>
//            [<translations.json> <CJK font> <support folder> <interface-texts.json>]
//
// The output depends only on the tables and the fonts: coordinates are rounded to 0.01 px, objects
// are written with sorted keys, and the gzip member carries no file name and time 0, so a rebuild
// over unchanged inputs writes the same bytes.

#include "platform/paths/TNWSupportPaths.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "resources/drawing/DrawingGeneratorText.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using json = nlohmann::json;

namespace
{
// Authored colours, ARGB.
struct Colours
{
    std::uint32_t light;
    std::uint32_t dark;
};
constexpr Colours mainPanel{0xFFF2F2F2u, 0xFF0D0D0Du};
constexpr Colours sidebar{0xFFE3E3E3u, 0xFF1F1F1Fu};
// The banner toolbar under the main pane draws its glyphs in near-white in both themes, so its
// strip is dark in both: a mid-dark grey in the light theme (about 6.5:1 against the glyphs). The
// advanced pane's bottom strip shares it: its controls (HQ, Reset Meters, the pre- and post-gain
// values) are drawn in white in both themes too.
constexpr Colours bannerStrip{0xFF595959u, 0xFF171717u};
// The task-button column draws the pane button's and the options button's glyphs in white in both
// themes; on the light sidebar each sits on a plate of the banner strip's grey (a circle for the
// pane button, a pill for the options dots), and on the dark sidebar the plate is a shade lighter
// than the sidebar.
constexpr Colours taskPlate{0xFF595959u, 0xFF2B2B2Bu};
// The dark plates are only a shade off the dark sidebar (1.1:1, and the pane button's disc, darkened
// while the pane is open, as dark as the sidebar): each is ringed just outside its edge in a grey that
// stands out from the sidebar (about 4:1 where the ring covers whole pixels). The light plates stand
// out by themselves (5.5:1) and have none.
constexpr Colours plateRim{0x00000000u, 0xFF8C8C8Cu};
constexpr float plateRimWidth = 1.5f;
// The edge of the power button, the one control whose body nothing else draws: a line that stands out
// from the sidebar in both themes (about 6:1 where it covers whole pixels; the separators' faint line
// was 1.1:1 there).
constexpr Colours powerEdge{0xA6000000u, 0xA6FFFFFFu};
constexpr Colours advancedPane{0xFFF7F7F7u, 0xFF1A1A1Au};
constexpr Colours line{0x1F000000u, 0x1FFFFFFFu};
constexpr Colours well{0xFFE0E0E0u, 0xFF2A2A2Au};
constexpr Colours ink{0xD9000000u, 0xD9FFFFFFu};
// The HUD reads its labels in the "default" style in both themes, and no single colour reads
// clearly on both the light and the dark sidebar, so the HUD sits on a plate of the task buttons'
// grey and its labels are near-white in both themes (about 6.6:1 on the light plate, 13:1 on the
// dark one).
constexpr std::uint32_t hudInk = 0xFFF2F2F2u;
constexpr float shadowRadius = 8.0f;
constexpr float shadowAlpha = 0.25f;

constexpr float labelSize = 9.0f;
constexpr float groupLabelSize = 10.0f;
constexpr float scaleNumberSize = 8.0f;

json colourFill(std::uint32_t argb) { return json::array({"f", argb}); }

json style(const json& fill, const json* stroke = nullptr)
{
    json s = json::object();
    if (!fill.is_null())
        s["fill"] = fill;
    if (stroke != nullptr)
        s["stroke"] = *stroke;
    return s;
}

json canvasBounds() { return json::array({0, 0, 793, 402}); }

json rectBounds(const Box& b) { return json::array({round2(b.x), round2(b.y), round2(b.w), round2(b.h)}); }

/// A filled shape in both themes.
json filledEntry(const std::string& label, const PathData& path, Colours c, const json& bounds)
{
    json e = json::object();
    e["label"] = label;
    e["default"] = style(colourFill(c.light));
    e["dark"] = style(colourFill(c.dark));
    writePath(e, path);
    e["bounds"] = bounds;
    return e;
}

/// An outline in both themes (no fill), 1 px wide unless told.
json strokedEntry(const std::string& label, const PathData& path, Colours c, const json& bounds, float width = 1.0f)
{
    json e = json::object();
    e["label"] = label;
    const json w = width == 1.0f ? json(1) : json(width);
    const json light = json::array({c.light, w});
    const json dark = json::array({c.dark, w});
    e["default"] = style(json(), &light);
    e["dark"] = style(json(), &dark);
    writePath(e, path);
    e["bounds"] = bounds;
    return e;
}

/// A soft shadow of `path` seen only inside `clip`: a transparent fill and a shadow, the same in
/// both themes (no "dark" style).
json shadowEntry(const std::string& label, const PathData& path, const Box& clip)
{
    json e = json::object();
    e["label"] = label;
    json s = json::object();
    s["fill"] = colourFill(0);
    s["shadow"] = json::array({shadowRadius, shadowAlpha, rectBounds(clip), 0});
    e["default"] = s;
    writePath(e, path);
    e["bounds"] = canvasBounds();
    return e;
}

/// Text outline entry in the ink colours.
json textEntry(const std::string& label, const TextOutline& text, Colours c)
{
    json e = json::object();
    e["label"] = label;
    e["default"] = style(colourFill(c.light));
    e["dark"] = style(colourFill(c.dark));
    writePath(e, text.path);
    e["bounds"] = rectBounds(text.ink);
    return e;
}

Box toBox(const juce::Rectangle<float>& r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }

PathData verticalLine(float x, float y0, float y1)
{
    PathData p;
    p.moveTo(x + 0.5f, y0);
    p.lineTo(x + 0.5f, y1);
    return p;
}

PathData horizontalLine(float y, float x0, float x1)
{
    PathData p;
    p.moveTo(x0, y + 0.5f);
    p.lineTo(x1, y + 0.5f);
    return p;
}

/// A 1-px separator line: a column (vertical) or a row of pixels at `at`, from `from` to `to`, in the
/// canvas's coordinates.
struct Separator
{
    bool vertical;
    float at, from, to;
};

/// The main pane's separators: after each of its first four columns (their last pixel column).
std::vector<Separator> mainSeparators()
{
    std::vector<Separator> out;
    const auto& d = parameterDescriptions();
    for (int p = 1; p <= 4; ++p)
    {
        const auto& b = d.at(static_cast<std::size_t>(p)).bounds;
        out.push_back({true, b.getRight() - 1.0f, b.getY(), b.getBottom()});
    }
    return out;
}

/// The advanced pane's separators: before the wow/flutter and lo-fi groups, down to the sidechain
/// row, and above the sidechain row and the digital reference.
std::vector<Separator> advancedSeparators()
{
    std::vector<Separator> out;
    const auto& d = parameterDescriptions();
    const juce::Rectangle<float> pane = advancedPaneBounds();
    const float groupsBottom = d.at(18).bounds.getY();
    for (int p : {10, 13})
        out.push_back({true, d.at(static_cast<std::size_t>(p)).bounds.getX(), pane.getY(), groupsBottom});
    out.push_back({false, groupsBottom, pane.getX(), pane.getRight()});
    out.push_back({false, d.at(17).bounds.getY(), pane.getX(), pane.getRight()});
    return out;
}

/// `band` (in the coordinates of a box at `origin` on the canvas) without a separator's pixels on its
/// edges: a band that starts or ends on a separator's column or row begins after it or ends before it.
Box clearOfSeparators(Box band, juce::Point<float> origin)
{
    std::vector<Separator> all = mainSeparators();
    for (const Separator& s : advancedSeparators())
        all.push_back(s);
    for (const Separator& s : all)
    {
        const float x0 = origin.x + band.x, x1 = x0 + band.w, y0 = origin.y + band.y, y1 = y0 + band.h;
        if (s.vertical && s.from < y1 && s.to > y0)
        {
            if (s.at >= x0 && s.at < x0 + 1.0f)
                band.x += 1.0f, band.w -= 1.0f;
            else if (s.at + 1.0f > x1 - 1.0f && s.at < x1)
                band.w = s.at - x0;
        }
        if (!s.vertical && s.from < x1 && s.to > x0)
        {
            if (s.at >= y0 && s.at < y0 + 1.0f)
                band.y += 1.0f, band.h -= 1.0f;
            else if (s.at + 1.0f > y1 - 1.0f && s.at < y1)
                band.h = s.at - y0;
        }
    }
    return band;
}

/// "bg": the main pane with the sidebar and the bottom strip.
json mainBackground()
{
    json list = json::array();
    // The main panel rectangle; the contour closes on its start point, as the panel was drawn.
    PathData panel;
    panel.moveTo(0, 380);
    panel.lineTo(395, 380);
    panel.lineTo(395, 0);
    panel.lineTo(0, 0);
    panel.lineTo(0, 380);
    panel.close();
    list.push_back(filledEntry("main panel", panel, mainPanel, canvasBounds()));
    list.push_back(filledEntry("sidebar", PathData::rect(toBox(sidebarBounds())), sidebar, canvasBounds()));
    list.push_back(filledEntry("bottom strip", PathData::rect(toBox(bottomBarBounds())), bannerStrip, canvasBounds()));
    {
        // Each plate with its rim, which lies wholly outside it: what the button draws over its plate
        // (the pane button's disc while the pane is open) leaves the rim as it is.
        const auto plate = [&](const std::string& name, const Box& b, float radius) {
            list.push_back(filledEntry(name + " plate", PathData::roundedRect(b, radius), taskPlate, canvasBounds()));
            const float h = 0.5f * plateRimWidth;
            list.push_back(strokedEntry(name + " plate rim", PathData::roundedRect(b.inset(-h), radius + h), plateRim,
                                        canvasBounds(), plateRimWidth));
        };
        const ToolbarItemLayout& pane = toolbarItemLayout().at(0);
        plate("pane button", {pane.x, pane.y, pane.width, pane.height}, pane.width * 0.5f);
        const ToolbarItemLayout& options = toolbarItemLayout().at(2);
        plate("options button",
              {options.x + options.width * 0.5f - 23.0f, options.y + options.height * 0.5f - 10.0f, 46.0f, 20.0f},
              10.0f);
        // The HUD's corners are rounded by 2, as the HUD clips its own drawing.
        plate("HUD", toBox(hudControlSpec().bounds), 2.0f);
    }
    int column = 0;
    for (const Separator& s : mainSeparators())
        list.push_back(strokedEntry("separator after column " + std::to_string(++column),
                                    verticalLine(s.at, s.from, s.to), line, canvasBounds()));
    const Box side = toBox(sidebarBounds());
    list.push_back(shadowEntry("sidebar shadow", PathData::rect(side), {side.x - 10.0f, side.y, 10.0f, side.h}));
    return list;
}

/// "bg-adv": the advanced pane, its bottom strip, the group separators and its shadow.
/// The advanced pane's bottom strip, under its last row of controls.
Box advancedStrip()
{
    const Box pane = toBox(advancedPaneBounds());
    return {pane.x, 380.0f, pane.w, 22.0f};
}

/// The colours of a control's drawing: on the advanced pane's bottom strip, which is dark in both
/// themes, the dark theme's in both.
Colours forRow(const RivetParameterDescription& row, Colours c)
{
    const Box strip = advancedStrip();
    const bool onStrip = row.bounds.getX() >= strip.x && row.bounds.getY() >= strip.y;
    return onStrip ? Colours{c.dark, c.dark} : c;
}

json advancedBackground()
{
    json list = json::array();
    const Box pane = toBox(advancedPaneBounds());
    list.push_back(filledEntry("advanced pane", PathData::rect(pane), advancedPane, canvasBounds()));
    list.push_back(filledEntry("advanced bottom strip", PathData::rect(advancedStrip()), bannerStrip, canvasBounds()));
    // Between the compressor, wow/flutter and lo-fi groups, down to the sidechain row; above the
    // sidechain row and the digital reference.
    const std::vector<Separator> separators = advancedSeparators();
    const char* const names[] = {"separator before parameter 10", "separator before parameter 13",
                                 "separator above the sidechain row", "separator above the digital reference"};
    for (std::size_t k = 0; k < separators.size(); ++k)
    {
        const Separator& s = separators[k];
        list.push_back(strokedEntry(names[k],
                                    s.vertical ? verticalLine(s.at, s.from, s.to) : horizontalLine(s.at, s.from, s.to),
                                    line, canvasBounds()));
    }
    // The sidebar's shadow on the pane: the main component, drawn over this one, covers the sidebar.
    list.push_back(
        shadowEntry("advanced pane shadow", PathData::rect(toBox(sidebarBounds())), {pane.x, pane.y, 10.0f, pane.h}));
    return list;
}

/// `text` fitted into `band` and still readable: never below the language's floor (one line, or two
/// for several words). A text that fits neither way stops the build: the language needs a shorter
/// text in that place.
TextOutline readable(const TextSetter& setter, const std::string& text, float size, const Box& band)
{
    if (auto out = setter.fitReadable(text, size, band))
        return *out;
    throw std::runtime_error(setter.tag() + ": \"" + setter.translate(text) + "\" (for \"" + text
                             + "\") does not fit its place readably (" + std::to_string(band.w) + " x "
                             + std::to_string(band.h) + " px): give a shorter text");
}

/// A group label centred in `band` (canvas coordinates).
json groupLabel(const TextSetter& setter, const std::string& text, const Box& band)
{
    return textEntry(text, readable(setter, text, groupLabelSize, band), ink);
}

json mainGroupLabels(const TextSetter& setter)
{
    static const char* const names[] = {"INPUT", "COMPRESS", "WOW/FLUTTER", "LO-FI", "OUTPUT"};
    json list = json::array();
    const auto& d = parameterDescriptions();
    for (int p = 1; p <= 5; ++p)
    {
        const auto& row = d.at(static_cast<std::size_t>(p));
        // The band above the track, clear of the column's separator.
        const Box band = clearOfSeparators(
            {row.bounds.getX(), row.bounds.getY(), row.bounds.getWidth(), row.activeBounds.getY()}, {});
        list.push_back(groupLabel(setter, names[p - 1], band));
    }
    return json{{setter.tag(), list}};
}

enum class Align
{
    left,
    centre,
    right
};

/// The (translated) text's lines at the label size: one, or with `two` two, split at the space that
/// leaves the longer line shortest (a text without a space stays on one line).
std::vector<std::string> labelLines(const TextSetter& setter, const std::string& text, bool two)
{
    if (two)
        if (auto [first, second] = setter.splitInTwo(text, labelSize); !first.empty())
            return {first, second};
    return {setter.translate(text)};
}

/// The width the lines take at the label size, with the margin `fit` keeps on either side.
float linesWidth(const TextSetter& setter, const std::vector<std::string>& lines)
{
    float w = 0.0f;
    for (const std::string& line : lines)
        w = std::max(w, setter.advance(line, labelSize));
    return w + 2.0f * textClearance;
}

/// `lines` in `band` at the label size (a line wider than the band made narrower to fit), the lines
/// centred together in the band's height, each placed in the band by `align`.
TextOutline setLines(const TextSetter& setter, const std::vector<std::string>& lines, const Box& band, Align align)
{
    // At the label size, or smaller (down to the language's floor) while two lines together come
    // nearer the band's edges than the clearance.
    for (float size = labelSize;; size -= 0.25f)
    {
        const float lineStep = 9.5f * size / labelSize; // baseline to baseline
        TextOutline out;
        const float middle = band.y + 0.5f * band.h;
        const float step = lines.size() > 1 ? std::min(lineStep, 0.5f * band.h) : 0.0f;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const float w = std::min(linesWidth(setter, {lines[i]}), band.w);
            const float x = align == Align::left    ? band.x
                            : align == Align::right ? band.x + band.w - w
                                                    : band.x + 0.5f * (band.w - w);
            const float centre = middle + (float(i) - 0.5f * float(lines.size() - 1)) * step;
            // Two lines' bands overlap by a pixel on either side: room for accents over capitals.
            // Each line's band reaches past them by the clearance a band keeps inside it: the lines
            // keep it from the outer edges together.
            const float h = lines.size() > 1 ? step + 2.0f + 2.0f * (textClearance - 1.0f) : band.h;
            const TextOutline line = setter.fit(lines[i], size, {x, centre - 0.5f * h, w, h});
            const bool first = out.path.verbs.empty();
            out.path.xy.insert(out.path.xy.end(), line.path.xy.begin(), line.path.xy.end());
            out.path.verbs.insert(out.path.verbs.end(), line.path.verbs.begin(), line.path.verbs.end());
            const Box& b = line.ink;
            out.ink = first ? b
                            : Box{std::min(out.ink.x, b.x), std::min(out.ink.y, b.y),
                                  std::max(out.ink.x + out.ink.w, b.x + b.w) - std::min(out.ink.x, b.x),
                                  std::max(out.ink.y + out.ink.h, b.y + b.h) - std::min(out.ink.y, b.y)};
        }
        if (lines.size() < 2)
            return out;
        // Two lines are centred in the band together, by their ink (a script with marks below the
        // baseline reaches further down than capitals: Arabic's second line ran to the window's edge).
        if (out.ink.h <= band.h - 2.0f * textClearance || size - 0.25f < setter.floorSize())
        {
            out.moveTo(out.ink.x, float(round2(band.y + 0.5f * (band.h - out.ink.h))));
            return out;
        }
    }
}

/// The names of the bottom strip's controls that have no room for a name of their own (HQ's button
/// carries its name, Reset Meters' its symbol): "RESET METERS" after the reset button, the pre-gain's
/// name before its value and the post-gain's after its value, on one line or two, whichever lets the
/// two names between the reset button and the pre-gain keep their full size (the post-gain's as the
/// pre-gain's). The strip is dark in
/// both themes, so they take the dark theme's ink in both.
std::vector<json> stripLabels(const TextSetter& setter)
{
    constexpr float gap = 4.0f;       // room for a neighbour's focus ring and a pixel
    constexpr float wordSpace = 5.0f; // between the reset name and the pre-gain's
    const auto& d = parameterDescriptions();
    const auto wellOf = [&](int p) {
        const auto& row = d.at(static_cast<std::size_t>(p));
        return row.activeBounds.translated(row.bounds.getX(), row.bounds.getY());
    };
    const Box strip = advancedStrip();
    const float resetRight = d.at(param::resetMeters).bounds.getRight() + gap;
    const float preLeft = wellOf(param::preprocessInputGain).getX() - gap;
    const float postRight = wellOf(param::postprocessOutputGain).getRight() + gap;
    const Colours stripInk{ink.dark, ink.dark};

    // The first of one line each, two for the reset name, two for the pre-gain's, two each, that fits.
    std::vector<std::string> reset, pre;
    constexpr std::pair<bool, bool> layouts[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [resetTwo, preTwo] : layouts)
    {
        reset = labelLines(setter, "RESET METERS", resetTwo);
        pre = labelLines(setter, "PRE GAIN", preTwo);
        if (linesWidth(setter, reset) + wordSpace + linesWidth(setter, pre) <= preLeft - resetRight)
            break;
    }
    const float preWidth = std::min(linesWidth(setter, pre), 0.5f * (preLeft - resetRight - wordSpace));
    const float split = preLeft - std::max(preWidth, preLeft - resetRight - wordSpace - linesWidth(setter, reset));
    const TextOutline preName = setLines(setter, pre, {split, strip.y, preLeft - split, strip.h}, Align::right);
    const TextOutline resetName =
        setLines(setter, reset, {resetRight, strip.y, split - wordSpace - resetRight, strip.h}, Align::left);
    // The post-gain's name in as many lines as the pre-gain's: the two read alike.
    const TextOutline postName =
        setLines(setter, labelLines(setter, "POST GAIN", pre.size() > 1),
                 {postRight, strip.y, strip.x + strip.w - gap - postRight, strip.h}, Align::left);
    return {textEntry("RESET METERS", resetName, stripInk), textEntry("PRE GAIN", preName, stripInk),
            textEntry("POST GAIN", postName, stripInk)};
}

json advancedGroupLabels(const TextSetter& setter)
{
    const auto& d = parameterDescriptions();
    json list = json::array();
    const float top = advancedPaneBounds().getY();
    const auto above = [&](int first, int last) {
        const float x0 = d.at(static_cast<std::size_t>(first)).bounds.getX();
        const float x1 = d.at(static_cast<std::size_t>(last)).bounds.getRight();
        const float y1 = d.at(static_cast<std::size_t>(first)).bounds.getY();
        return clearOfSeparators({x0, top, x1 - x0, y1 - top}, {});
    };
    list.push_back(groupLabel(setter, "COMPRESSOR", above(7, 8)));
    list.push_back(groupLabel(setter, "WOW/FLUTTER", above(10, 12)));
    list.push_back(groupLabel(setter, "LO-FI", above(13, 15)));
    const auto& first = d.at(18).bounds;
    const float x0 = advancedPaneBounds().getX();
    list.push_back(groupLabel(setter, "SIDECHAIN",
                              clearOfSeparators({x0, first.getY(), first.getX() - x0, first.getHeight()}, {})));
    for (json& label : stripLabels(setter))
        list.push_back(std::move(label));
    return json{{setter.tag(), list}};
}

const char* parameterLabelText(int p)
{
    switch (p)
    {
    case 6:
        return "MIX";
    case 7:
        return "ATTACK";
    case 8:
        return "RELEASE";
    case 9:
        return "STEREO LINK";
    case 10:
        return "MIX";
    case 11:
        return "SPEED";
    case 12:
        return "PHASE";
    case 13:
        return "NOISE";
    case 14:
        return "TYPE";
    case 15:
        return "CRUNCH";
    case 17:
        return "DIGITAL REF";
    case 19:
        return "EXTERNAL";
    case 20:
        return "TILT";
    default:
        return nullptr;
    }
}

/// Where a parameter label may go, in the control's own coordinates (clear of the separators at its
/// edges), in the order they are tried: above the active area when there is room for a line, then
/// the free bands of the control's box around it from the largest.
std::vector<Box> labelBands(const RivetParameterDescription& row)
{
    const float w = row.bounds.getWidth();
    const float h = row.bounds.getHeight();
    const auto& a = row.activeBounds;
    std::vector<Box> bands{
        {0.0f, 0.0f, w, a.getY()},                   // above
        {0.0f, a.getBottom(), w, h - a.getBottom()}, // below
        {0.0f, 0.0f, a.getX(), h},                   // left
        {a.getRight(), 0.0f, w - a.getRight(), h},   // right
    };
    std::stable_sort(bands.begin() + 1, bands.end(), [](const Box& p, const Box& q) { return p.w * p.h > q.w * q.h; });
    if (a.getY() < 12.0f && bands[1].w * bands[1].h > bands[0].w * bands[0].h)
        std::swap(bands[0], bands[1]);
    for (Box& b : bands)
        b = clearOfSeparators(b, row.bounds.getPosition());
    return bands;
}

/// The first of the control's label bands: where a slider's label goes.
Box labelBand(const RivetParameterDescription& row) { return labelBands(row).front(); }

/// A label in the first of the control's bands where it reads; stops the build when it reads in none.
TextOutline labelInItsBand(const TextSetter& setter, const std::string& text, const RivetParameterDescription& row)
{
    const std::vector<Box> bands = labelBands(row);
    for (const Box& band : bands)
        if (auto out = setter.fitReadable(text, labelSize, band))
            return *out;
    return readable(setter, text, labelSize, bands.front());
}

// A slider's value box: 20 pixels high, the row's handle size wide, centred on the track's end at
// either end of its travel (a vertical slider's box reaches half its height past the track's top);
// a horizontal slider's box is drawn tilted by 44 degrees about its centre.
constexpr float valueBoxHeight = 20.0f;
constexpr float valueBoxTilt = 44.0f * 3.14159265358979f / 180.0f;
// Space kept between a value box at the end of its travel and a label.
constexpr float labelClearance = textClearance;

/// How far the tilted value box of a horizontal slider reaches sideways from its centre within
/// the rows y0 to y1 (relative to its centre): the widest point of the turned rectangle there.
float tiltedBoxReach(float boxWidth, float y0, float y1)
{
    const float c = std::cos(valueBoxTilt), s = std::sin(valueBoxTilt);
    const float hw = 0.5f * boxWidth, hh = 0.5f * valueBoxHeight;
    // The corners of the box turned so that its right end rises.
    const float xs[4] = {hw * c + hh * s, hw * c - hh * s, -hw * c - hh * s, -hw * c + hh * s};
    const float ys[4] = {-hw * s + hh * c, -hw * s - hh * c, hw * s - hh * c, hw * s + hh * c};
    float reach = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const int j = (i + 1) % 4;
        if (ys[i] >= y0 && ys[i] <= y1)
            reach = std::max(reach, std::abs(xs[i]));
        for (const float y : {y0, y1})
            if ((ys[i] - y) * (ys[j] - y) < 0.0f)
                reach = std::max(reach, std::abs(xs[i] + (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i])));
    }
    return reach;
}

/// A vertical slider's label above its track, clear of the value box at the top of its travel, when
/// it reads there.
std::optional<TextOutline> labelAboveTrack(const TextSetter& setter, const std::string& text,
                                           const RivetParameterDescription& row)
{
    Box band = labelBand(row);
    const TextOutline label = setter.fit(text, labelSize, band);
    // The band ends at the box's top; fitting keeps a pixel free inside it.
    const float boxTop = row.activeBounds.getY() - 0.5f * valueBoxHeight;
    if (label.ink.y + label.ink.h > boxTop - labelClearance && band.y < boxTop)
        band.h = boxTop - band.y;
    std::optional<TextOutline> fitted = setter.fitReadable(text, labelSize, band);
    // Fitting keeps that pixel under the capitals; letters taller than capitals (Hangul) still ran
    // into it and stood on the box at the top of its travel: such a label reads nowhere above its
    // track (the hundredth the outline's points are rounded to aside).
    if (fitted && fitted->ink.y + fitted->ink.h > boxTop - labelClearance + 0.05f)
        return std::nullopt;
    return fitted;
}

/// A slider's label set in its band and, when a value box at an end of its travel would cover it,
/// set again in the part of the band that the box leaves free. Labels that are clear stay where
/// they were. A vertical slider's label goes below its track, under the box at the bottom of its
/// travel, on one line or two, when `below` (it or a label beside it reads nowhere above).
TextOutline sliderLabel(const TextSetter& setter, const std::string& text, const RivetParameterDescription& row,
                        bool below)
{
    Box band = labelBand(row);
    TextOutline label = setter.fit(text, labelSize, band);
    const auto& a = row.activeBounds;
    const float boxWidth = float(std::max(row.handleSize, 0));
    if (!row.isHorizontal)
    {
        if (!below)
            if (auto above = labelAboveTrack(setter, text, row))
                return *above;
        const float belowBox = a.getBottom() + 0.5f * valueBoxHeight + labelClearance;
        return readable(setter, text, labelSize,
                        {0.0f, belowBox, row.bounds.getWidth(), row.bounds.getHeight() - belowBox});
    }
    // Beside a horizontal track the label keeps clear of the window's edges, and takes two lines
    // rather than narrower capitals where one line does not fit beside the tilted box.
    constexpr float windowMargin = 6.0f;
    const float x0 = windowMargin - row.bounds.getX();
    const float x1 = advancedPaneBounds().getRight() - windowMargin - row.bounds.getX();
    band.w = std::min(band.x + band.w, x1) - std::max(band.x, x0);
    band.x = std::max(band.x, x0);
    label = readable(setter, text, labelSize, band);
    // The rows the label takes, relative to the track's middle, where the tilted box is centred.
    const float mid = a.getY() + 0.5f * a.getHeight();
    const float reach =
        tiltedBoxReach(boxWidth, label.ink.y - labelClearance - mid, label.ink.y + label.ink.h + labelClearance - mid)
        + labelClearance;
    const float left = a.getX() - reach, right = a.getRight() + reach;
    if (label.ink.x < right && label.ink.x + label.ink.w > a.getRight() && band.x + band.w > right)
    {
        band.w = band.x + band.w - right;
        band.x = right;
        label = readable(setter, text, labelSize, band);
    }
    else if (label.ink.x + label.ink.w > left && label.ink.x < a.getX() && band.x < left)
    {
        band.w = left - band.x;
        label = readable(setter, text, labelSize, band);
    }
    return label;
}

json parameterLabels(const TextSetter& setter)
{
    json all = json::object();
    const auto& d = parameterDescriptions();
    // Vertical sliders whose tracks start at one height read as a row: when one label of the row
    // reads nowhere above its track, all of the row's go below theirs.
    const auto verticalSlider = [&](int p) {
        const auto& row = d.at(static_cast<std::size_t>(p));
        return parameterLabelText(p) != nullptr && row.controlType == 0 && !row.isHorizontal;
    };
    std::set<long> rowsBelow;
    for (int p = 0; p < parameterCount; ++p)
        if (verticalSlider(p) && !labelAboveTrack(setter, parameterLabelText(p), d.at(static_cast<std::size_t>(p))))
            rowsBelow.insert(std::lround(d.at(static_cast<std::size_t>(p)).activeBounds.getY()));
    for (int p = 0; p < parameterCount; ++p)
    {
        json list = json::array();
        if (const char* text = parameterLabelText(p))
        {
            const auto& row = d.at(static_cast<std::size_t>(p));
            const bool below = verticalSlider(p) && rowsBelow.count(std::lround(row.activeBounds.getY())) != 0;
            list.push_back(textEntry(
                text, row.controlType == 0 ? sliderLabel(setter, text, row, below) : labelInItsBand(setter, text, row),
                ink));
        }
        all[std::to_string(p)] = json{{setter.tag(), list}};
    }
    return all;
}

/// A scale legend as the row's number format writes it, without unit, and without a zero fraction
/// ("-24", "0.1", "8").
std::string scaleNumber(const RivetParameterDescription& row, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, row.format != nullptr ? row.format : "%g", static_cast<double>(value));
    std::string s = text;
    if (const auto dot = s.find('.'); dot != std::string::npos)
    {
        std::size_t end = s.size();
        while (end > dot + 1 && s[end - 1] == '0')
            --end;
        if (end == dot + 1)
            end = dot;
        s.erase(end);
    }
    if (s == "-0")
        s = "0";
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    return s;
}

/// A slider's scale numbers, in the order of its marks, each centred on its mark (so that they stand
/// as evenly as their values), every one textClearance clear of the track's edges, of the window's
/// and of the value box standing anywhere but on its own mark.
///
/// Along a horizontal track they stand inside its top edge, the first and last moved inwards off its
/// ends. Along a vertical track they start 3 pixels into it, or further left (to textClearance into
/// it) when that lets them pass beside the value box's path. Where the track is too narrow for that,
/// the box passes over the numbers, which then stand in the middle of its path: the box standing on a
/// number's mark hides it whole (and shows that value itself), and each number moves along the track,
/// as little as it must, so that the box standing at any other mark or at the default value leaves it
/// clear; a number that finds no such place inside the track (the box stopping at a mark next to it)
/// stands beyond the track's end, where the box at that end hides it.
/// With `decimalComma` the numbers are written with a decimal comma ("0,1"), as the languages that
/// write one read them.
std::vector<TextOutline> scaleNumbers(const TextSetter& setter, const RivetParameterDescription& row, bool decimalComma)
{
    const auto& a = row.activeBounds;
    std::vector<std::string> texts;
    for (const ScaleMark& mark : row.scaleMarks)
    {
        texts.push_back(scaleNumber(row, mark.value));
        if (decimalComma)
            std::replace(texts.back().begin(), texts.back().end(), '.', ',');
    }
    const float boxWidth = float(std::max(row.handleSize, 0));
    const float boxLeft = a.getX() + 0.5f * (a.getWidth() - boxWidth);
    const float half = 0.5f * setter.capHeight(scaleNumberSize);
    std::vector<TextOutline> numbers;
    if (row.isHorizontal)
    {
        // Below a separator the track's top edge has its line.
        const Box track = clearOfSeparators(toBox(a), row.bounds.getPosition());
        for (std::size_t m = 0; m < row.scaleMarks.size(); ++m)
        {
            const float halfWidth = 0.5f * setter.advance(texts[m], scaleNumberSize);
            const float centre =
                std::clamp(0.5f * (row.scaleMarks[m].from + row.scaleMarks[m].to), a.getX() + textClearance + halfWidth,
                           a.getRight() - textClearance - halfWidth);
            numbers.push_back(setter.placeCentredX(texts[m], scaleNumberSize, centre, track.y + textClearance));
        }
        return numbers;
    }
    // Inside the track, clear of its ends: where a number's centre may stand along it.
    const float lowest = a.getY() + textClearance + half, highest = a.getBottom() - textClearance - half;
    const auto insideTrack = [&](float c) { return std::clamp(c, lowest, highest); };
    float left = a.getX() + 3.0f;
    for (std::size_t m = 0; m < row.scaleMarks.size(); ++m)
        numbers.push_back(setter.placeCentredY(texts[m], scaleNumberSize, left,
                                               insideTrack(0.5f * (row.scaleMarks[m].from + row.scaleMarks[m].to))));
    // Beside the box's path when the track has room for that, textClearance into the track.
    float inkLeft = a.getRight(), inkRight = a.getX();
    for (const TextOutline& n : numbers)
        inkLeft = std::min(inkLeft, n.ink.x), inkRight = std::max(inkRight, n.ink.x + n.ink.w);
    float shift = std::min(0.0f, boxLeft - textClearance - inkRight);
    if (inkLeft + shift < a.getX() + textClearance)
        shift = 0.0f; // no room beside the box: the numbers stand under its path
    if (shift != 0.0f || inkRight + textClearance <= boxLeft)
    {
        left += shift;
        for (std::size_t m = 0; m < numbers.size(); ++m)
            numbers[m] = setter.placeCentredY(texts[m], scaleNumberSize, left,
                                              insideTrack(0.5f * (row.scaleMarks[m].from + row.scaleMarks[m].to)));
        return numbers;
    }

    // Where the box's centre stops: at every mark and at the default value.
    std::vector<std::pair<float, float>> stops; // (value, centre along the track)
    for (const ScaleMark& mark : row.scaleMarks)
        stops.push_back({mark.value, 0.5f * (mark.from + mark.to)});
    stops.push_back(
        {row.defaultValue, a.getBottom() - normalisedFromPlain(row.index, row.defaultValue) * a.getHeight()});
    const float reach = 0.5f * valueBoxHeight + textClearance + half; // a number's centre kept this far from a stop
    for (std::size_t m = 0; m < numbers.size(); ++m)
    {
        const ScaleMark& mark = row.scaleMarks[m];
        const float centre = 0.5f * (mark.from + mark.to);
        const auto clear = [&](float c) {
            for (const auto& [value, at] : stops)
                if (value != mark.value && std::abs(c - at) < reach)
                    return false;
            return true;
        };
        // Inside the track: the mark's place, else the nearest clear one beside a stop.
        float best = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> candidates{insideTrack(centre)};
        for (const auto& [value, at] : stops)
            for (const float c : {at - reach, at + reach})
                if (c >= lowest && c <= highest)
                    candidates.push_back(c);
        for (const float c : candidates)
            if (clear(c) && !(std::abs(c - centre) >= std::abs(best - centre)))
                best = c;
        // Else beyond the nearer end of the track, where the box standing at that end hides it.
        if (std::isnan(best) || std::abs(best - centre) > 0.5f * (mark.to - mark.from))
        {
            const bool top = centre - a.getY() < a.getBottom() - centre;
            const float beyond = top ? a.getY() - textClearance - half : a.getBottom() + textClearance + half;
            if (!clear(beyond))
                throw std::runtime_error("no room for the scale number " + texts[m] + " of " + row.name);
            best = beyond;
        }
        // Under the middle of the box's path, so that the box standing on its mark hides it whole.
        const float middle = a.getX() + 0.5f * a.getWidth() - 0.5f * setter.advance(texts[m], scaleNumberSize);
        numbers[m] = setter.placeCentredY(texts[m], scaleNumberSize, middle, best);
    }
    return numbers;
}

/// The grey level of an opaque grey ARGB colour.
float greyLevel(std::uint32_t argb) { return float(argb & 0xFFu); }

/// A see-through colour that, laid over `panel`, shows `solid`: black over the light panel, white
/// over the dark one, in the alpha that gives the same grey.
Colours veilOver(Colours panel, Colours solid)
{
    const auto alphaByte = [](float a) { return std::uint32_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)) << 24; };
    const float light = (greyLevel(panel.light) - greyLevel(solid.light)) / greyLevel(panel.light);
    const float dark = (greyLevel(solid.dark) - greyLevel(panel.dark)) / (255.0f - greyLevel(panel.dark));
    return {alphaByte(light), alphaByte(dark) | 0x00FFFFFFu};
}

/// The well of a control. The level meters draw into their controls' wells from beneath (the
/// product view lies under every control), so a control that a meter element lies on gets a
/// see-through well that looks like the solid one over its panel and lets the meter show.
Colours wellFor(const RivetParameterDescription& row)
{
    for (const auto& [id, element] : meterElements())
        if (element.boundParameter.isValid() && element.boundParameter.get() == row.index)
            return veilOver(row.bounds.getX() >= advancedPaneBounds().getX() ? advancedPane : mainPanel, well);
    return well;
}

json controlBackground(const TextSetter& setter, const RivetParameterDescription& row, bool decimalComma = false)
{
    json list = json::array();
    const Box active = toBox(row.activeBounds);
    const std::string name = row.name != nullptr ? row.name : "";
    const Colours wellColours = forRow(row, wellFor(row));
    const Colours lineColours = forRow(row, line);
    switch (row.controlType)
    {
    case 0: // slider: the track with its scale legends
    {
        list.push_back(filledEntry(name + " track", PathData::roundedRect(active, row.cornerRadius), wellColours,
                                   rectBounds(active)));
        const std::vector<TextOutline> numbers = scaleNumbers(setter, row, decimalComma);
        for (std::size_t m = 0; m < numbers.size(); ++m)
            list.push_back(textEntry(name + " scale " + scaleNumber(row, row.scaleMarks[m].value), numbers[m], ink));
        break;
    }
    case 6: // number control: a well
        list.push_back(filledEntry(name + " well", PathData::roundedRect(active, row.cornerRadius), wellColours,
                                   rectBounds(active)));
        break;
    case 7:
    case 8: // toggle: an outline around each value rectangle
        for (std::size_t v = 0; v < row.valueRects.size(); ++v)
        {
            const auto r = row.valueRects[v].translated(-row.bounds.getX(), -row.bounds.getY());
            const Box b = toBox(r);
            list.push_back(strokedEntry(name + " value " + std::to_string(v),
                                        PathData::roundedRect(b.inset(0.5f), row.cornerRadius), lineColours,
                                        rectBounds(b)));
        }
        break;
    default: // indexed controls: an outline of the press area
        list.push_back(strokedEntry(name + " outline", PathData::roundedRect(active.inset(0.5f), row.cornerRadius),
                                    row.lookVariant == RivetLook::powerButton ? forRow(row, powerEdge) : lineColours,
                                    rectBounds(active)));
        break;
    }
    return list;
}

json parameterBackgrounds(const TextSetter& setter)
{
    json all = json::object();
    const auto& d = parameterDescriptions();
    for (int p = 0; p < parameterCount; ++p)
    {
        if (p == 18)
            continue; // the sidechain listen button draws itself
        all[std::to_string(p)] = controlBackground(setter, d.at(static_cast<std::size_t>(p)));
    }
    return all;
}

/// The backgrounds of the sliders whose scale numbers have a fraction ("0.1"), with a decimal comma
/// in them: the languages that write one read these instead (the entries keep their English labels).
json decimalCommaBackgrounds(const TextSetter& setter)
{
    json all = json::object();
    for (const RivetParameterDescription& row : parameterDescriptions())
    {
        bool fraction = false;
        if (row.controlType == 0)
            for (const ScaleMark& mark : row.scaleMarks)
                fraction = fraction || scaleNumber(row, mark.value).find('.') != std::string::npos;
        if (fraction)
            all[std::to_string(row.index)] = controlBackground(setter, row, true);
    }
    return all;
}

/// A label drawn from (0, 0): the reader centres it in its own box.
json originLabel(const TextSetter& setter, const std::string& text, float maxWidth, float maxHeight, Colours c,
                 float size = labelSize)
{
    TextOutline outline = readable(setter, text, size, {0.0f, 0.0f, maxWidth, maxHeight});
    outline.moveTo(0.0f, 0.0f);
    return textEntry(text, outline, c);
}

/// WCAG relative luminance of the opaque colour `argb`.
double luminance(std::uint32_t argb)
{
    const auto channel = [&](int shift) {
        const double c = double((argb >> shift) & 0xFFu) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

/// The opaque colour that `argb` gives laid over the opaque `ground`.
std::uint32_t over(std::uint32_t argb, std::uint32_t ground)
{
    const double a = double(argb >> 24) / 255.0;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0})
    {
        const double c = a * double((argb >> shift) & 0xFFu) + (1.0 - a) * double((ground >> shift) & 0xFFu);
        out |= std::uint32_t(std::lround(c)) << shift;
    }
    return out;
}

double contrast(std::uint32_t a, std::uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The ink of the dark or of the light theme, whichever reads better on the opaque `ground`.
std::uint32_t inkOn(std::uint32_t ground)
{
    return contrast(over(ink.light, ground), ground) >= contrast(over(ink.dark, ground), ground) ? ink.light : ink.dark;
}

std::uint32_t opaque(const float (&rgb)[3])
{
    std::uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        out |= std::uint32_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f)) << (16 - 8 * c);
    return out;
}

/// Whether the body of a two-state control fills with the parameter's colour while it is on: a
/// button of look 4, and the standard look of a two-state button or stepping control (HQ, and Reset
/// Meters while it is pressed).
bool filledWhileOn(const RivetParameterDescription& row)
{
    const bool twoStateIndexed = (row.controlType == 1 || row.controlType == 2) && row.valueLabels.size() == 2;
    return (row.controlType == 1 && row.lookVariant == 4) || (twoStateIndexed && row.lookVariant == 0);
}

/// The colours of a choice's label: the ink, except on a body that fills with the parameter's colour
/// while it is on, where the label of every choice but the first sits on that colour and takes the
/// ink that reads on it.
Colours choiceInk(const RivetParameterDescription& row, std::size_t choice)
{
    if (filledWhileOn(row) && choice != 0)
        return {inkOn(opaque(row.lightColour)), inkOn(opaque(row.darkColour))};
    return forRow(row, ink);
}

/// The text a choice's button shows: its value label, except on the bottom strip's two buttons, which
/// have no room for a name beside them: HQ shows its name in both states (its body fills while on)
/// and Reset Meters the anticlockwise arrow U+21BA, the symbol of a reset.
std::string drawnChoiceText(const RivetParameterDescription& row, std::size_t choice)
{
    if (row.index == param::hqMode)
        return "HQ";
    if (row.index == param::resetMeters)
        return "\xE2\x86\xBA";
    return row.valueLabels[choice];
}

json choiceLabels(const TextSetter& setter)
{
    json all = json::object();
    const auto& d = parameterDescriptions();
    for (int p : {0, 9, 11, 14, 16, 18, 21})
    {
        const auto& row = d.at(static_cast<std::size_t>(p));
        json choices = json::object();
        for (std::size_t c = 0; c < row.valueLabels.size(); ++c)
        {
            json list = json::array();
            // A pill's rounded ends keep the text further in than a box's corners do; a disc (the
            // power button) is widest where its text stands, across its middle.
            const bool disc = row.activeBounds.getWidth() <= 2.0f * row.cornerRadius + 1.0f;
            const float sideMargin = disc ? 0.3f * row.cornerRadius : std::max(2.0f, 0.6f * row.cornerRadius);
            // The reset symbol is drawn at the size of a symbol, not of a word.
            list.push_back(originLabel(setter, drawnChoiceText(row, c), row.activeBounds.getWidth() - 2.0f * sideMargin,
                                       row.activeBounds.getHeight() - 2.0f, choiceInk(row, c),
                                       row.index == param::resetMeters ? 15.0f : labelSize));
            choices[std::to_string(c)] = json{{setter.tag(), list}};
        }
        all[std::to_string(p)] = choices;
    }
    return all;
}

json hudLabels(const TextSetter& setter)
{
    json huds = json::object();
    const HUDControlSpec& spec = hudControlSpec();
    for (std::size_t h = 0; h < spec.buttons.size(); ++h)
    {
        const HUDButtonSpec& button = spec.buttons[h];
        json states = json::object();
        for (std::size_t s = 0; s < button.valueTexts.size(); ++s)
        {
            json list = json::array();
            list.push_back(originLabel(setter, button.valueTexts[s].text, button.bounds.getWidth() - 4.0f,
                                       button.bounds.getHeight() - 2.0f, {hudInk, hudInk}));
            // The HUD reads "default" in both themes.
            list.back().erase("dark");
            states[std::to_string(s)] = json{{setter.tag(), list}};
        }
        huds[std::to_string(h)] = states;
    }
    return huds;
}

/// 128-bit FNV-1a of the text, as 32 hex digits.
std::string checksum(const std::string& text)
{
    using u128 = unsigned __int128;
    const u128 prime = (u128(0x0000000001000000ull) << 64) | 0x000000000000013Bull;
    u128 hash = (u128(0x6C62272E07BB0142ull) << 64) | 0x62B821756295C58Dull;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= prime;
    }
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(hash >> 64),
                  static_cast<unsigned long long>(hash));
    return out;
}

std::string gzip(const std::string& text)
{
    z_stream zs{};
    // windowBits 15 + 16: a gzip wrapper with zlib's default header (no name, time 0).
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}
/// `bytes` into `path`, unless the file holds them already (so the build does not embed or install
/// them again).
void writeIfChanged(const std::filesystem::path& path, const std::string& bytes)
{
    {
        std::ifstream existing(path, std::ios::binary);
        const std::string old{std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>()};
        if (existing && old == bytes)
            return;
    }
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

/// The language-keyed parts of the description, set by `setter`.
json languageParts(const TextSetter& setter)
{
    json parts = json::object();
    parts["clump-labels"] = mainGroupLabels(setter);
    parts["clump-labels-adv"] = advancedGroupLabels(setter);
    parts["param-labels"] = parameterLabels(setter);
    parts["param-string-translations"] = choiceLabels(setter);
    parts["hud-controls"] = hudLabels(setter);
    return parts;
}

/// The languages whose own face is the CJK font.
bool writtenInCjkFont(const std::string& tag)
{
    return tag == "ja" || tag == "ko" || tag == "zh-Hans" || tag == "zh-Hant";
}

/// The translations file: every language of the table (their texts by English text) merged into one
/// object of the description's language-keyed lists.
json translations(const std::string& tablePath, const FontFile& labelFont, const FontFile& cjkFont)
{
    std::ifstream in(tablePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + tablePath);
    const json table = json::parse(in);
    json all = json::object();
    for (const auto& [tag, texts] : table.items())
    {
        if (tag == "en")
            throw std::runtime_error("the translations table has English texts: English is the description's own");
        LabelLanguage language;
        language.tag = tag;
        language.fonts = writtenInCjkFont(tag) ? std::vector<FontFile>{cjkFont, labelFont}
                                               : std::vector<FontFile>{labelFont, cjkFont};
        language.texts = texts.get<std::map<std::string, std::string>>();
        all.update(languageParts(TextSetter(language)), true);
    }
    return all;
}

/// The interface's texts by language tag, each an object of English text to translated text; a
/// table with English texts of its own, or a translation that is not a text or is empty, is refused,
/// and so is a text that reads otherwise than the same drawn label of `drawnPath` (a value reads
/// alike in a drawn switch and in a value box).
json interfaceTexts(const std::string& tablePath, const std::string& drawnPath)
{
    std::ifstream drawnIn(drawnPath, std::ios::binary);
    if (!drawnIn)
        throw std::runtime_error("cannot read " + drawnPath);
    const json drawn = json::parse(drawnIn);
    std::ifstream in(tablePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + tablePath);
    const json table = json::parse(in);
    if (!table.is_object())
        throw std::runtime_error(tablePath + " is not an object of languages");
    for (const auto& [tag, texts] : table.items())
    {
        if (tag == "en")
            throw std::runtime_error("the interface texts have English texts: English is the interface's own");
        if (!texts.is_object())
            throw std::runtime_error(tablePath + ": " + tag + " is not an object of texts");
        for (const auto& [english, text] : texts.items())
        {
            if (!text.is_string() || text.get_ref<const std::string&>().empty())
                throw std::runtime_error(tablePath + ": " + tag + " has no text for \"" + english + "\"");
            if (drawn.contains(tag) && drawn[tag].contains(english) && drawn[tag][english] != text)
                throw std::runtime_error(tablePath + ": " + tag + " reads \"" + english + "\" otherwise than "
                                         + drawnPath + " does");
        }
    }
    return table;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 7)
    {
        std::cerr << "usage: halden_drawing_generator <DejaVuSansCondensed-Bold.ttf> <output.json.gz>"
                     " [<translations.json> <CJK font> <support folder> <interface-texts.json>]\n";
        return 2;
    }
    try
    {
        const TextSetter setter(argv[1]);
        json doc = languageParts(setter);
        doc["bg"] = mainBackground();
        doc["bg-adv"] = advancedBackground();
        doc["param-bgs"] = parameterBackgrounds(setter);
        doc["param-bgs-decimal-comma"] = decimalCommaBackgrounds(setter);
        doc["flags"] = json{{"arm", json::array()}};
        doc["checksum"] = checksum(doc.dump());
        writeIfChanged(argv[2], gzip(doc.dump()));

        if (argc == 7)
        {
            // The path the plug-in reads, below the user's data folder: the product's support-folder
            // path without the system's support root.
            const std::string_view systemRoot = "/Library/Application Support/";
            const std::string& path = translationsPath();
            if (path.compare(0, supportFolderPrefix.size(), supportFolderPrefix) != 0)
                throw std::runtime_error("the translations path is outside the support folder: " + path);
            // The CJK face has a regular weight only: a little bolder, beside the bold Latin labels.
            json file = translations(argv[3], {argv[1], 0, 0.0f}, {argv[4], 0, 0.035f});
            file["texts"] = interfaceTexts(argv[6], argv[3]);
            writeIfChanged(std::filesystem::path(argv[5]) / path.substr(systemRoot.size()), gzip(file.dump()));
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "halden_drawing_generator: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
