// What a user reads in the real editor window on the Xvfb display: the contrast of the texts and
// traces against their own ground (a table of places, measured on captures in both themes), the
// choice menus of the speed and type fields (rows, width, tick and margins, where they open, their
// pictures in both themes at 100 and 200 %), and the sliders' scale numbers, on their marks and
// readable wherever a value box stops.
#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetHUDControl.h"
#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/graphics/RvDrawingJSON.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorNoiseFeed.h"
#include "tests/framework/editor/window/EditorWindowShots.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace juce;
using namespace EditorWindowShots;

namespace
{
// ---- colours

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Colour c)
{
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

/// The WCAG contrast ratio of two opaque colours.
double contrast(Colour a, Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The most frequent colour of the area: the ground a text or trace stands on.
Colour groundOf(const Image& image, Rectangle<int> area)
{
    std::map<uint32_t, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).withAlpha(uint8(255)).getARGB()];
    uint32_t best = 0;
    int most = -1;
    for (const auto& [argb, n] : counts)
        if (n > most)
            best = argb, most = n;
    return Colour(best);
}

/// The highest contrast of a pixel of the area against its ground: the ink's full colour, where
/// a stroke covers whole pixels. For a trace, one line.
double inkContrast(const Image& image, Rectangle<int> area)
{
    const Colour ground = groundOf(image, area);
    double best = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, contrast(image.getPixelAt(x, y).withAlpha(uint8(255)), ground));
    return best;
}

/// How a text reads on its ground: the contrast of its faintest glyph, and how many glyphs it has.
struct TextReading
{
    double faintest = 1.0;
    int glyphs = 0;
};

/// Glyphs in a `w` by `h` picture whose pixels stand `ratio` apart from what lies under them: the text's
/// own pixels are those above 1.1:1; they form glyphs as 8-connected groups of at least four pixels,
/// wherever they lie (one touching the picture's edge too). A glyph reads at the contrast of its strongest pixel, the colour it
/// is drawn in (at 80 % a stroke is about a pixel wide and few of its pixels are whole), so that a
/// faint glyph beside a strong one (a unit after its number) is seen as faint.
TextReading readGlyphs(const std::vector<double>& ratio, int w, int h)
{
    std::vector<bool> seen(ratio.size(), false);
    TextReading reading;
    reading.faintest = std::numeric_limits<double>::infinity();
    for (int start = 0; start < w * h; ++start)
    {
        if (seen[size_t(start)] || ratio[size_t(start)] <= 1.1)
            continue;
        std::vector<int> glyph{start}, stack{start};
        seen[size_t(start)] = true;
        while (!stack.empty())
        {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int n = ny * w + nx;
                    if (!seen[size_t(n)] && ratio[size_t(n)] > 1.1)
                    {
                        seen[size_t(n)] = true;
                        glyph.push_back(n);
                        stack.push_back(n);
                    }
                }
        }
        if (glyph.size() < 4)
            continue;
        double strongest = 1.0;
        for (int i : glyph)
            strongest = std::max(strongest, ratio[size_t(i)]);
        reading.faintest = std::min(reading.faintest, strongest);
        ++reading.glyphs;
    }
    if (reading.glyphs == 0)
        reading.faintest = 1.0;
    return reading;
}

/// The text in the area measured glyph by glyph (readGlyphs) against the area's ground, its most
/// frequent colour.
TextReading readText(const Image& image, Rectangle<int> area)
{
    const Colour ground = groundOf(image, area);
    const int w = area.getWidth(), h = area.getHeight();
    std::vector<double> ratio(size_t(w * h), 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ratio[size_t(y * w + x)] =
                contrast(image.getPixelAt(area.getX() + x, area.getY() + y).withAlpha(uint8(255)), ground);
    return readGlyphs(ratio, w, h);
}

/// The text that `withText` shows in the area over `without`, the same window with that text
/// hidden: each of its pixels against the pixel it lies on (a box's fill, its rim or the ground
/// beside it), glyph by glyph (readGlyphs).
TextReading readDrawnText(const Image& withText, const Image& without, Rectangle<int> area)
{
    const int w = area.getWidth(), h = area.getHeight();
    std::vector<double> ratio(size_t(w * h), 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int px = area.getX() + x, py = area.getY() + y;
            ratio[size_t(y * w + x)] = contrast(withText.getPixelAt(px, py).withAlpha(uint8(255)),
                                                without.getPixelAt(px, py).withAlpha(uint8(255)));
        }
    return readGlyphs(ratio, w, h);
}

/// How the edge of a rounded rectangle (`shape` with corners of `radius`, in pixels) stands out from
/// what lies around it: the pixels from `inside` pixels within its edge to `outside` pixels beyond it,
/// read at the contrast of their strongest tenth, against the most frequent colour of the band from
/// `outside` + 1 to `outside` + 4 pixels beyond the edge.
double edgeContrast(const Image& image, Rectangle<float> shape, float radius, float inside, float outside,
                    Colour& ground)
{
    const Point<float> c = shape.getCentre();
    const float hx = 0.5f * shape.getWidth() - radius, hy = 0.5f * shape.getHeight() - radius;
    const auto distance = [&](float x, float y) { // signed: negative inside
        const float qx = std::abs(x - c.x) - hx, qy = std::abs(y - c.y) - hy;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
    const Rectangle<int> area = shape.expanded(outside + 5.0f).getSmallestIntegerContainer();
    std::map<uint32_t, int> counts;
    std::vector<Colour> band;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
            const Colour p = image.getPixelAt(x, y).withAlpha(uint8(255));
            if (d >= -inside && d <= outside)
                band.push_back(p);
            else if (d >= outside + 1.0f && d <= outside + 4.0f)
                ++counts[p.getARGB()];
        }
    int most = -1;
    for (const auto& [argb, n] : counts)
        if (n > most)
            ground = Colour(argb), most = n;
    std::vector<double> r;
    for (const Colour& p : band)
        r.push_back(contrast(p, ground));
    if (r.empty())
        return 1.0;
    std::sort(r.begin(), r.end(), std::greater<>());
    return r[r.size() / 10];
}

/// `area` (editor coordinates before scaling) in window pixels at `scale`, shrunk by `inset` pixels.
Rectangle<int> pixels(Rectangle<float> area, float scale, int inset = 0)
{
    return (area * scale).getSmallestIntegerContainer().reduced(inset);
}

/// A control's area in editor coordinates before scaling (its own coordinates offset by its place).
Rectangle<float> inEditor(int parameterIndex, Rectangle<float> local)
{
    const auto& b = parameterDescriptions().at(size_t(parameterIndex)).bounds;
    return local.translated(std::floor(b.getX()), std::floor(b.getY()));
}

/// The drawing document's entries under `keys` (a list), each as its label and bounds.
std::vector<std::pair<std::string, Rectangle<float>>> documentEntries(std::initializer_list<std::string_view> keys)
{
    std::vector<std::pair<std::string, Rectangle<float>>> out;
    const RvDrawingJSON::Document document = RvDrawingJSON::getShared()->document();
    const nlohmann::json& list = rvLookup(*document, keys);
    if (!list.is_array())
        return out;
    for (const auto& entry : list)
    {
        const auto& b = entry.at("bounds");
        out.push_back({entry.value("label", std::string()),
                       {b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(), b.at(3).get<float>()}});
    }
    return out;
}

/// Where the "Get Current Settings" glyph is drawn (editor coordinates before scaling).
Rectangle<float> settingsGlyph()
{
    const ToolbarItemLayout& item = toolbarItemLayout().at(taskGetCurrentSettings);
    return {item.x, item.y, item.width, item.height};
}

/// The bounds of the label drawn for parameter `index` (its control's coordinates).
Rectangle<float> parameterLabel(int index)
{
    const auto entries = documentEntries({"param-labels", std::to_string(index), "en"});
    return entries.empty() ? Rectangle<float>() : entries.front().second;
}

void setPlain(RivetAudioProcessor& processor, int index, float normalised)
{
    processor.parameters.at(size_t(index))->setValueNotifyingHost(normalised);
}

const char* themeName(DarkMode theme) { return theme == darkModeOn ? "dark" : "light"; }

/// The editor on a processor prepared at 48 kHz, its advanced pane open as the window opens.
struct OpenEditor
{
    explicit OpenEditor(const Look& look)
    {
        setPreferences(look);
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", look.paneOpen ? "1" : "0");
        processor.setPlayConfigDetails(2, 2, 48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        editor = std::make_unique<RivetAudioProcessorEditor>(processor);
    }
    ~OpenEditor()
    {
        editor.reset();
        processor.releaseResources();
        resetPreferences();
    }
    RivetAudioProcessor processor{makeStubDSPHost};
    std::unique_ptr<RivetAudioProcessorEditor> editor;
};
} // namespace

namespace
{
/// The whole window: one wider than the screen (the pane open at 200 %) is captured from the screen
/// in two parts, the window moved so that each shows, and the parts put together; it is back at
/// the screen's left edge afterwards.
Image captureWhole(RivetAudioProcessorEditor& editor, std::string& error)
{
    const auto [root, screenWidth] = WindowCapture::rootWindow();
    if (editor.getWidth() <= screenWidth || root == 0ul)
        return WindowCapture::capture(windowOf(editor), error);
    Image whole(Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        Graphics g(whole);
        for (const int left : {screenWidth - editor.getWidth(), 0})
        {
            editor.setTopLeftPosition(left, 0);
            MessageLoopPump::runFor(700);
            const Image screen = WindowCapture::capture(root, error);
            if (!screen.isValid())
                return {};
            g.drawImage(screen, -left, 0, screenWidth, editor.getHeight(), 0, 0, screenWidth, editor.getHeight());
        }
    }
    return whole;
}

/// How a cue drawn over the picture `before` stands out in `after` within `area`: the pixels it
/// changed (by more than 24 in a channel) against what they showed before, read at the contrast of
/// their strongest tenth (the stroke's core); 1 when nothing changed.
double cueContrast(const Image& before, const Image& after, Rectangle<int> area)
{
    std::vector<double> r;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const Colour a = before.getPixelAt(x, y).withAlpha(uint8(255)),
                         b = after.getPixelAt(x, y).withAlpha(uint8(255));
            if (channelDistance(a, b) > 24)
                r.push_back(contrast(a, b));
        }
    if (r.empty())
        return 1.0;
    std::sort(r.begin(), r.end(), std::greater<>());
    return r[r.size() / 10];
}
} // namespace

// Every text at least 4.5:1 and every trace and cue at least 3:1 against the ground it stands on, in
// both themes, measured on the window at 150 and 200 % (the whole window, wider than the screen at
// 200 %, put together from two captures): the HUD's two states, Sidechain Listen off
// and on (its label on its filled body), the advanced pane's bottom strip (HQ, Reset Meters and the
// pre- and post-gain values on their strip), the gain-reduction trace, the Dismiss x of a preset
// dialog, every value box with its number and its unit ("dB", "%", "x", the degree sign), the
// sidechain's two number boxes and the "Get Current Settings" glyph; the speed and type fields' step
// arrows; the keyboard-focus ring around the speed field and a number box, against what it covers. A text is read glyph by glyph (readText), so a faint unit beside a strong number, or a
// glyph of its ground's colour, fails; a glyph touching its box's edge is read too.
TEST(EditorLooks, TextsAndTracesStandOutFromTheirGround)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    enum Scene
    {
        running,  // noise on, Sidechain Listen on, the compressor working on noise
        quiet,    // noise off, Sidechain Listen off
        dialog,   // the Save dialog over the window
        settled,  // as quiet, seconds later, when the meters have fallen still
        textless, // as settled, with every control's value text hidden
        focused   // first of the scenes with a control focused (focusedControls, in order)
    };
    const float text = 4.5f, trace = 3.0f;
    const Rectangle<float> hud = hudControlSpec().bounds;
    const auto active = [](int index) {
        return inEditor(index, parameterDescriptions().at(size_t(index)).activeBounds);
    };
    // Beside a field's box, where its step arrows stand (the field's rows, outside the box).
    const auto arrowSide = [](int index, bool right) {
        const auto& d = parameterDescriptions().at(size_t(index));
        const Rectangle<float>& a = d.activeBounds;
        const Rectangle<float> side = right ? Rectangle<float>(a.getRight() + 1.0f, a.getY(),
                                                               d.bounds.getWidth() - a.getRight() - 1.0f, a.getHeight())
                                            : Rectangle<float>(0.0f, a.getY(), a.getX() - 1.0f, a.getHeight());
        return inEditor(index, side);
    };
    const struct
    {
        const char* name;
        Scene scene;
        Rectangle<float> area; ///< editor coordinates; empty: the Dismiss button
        float minimum;
    } places[] = {
        {"HUD \"Noise On\"", running, hud.reduced(3.0f), text},
        {"HUD \"Noise Off\"", quiet, hud.reduced(3.0f), text},
        {"Sidechain Listen \"On\"", running, active(param::sidechainListen).reduced(3.0f), text},
        {"Sidechain Listen \"Off\"", quiet, active(param::sidechainListen).reduced(3.0f), text},
        // Inside the box's outline.
        {"HQ value", quiet, active(param::hqMode).reduced(2.0f), text},
        {"Reset Meters value", quiet, active(param::resetMeters).reduced(2.0f), text},
        {"gain-reduction trace", running, meterElements().at(2).bounds, trace},
        {"Dismiss x", dialog, {}, text},
        {"\"Get Current Settings\" glyph", quiet, settingsGlyph().reduced(12.0f), text},
        {"Speed's left arrow", quiet, arrowSide(param::wowFlutterSpeed, false), trace},
        {"Speed's right arrow", quiet, arrowSide(param::wowFlutterSpeed, true), trace},
        {"Type's left arrow", quiet, arrowSide(param::loFiType, false), trace},
        {"Type's right arrow", quiet, arrowSide(param::loFiType, true), trace},
    };
    // The controls whose value text is read against what lies under it: the sliders' value boxes, the
    // sidechain's two number boxes and the strip's pre- and post-gain values.
    const int valueTexts[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 17, 19, 20, 22, 23};
    // The controls whose focus ring is measured: a choice field, a number box and a slider.
    const int focusedControls[] = {param::wowFlutterSpeed, param::sidechainExternal, param::compressionAmount};
    // The edges of what stands on the sidebar (editor coordinates before scaling, and the corners'
    // radius): the pane button's disc (the pane open), the options button's pill, the HUD, the power
    // button's circle.
    const auto item = [](int id) {
        const ToolbarItemLayout& t = toolbarItemLayout().at(id);
        return Rectangle<float>(t.x, t.y, t.width, t.height);
    };
    const Rectangle<float> options = item(taskShowPluginOptions);
    const struct
    {
        const char* name;
        Rectangle<float> shape;
        float radius;
    } edges[] = {
        {"the open pane button's disc", item(taskAdvancedControls), 20.0f},
        {"the options button's pill",
         {options.getCentreX() - 23.0f, options.getCentreY() - 10.0f, 46.0f, 20.0f},
         10.0f},
        {"the HUD's edge", hud, 2.0f},
        {"the power button's circle", active(param::masterOnOff), 23.0f},
    };

    for (const int percent : {80, 150, 200})
        for (const DarkMode theme : {darkModeOff, darkModeOn})
        {
            const float scale = float(percent) / 100.0f;
            SCOPED_TRACE(std::string(themeName(theme)) + " at " + std::to_string(percent) + " %");
            OpenEditor open({percent, true, theme});
            RivetAudioProcessorEditor& editor = *open.editor;
            showAndWaitForDrawing(editor);
            if (HasFatalFailure())
                return;

            // Captured a second and a half after each change, when the controls' fades have ended (the
            // meters and the dialog's caret keep moving, so the window never stands quite still); the
            // compressor works on noise all that time before its trace is captured.
            std::map<int, Image> shots;
            std::string error;
            Random random(11);
            const auto capture = [&](int scene) {
                if (scene == running)
                    feedNoiseUntil(
                        open.processor, random, [] { return false; }, 1500);
                else
                    MessageLoopPump::runFor(1500);
                shots[scene] = captureWhole(editor, error);
                return shots[scene].isValid();
            };
            setPlain(open.processor, 18, 1.0f);
            setPlain(open.processor, 2, 1.0f);
            ASSERT_TRUE(capture(running)) << error;

            setPlain(open.processor, 18, 0.0f);
            setPlain(open.processor, 13, 0.0f);
            ASSERT_TRUE(capture(quiet)) << error;

            // Each ring where the editor's overlay for it lies (editor coordinates before scaling).
            std::vector<Rectangle<float>> rings;
            // The overlay draws no ring for the first focus the window gets: a warm-up focus first.
            editorParts(editor).controls.at(size_t(param::hqMode))->grabKeyboardFocus();
            MessageLoopPump::runFor(300);
            for (size_t k = 0; k < std::size(focusedControls); ++k)
            {
                editorParts(editor).controls.at(size_t(focusedControls[k]))->grabKeyboardFocus();
                ASSERT_TRUE(capture(focused + int(k))) << error;
                rings.push_back(editorParts(editor).focusRing->getBounds().toFloat());
            }
            editor.grabKeyboardFocus();

            ASSERT_TRUE(capture(settled)) << error;
            for (auto& control : editorParts(editor).controls)
                control->setModalDimmed(true);
            ASSERT_TRUE(capture(textless)) << error;
            for (auto& control : editorParts(editor).controls)
                control->setModalDimmed(false);

            editorParts(editor).modalSurfaces.pushState(RivetModalState::PresetDialog, makeModalSettings(0));
            ASSERT_TRUE(capture(dialog)) << error;
            const Rectangle<int> dismiss = editor.getLocalArea(
                editorParts(editor).modalViewer.get(), editorParts(editor).modalViewer->dismissButton->getBounds());

            const auto report = [&](int scene, const std::string& what, double ratio, double minimum, int glyphs,
                                    Rectangle<int> area, Colour ground) {
                EXPECT_GE(ratio, minimum)
                    << what << ": ground " << ground.toDisplayString(false) << ", in " << area.toString().toStdString();
                EXPECT_GE(glyphs, 1) << what << ": no text found in " << area.toString().toStdString();
                if (ratio < minimum || glyphs < 1)
                    PictureCompare::writeOutput(shots[scene], "editor",
                                                std::string("contrast-") + themeName(theme) + "-"
                                                    + std::to_string(percent) + "-" + std::to_string(scene) + ".png");
            };
            for (const auto& place : places)
            {
                SCOPED_TRACE(place.name);
                const Rectangle<int> area = place.area.isEmpty() ? dismiss.reduced(2) : pixels(place.area, scale, 1);
                const Image& shot = shots[place.scene];
                if (place.minimum == trace)
                {
                    report(place.scene, place.name, inkContrast(shot, area), trace, 1, area, groundOf(shot, area));
                    continue;
                }
                const TextReading reading = readText(shot, area);
                report(place.scene, place.name, reading.faintest, text, reading.glyphs, area, groundOf(shot, area));
            }
            for (const int index : valueTexts)
            {
                const auto& d = parameterDescriptions().at(size_t(index));
                SCOPED_TRACE(d.name);
                const Rectangle<int> area =
                    pixels(inEditor(index, {0, 0, d.bounds.getWidth(), d.bounds.getHeight()}), scale);
                const TextReading reading = readDrawnText(shots[settled], shots[textless], area);
                report(settled, std::string(d.name) + " value", reading.faintest, text, reading.glyphs, area,
                       Colour(parameterColourFor(d, theme == darkModeOn ? 1 : 0)));
            }
            for (const auto& edge : edges)
            {
                SCOPED_TRACE(edge.name);
                Colour ground;
                const double ratio = edgeContrast(shots[quiet], edge.shape * scale, edge.radius * scale, 1.5f,
                                                  1.5f * scale + 0.5f, ground);
                report(quiet, edge.name, ratio, trace, 1, pixels(edge.shape, scale), ground);
            }
            for (size_t k = 0; k < std::size(focusedControls); ++k)
            {
                const int index = focusedControls[k];
                const Rectangle<int> band = pixels(rings[k], scale);
                ASSERT_FALSE(band.isEmpty()) << "no ring around " << parameterDescriptions().at(size_t(index)).name;
                const std::string name =
                    std::string("focus ring around ") + parameterDescriptions().at(size_t(index)).name;
                report(focused + int(k), name, cueContrast(shots[quiet], shots[focused + int(k)], band), trace, 1, band,
                       groundOf(shots[quiet], band));
            }
        }
}

// Nothing under a modal surface reads as part of it: where the preset browser's list and a dialog
// draw nothing of their own, the labels, scale numbers and value boxes beneath them (well above 3:1
// against their ground without the surface) are not seen at all through it (no pixel beyond 1.05:1
// against the surface's ground), in both themes.
TEST(EditorLooks, NothingShowsThroughAModalSurface)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    // Places under each surface (editor coordinates before scaling) that it leaves empty.
    const auto whole = [](int index) {
        const auto& b = parameterDescriptions().at(size_t(index)).bounds;
        return b.withZeroOrigin().translated(std::floor(b.getX()), std::floor(b.getY()));
    };
    const auto trackBelow = [](int index, float y) {
        const auto& d = parameterDescriptions().at(size_t(index));
        Rectangle<float> a = inEditor(index, d.activeBounds);
        return a.withTop(std::max(a.getY(), y));
    };
    const struct
    {
        const char* name;
        RivetModalState surface;
        Rectangle<float> area;
    } places[] = {
        {"Compression's track and box under the browser's list", RivetModalState::PresetBrowser, trackBelow(2, 140.0f)},
        {"Lo-Fi's track and box under the browser's list", RivetModalState::PresetBrowser, trackBelow(4, 140.0f)},
        {"Mix's scale and box under the browser's list", RivetModalState::PresetBrowser,
         whole(param::masterMix).reduced(2.0f)},
        {"Input's title, scale and box under a dialog", RivetModalState::PresetDialog,
         whole(param::inputGain).reduced(2.0f)},
        {"the HUD under a dialog", RivetModalState::PresetDialog, hudControlSpec().bounds},
        {"the power button under a dialog", RivetModalState::PresetDialog, whole(param::masterOnOff).reduced(2.0f)},
    };
    for (const DarkMode theme : {darkModeOff, darkModeOn})
    {
        SCOPED_TRACE(themeName(theme));
        OpenEditor open({100, false, theme});
        RivetAudioProcessorEditor& editor = *open.editor;
        showAndWaitForDrawing(editor);
        if (HasFatalFailure())
            return;
        std::string error;
        std::map<RivetModalState, Image> shots;
        MessageLoopPump::runFor(1000);
        const Image bare = WindowCapture::capture(windowOf(editor), error);
        ASSERT_TRUE(bare.isValid()) << error;
        for (const RivetModalState surface : {RivetModalState::PresetBrowser, RivetModalState::PresetDialog})
        {
            editorParts(editor).modalSurfaces.pushState(surface, makeModalSettings(0));
            MessageLoopPump::runFor(1500);
            shots[surface] = WindowCapture::capture(windowOf(editor), error);
            ASSERT_TRUE(shots[surface].isValid()) << error;
            editorParts(editor).modalSurfaces.popState();
        }
        for (const auto& place : places)
        {
            SCOPED_TRACE(place.name);
            const Rectangle<int> area = pixels(place.area, 1.0f);
            EXPECT_GE(inkContrast(bare, area), 3.0) << "nothing to see there without the surface";
            const double through = inkContrast(shots[place.surface], area);
            EXPECT_LE(through, 1.05) << "seen through the surface in " << area.toString().toStdString();
            if (through > 1.05)
                PictureCompare::writeOutput(shots[place.surface], "editor",
                                            std::string("modal-surface-") + themeName(theme) + "-"
                                                + std::to_string(int(place.surface)) + ".png");
        }
    }
}

namespace
{
/// The open menu window (JUCE names it "menu"), waiting for it up to a second.
Component* openMenuWindow()
{
    Component* window = nullptr;
    MessageLoopPump::until(
        [&] {
            for (int i = 0; i < Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
                if (Component* c = Desktop::getInstance().getComponent(i); c != nullptr && c->getName() == "menu")
                    window = c;
            return window != nullptr;
        },
        1000);
    return window;
}

/// The columns of the image that hold ink within `row` (image pixels): a pixel away from the row's
/// ground.
std::vector<bool> inkColumns(const Image& image, Rectangle<int> row)
{
    const Colour ground = groundOf(image, row);
    std::vector<bool> ink(size_t(image.getWidth()), false);
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < row.getRight(); ++x)
            if (channelDistance(image.getPixelAt(x, y).withAlpha(uint8(255)), ground) > 40)
                ink[size_t(x)] = true;
    return ink;
}
} // namespace

// The speed and type fields open their menus as every menu of the editor looks: text items in the
// menus' face, rows of the standard height (22), at least as wide as the field, the tick clear of
// the text and the text clear of the edges; above the field, so that the menu covers neither the
// field's own label nor the labels of the sidechain row below it. The type menu's pictures, with
// its longest choice ticked and highlighted, in both themes at 100 and 200 %.
TEST(EditorLooks, ChoiceMenusOpenAsEveryMenu)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const struct
    {
        int index;
        const char* name;
        int choice;         ///< the current choice, ticked in the menu
        int labelsBelow[2]; ///< the field's own label and the next row's label beneath it
    } fields[] = {
        {11, "speed", 2, {11, 19}},
        {14, "type", 1, {14, 20}},
    };
    for (const int percent : {100, 200})
        for (const DarkMode theme : {darkModeOff, darkModeOn})
        {
            const float scale = float(percent) / 100.0f;
            SCOPED_TRACE(std::string(themeName(theme)) + " at " + std::to_string(percent) + " %");
            OpenEditor open({percent, true, theme});
            RivetAudioProcessorEditor& editor = *open.editor;
            // At 200 % the window is wider than the screen: its right part, where the fields are, is shown.
            showAndWaitForDrawing(editor, {percent == 200 ? -500 : 0, 0});
            if (HasFatalFailure())
                return;
            for (const auto& field : fields)
            {
                SCOPED_TRACE(field.name);
                const auto& d = parameterDescriptions().at(size_t(field.index));
                auto* control =
                    dynamic_cast<RivetIndexedControl*>(editorParts(editor).controls.at(size_t(field.index)).get());
                ASSERT_NE(control, nullptr);
                setPlain(open.processor, field.index, float(field.choice) / d.maxValue);
                MessageLoopPump::until([&] { return control->currentPlainValue() == float(field.choice); }, 2000);
                ASSERT_EQ(control->currentPlainValue(), float(field.choice));
                control->showChoiceMenu();
                Component* window = openMenuWindow();
                ASSERT_NE(window, nullptr);

                // Rows and width, in the menu's own (unscaled) pixels.
                ASSERT_EQ(window->getNumChildComponents(), int(d.valueLabels.size()));
                for (int i = 0; i < window->getNumChildComponents(); ++i)
                    EXPECT_EQ(window->getChildComponent(i)->getHeight(), 22) << "row " << i;
                EXPECT_GE(window->getWidth(), int(d.activeBounds.getWidth()));

                // Where it opens: clear of the labels beneath the field.
                const Rectangle<int> menuOnScreen = window->getScreenBounds();
                for (const int label : field.labelsBelow)
                {
                    Component& owner = *editorParts(editor).controls.at(size_t(label));
                    const Rectangle<int> labelOnScreen =
                        owner.localAreaToGlobal(parameterLabel(label)).getSmallestIntegerContainer();
                    ASSERT_FALSE(labelOnScreen.isEmpty()) << "label of parameter " << label;
                    EXPECT_FALSE(menuOnScreen.intersects(labelOnScreen))
                        << "menu " << menuOnScreen.toString() << " over the label of parameter " << label << " at "
                        << labelOnScreen.toString();
                }

                // The tick clear of the text, the text clear of the menu's right edge.
                const Image shot = window->createComponentSnapshot(window->getLocalBounds(), true, scale);
                int textLeft = shot.getWidth();
                std::vector<std::vector<bool>> rows;
                for (int i = 0; i < window->getNumChildComponents(); ++i)
                {
                    // The row inside the menu's outline (drawn along the window's edge).
                    const Rectangle<int> row = (window->getChildComponent(i)->getBounds().toFloat() * scale)
                                                   .getSmallestIntegerContainer()
                                                   .reduced(int(2 * scale));
                    rows.push_back(inkColumns(shot, row));
                    int first = -1, last = -1;
                    for (int x = 0; x < shot.getWidth(); ++x)
                        if (rows.back()[size_t(x)])
                            last = x, first = first < 0 ? x : first;
                    ASSERT_GE(last, 0) << "row " << i << " draws nothing";
                    EXPECT_GE(row.getRight() - 1 - last, int(8 * scale)) << "row " << i << ": text near the right edge";
                    if (i != field.choice)
                        textLeft = std::min(textLeft, first);
                }
                const std::vector<bool>& ticked = rows.at(size_t(field.choice));
                int tickRight = -1;
                for (int x = 0; x < textLeft; ++x)
                    if (ticked[size_t(x)])
                        tickRight = x;
                ASSERT_GE(tickRight, 0) << "no tick";
                EXPECT_GE(textLeft - tickRight - 1, int(2 * scale)) << "columns between the tick and the text";

                if (field.index == 14)
                {
                    const std::string name =
                        std::string("choice_menu_type_") + themeName(theme) + (percent == 200 ? "_2x" : "_1x");
                    EXPECT_TRUE(PictureCompare::matchesReference(shot, "editor", name));
                }
                PopupMenu::dismissAllActiveMenus();
                MessageLoopPump::runFor(100);
            }
        }
}

namespace
{
/// Whether the mark of `value` lies at an end of the slider's track.
bool endNumber(const RivetParameterDescription& d, float value)
{
    for (const auto& mark : d.scaleMarks)
        if (mark.value == value)
        {
            const float centre = 0.5f * (mark.from + mark.to);
            const auto& a = d.activeBounds;
            return d.isHorizontal ? std::abs(centre - a.getX()) < 1.0f || std::abs(centre - a.getRight()) < 1.0f
                                  : std::abs(centre - a.getY()) < 1.0f || std::abs(centre - a.getBottom()) < 1.0f;
        }
    return false;
}
} // namespace

// A slider's scale numbers stand on their marks (evenly, as their values: within 2.5 pixels of the
// mark, anywhere in its press zone where the box at a neighbouring stop asks for room; a mark at the
// end of the track, where a number centred on it stood on the track's edge, as near it as the
// number's room from that edge allows, inside the track or beyond its end), each whole inside its
// press zone, and stay readable wherever the value box stops: with
// the box at any other mark or at the default value, no pixel of a number or of the pixel around it is
// touched; only the box showing a number's own value covers it, and then whole (at the end of a
// horizontal track, where the number stands inside it, the turned box's corner may cross it). The light theme at
// 150 %, every slider at each of its marks and at its default in turn, each number compared with the
// window whose box stands farthest from it.
TEST(EditorLooks, ScaleNumbersStandOnTheirMarksAndStayReadable)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const float scale = 1.5f;
    OpenEditor open({150, true, darkModeOff});
    RivetAudioProcessorEditor& editor = *open.editor;
    showAndWaitForDrawing(editor);
    if (HasFatalFailure())
        return;

    // Each slider's stops, in value: its marks, then its default.
    struct Number
    {
        std::string label;
        float value;
        Rectangle<float> bounds; ///< the ink, in the control's coordinates
    };
    struct Slider
    {
        const RivetParameterDescription* d;
        std::vector<float> stops;
        std::vector<Number> numbers;
    };
    std::vector<Slider> sliders;
    std::size_t rounds = 0;
    for (const auto& d : parameterDescriptions())
    {
        if (d.controlType != 0)
            continue;
        Slider slider{&d, {}, {}};
        for (const auto& mark : d.scaleMarks)
            slider.stops.push_back(mark.value);
        slider.stops.push_back(d.defaultValue);
        const std::string prefix = std::string(d.name) + " scale ";
        for (const auto& [label, bounds] : documentEntries({"param-bgs", std::to_string(d.index)}))
            if (label.rfind(prefix, 0) == 0)
                slider.numbers.push_back({label, std::stof(label.substr(prefix.size())), bounds});
        EXPECT_EQ(slider.numbers.size(), d.scaleMarks.size()) << d.name;
        // On its mark, within its zone.
        for (const Number& n : slider.numbers)
            for (const auto& mark : d.scaleMarks)
                if (mark.value == n.value)
                {
                    const float middle = d.isHorizontal ? n.bounds.getCentreX() : n.bounds.getCentreY();
                    const float from = d.isHorizontal ? n.bounds.getX() : n.bounds.getY();
                    const float to = d.isHorizontal ? n.bounds.getRight() : n.bounds.getBottom();
                    const float centre = 0.5f * (mark.from + mark.to);
                    const auto& a = d.activeBounds;
                    const bool atEnd = endNumber(d, n.value);
                    const float room = 0.5f * (to - from) + 3.0f; // half the number and its clearance
                    // A mark that the box standing at another stop comes near: anywhere in its zone.
                    bool crowded = false;
                    for (const float stop : slider.stops)
                    {
                        const float t = normalisedFromPlain(int(d.index), stop);
                        const float at =
                            d.isHorizontal ? a.getX() + t * a.getWidth() : a.getBottom() - t * a.getHeight();
                        crowded = crowded || (stop != n.value && std::abs(at - centre) < 10.0f + room);
                    }
                    if (!crowded)
                        EXPECT_NEAR(middle, centre, atEnd ? room + 0.5f : 2.5f) << n.label << " stands off its mark";
                    // Whole on its zone, with half a pixel to spare: a press anywhere on it gives its value.
                    EXPECT_TRUE(from >= mark.from + 0.5f && to <= mark.to - 0.5f)
                        << n.label << " (" << from << " to " << to << ") leaves its press zone (" << mark.from << " to "
                        << mark.to << ")";
                }
        rounds = std::max(rounds, slider.stops.size());
        sliders.push_back(std::move(slider));
    }
    ASSERT_EQ(sliders.size(), 13u);

    // Round r: every slider at its stop r (its last one when it has fewer). With each picture, where
    // each slider's box stands (its own coordinates to the box's, for a point inside it).
    std::vector<Image> shots;
    std::vector<std::map<int, std::pair<SkMatrix, Rectangle<float>>>> boxes;
    for (std::size_t r = 0; r < rounds; ++r)
    {
        for (const Slider& s : sliders)
            setPlain(open.processor, int(s.d->index),
                     normalisedFromPlain(int(s.d->index), s.stops[std::min(r, s.stops.size() - 1)]));
        std::string error;
        shots.push_back(settledCapture(editor, error));
        ASSERT_TRUE(shots.back().isValid()) << error;
        auto& round = boxes.emplace_back();
        for (const Slider& s : sliders)
            if (auto* slider = dynamic_cast<RivetSlider*>(editorParts(editor).controls.at(size_t(s.d->index)).get()))
            {
                SkMatrix toBox;
                ASSERT_TRUE(RivetSlider::boxTransform(slider->layout, slider->box, float(slider->getHeight()), true)
                                .invert(&toBox));
                round[int(s.d->index)] = {toBox, slider->box};
            }
    }
    // Whether the ink `r` (the control's coordinates) lies wholly under the box of round `k`.
    const auto underBox = [&](std::size_t k, int index, const Rectangle<float>& r) {
        const auto& [toBox, box] = boxes[k].at(index);
        for (const Point<float> corner : {r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight()})
        {
            const SkPoint p = toBox.mapXY(corner.x, corner.y);
            if (!box.contains(p.fX, p.fY))
                return false;
        }
        return true;
    };

    for (const Slider& s : sliders)
    {
        const auto& d = *s.d;
        const auto along = [&](float value) {
            const float n = normalisedFromPlain(int(d.index), value);
            const auto& a = d.activeBounds;
            return d.isHorizontal ? a.getX() + n * a.getWidth() : a.getBottom() - n * a.getHeight();
        };
        for (const Number& n : s.numbers)
        {
            const float middle = d.isHorizontal ? n.bounds.getCentreX() : n.bounds.getCentreY();
            std::size_t farthest = 0;
            for (std::size_t r = 0; r < rounds; ++r)
                if (std::abs(along(s.stops[std::min(r, s.stops.size() - 1)]) - middle)
                    > std::abs(along(s.stops[std::min(farthest, s.stops.size() - 1)]) - middle))
                    farthest = r;
            const Image& clear = shots[farthest];
            const Rectangle<int> inkArea = pixels(inEditor(int(d.index), n.bounds), scale);
            const Rectangle<int> around = inkArea.expanded(1);
            const Colour ground = groundOf(clear, around);
            for (std::size_t r = 0; r < rounds; ++r)
            {
                const float stop = s.stops[std::min(r, s.stops.size() - 1)];
                SCOPED_TRACE(n.label + " with the box at " + std::to_string(stop));
                int ink = 0, covered = 0, touched = 0;
                for (int y = around.getY(); y < around.getBottom(); ++y)
                    for (int x = around.getX(); x < around.getRight(); ++x)
                    {
                        const bool changed = channelDistance(clear.getPixelAt(x, y), shots[r].getPixelAt(x, y)) > 48;
                        touched += changed ? 1 : 0;
                        if (inkArea.contains(x, y) && channelDistance(clear.getPixelAt(x, y), ground) > 60)
                        {
                            ++ink;
                            covered += changed ? 1 : 0;
                        }
                    }
                ASSERT_GT(ink, 0) << "no number drawn in " << inkArea.toString();
                const bool hidden = underBox(r, int(d.index), n.bounds);
                // The box showing this value: the number under it whole, or beside it whole; a number
                // at the end of a horizontal track, moved inside it, may have the turned box's
                // corner over it, never half of it.
                if (stop == n.value && d.isHorizontal && endNumber(d, n.value))
                    EXPECT_LT(covered * 2, ink) << covered << " of " << ink << " ink pixels covered";
                else if (stop == n.value)
                    EXPECT_TRUE(hidden || covered == 0) << covered << " of " << ink << " ink pixels covered";
                else
                    EXPECT_EQ(touched, 0) << "pixels of the number or around it changed (" << covered << " of " << ink
                                          << " ink pixels covered)";
                if (stop != n.value ? touched != 0 : !(hidden || covered == 0 || (d.isHorizontal && covered * 2 < ink)))
                    PictureCompare::writeOutput(shots[r], "editor", "scale-numbers-" + std::to_string(r) + ".png");
            }
        }
    }
}
