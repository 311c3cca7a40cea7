// Every parameter control's value shows whole inside its value box: each of the 24 controls of the
// editor at its parameter's minimum, maximum and default, in both themes and at 100, 150 and 200 %.
// A value text is found on the rendered picture (the pixels that change when only its glyphs are
// made transparent) and must keep at least one device pixel inside the box on every side: a text cut
// at the box's edge, or running past it, reaches that pixel. A drawn choice label must fit its box.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetShapeUnion.h"

#include "tests/framework/controls/ParamControlFixture.h"
#include "tests/support/ProductControls.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace juce;

namespace
{
constexpr float scales[] = {1.0f, 1.5f, 2.0f};
constexpr int themes[] = {0, 1};
constexpr const char* themeNames[] = {"light", "dark"};

struct ValueCase
{
    const char* name;
    float (*normalised)(const RivetParameterDescription& d);
};
const ValueCase valueCases[] = {
    {"minimum", [](const RivetParameterDescription&) { return 0.0f; }},
    {"maximum", [](const RivetParameterDescription&) { return 1.0f; }},
    {"default", [](const RivetParameterDescription& d) { return normalisedFromPlain(d.index, d.defaultValue); }},
};

/// The shown value text, for messages.
std::string shownText(const RivetControl& c)
{
    std::string text;
    if (const auto data = c.painter->data.staging.textData)
        for (const auto& item : data->lines[0].items)
            text += item.text;
    return text;
}

/// The value text with the same runs, places and sizes, its glyphs transparent.
std::shared_ptr<RivetControlPainter::TextData> transparentCopy(const RivetControlPainter::TextData& text)
{
    auto copy = std::make_shared<RivetControlPainter::TextData>();
    for (int i = 0; i < 2; ++i)
    {
        copy->lines[i].alignment = text.lines[i].alignment;
        copy->lines[i].advance = text.lines[i].advance;
        copy->lines[i].items = text.lines[i].items;
        for (auto& item : copy->lines[i].items)
            item.style.colour &= 0x00FFFFFFu;
        copy->lines[i].ready.store(text.lines[i].ready.load());
    }
    return copy;
}

/// Pixel centres (in the control's logical coordinates) where the value text leaves ink, at `scale`.
std::vector<SkPoint> valueTextPixels(RivetControl& c, float scale)
{
    auto& data = c.painter->data;
    const auto text = data.staging.textData;
    if (text == nullptr)
        return {};
    const auto size = c.description.bounds.getSmallestIntegerContainer();
    auto render = [&] { return ControlHarness::renderPainter(*c.painter, size.getWidth(), size.getHeight(), scale); };
    const Image with = render();
    data.staging.textData = transparentCopy(*text);
    data.publish();
    const Image without = render();
    data.staging.textData = text;
    data.publish();
    render();

    std::vector<SkPoint> ink;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            const PixelARGB a = with.getPixelAt(x, y).getPixelARGB(), b = without.getPixelAt(x, y).getPixelARGB();
            const int d = std::max(
                {std::abs(int(a.getAlpha()) - int(b.getAlpha())), std::abs(int(a.getRed()) - int(b.getRed())),
                 std::abs(int(a.getGreen()) - int(b.getGreen())), std::abs(int(a.getBlue()) - int(b.getBlue()))});
            if (d > 24)
                ink.push_back(SkPoint::Make((float(x) + 0.5f) / scale, (float(y) + 0.5f) / scale));
        }
    return ink;
}

/// The value box of a text-showing control and the map from the control's coordinates into it.
struct ValueBox
{
    SkRect box;
    SkMatrix toBox; ///< control coordinates to the box's
};

bool valueBoxOf(RivetControl& c, ValueBox& out)
{
    if (auto* slider = dynamic_cast<RivetSlider*>(&c))
    {
        const Rectangle<float> b = slider->box;
        out.box = SkRect::MakeXYWH(b.getX(), b.getY(), b.getWidth(), b.getHeight());
        return RivetSlider::boxTransform(slider->layout, b, float(c.description.bounds.getHeight()), true)
            .invert(&out.toBox);
    }
    if (dynamic_cast<RivetNumberControl*>(&c) != nullptr)
    {
        const Rectangle<float> b = c.description.activeBounds;
        out.box = SkRect::MakeXYWH(b.getX(), b.getY(), b.getWidth(), b.getHeight());
        out.toBox = SkMatrix::I();
        return true;
    }
    return false;
}

/// Where a value text's ink lies in its box, or what is wrong with it; empty when it is whole inside.
std::string textOutsideBox(RivetControl& c, float scale)
{
    ValueBox v;
    if (!valueBoxOf(c, v))
        return "no value box";
    const std::vector<SkPoint> ink = valueTextPixels(c, scale);
    if (ink.empty())
        return "no value text drawn";
    const SkPoint first = v.toBox.mapPoint(ink.front());
    SkRect extent = SkRect::MakeLTRB(first.x(), first.y(), first.x(), first.y());
    for (SkPoint p : ink)
    {
        const SkPoint q = v.toBox.mapPoint(p);
        extent = SkRect::MakeLTRB(std::min(extent.left(), q.x()), std::min(extent.top(), q.y()),
                                  std::max(extent.right(), q.x()), std::max(extent.bottom(), q.y()));
    }
    SkRect inside = v.box;
    inside.inset(1.0f / scale, 1.0f / scale);
    if (extent.left() >= inside.left() && extent.right() <= inside.right() && extent.top() >= inside.top()
        && extent.bottom() <= inside.bottom())
        return {};
    std::ostringstream s;
    s << "ink from (" << extent.left() << ", " << extent.top() << ") to (" << extent.right() << ", " << extent.bottom()
      << ") in the box (" << v.box.left() << ", " << v.box.top() << ") to (" << v.box.right() << ", " << v.box.bottom()
      << ")";
    return s.str();
}

/// A drawn label (its outline's bounds) against the rectangle it is centred in; empty when it fits.
std::string labelOutsideBox(const RvDrawingShapeList& label, EmptyShapeBox emptyBox, const Rectangle<float>& box)
{
    if (label.shapes.empty())
        return {};
    const Rectangle<float> u = shapeListUnion(label, emptyBox);
    if (u.getWidth() <= box.getWidth() - 2.0f && u.getHeight() <= box.getHeight())
        return {};
    std::ostringstream s;
    s << "a label " << u.getWidth() << " by " << u.getHeight() << " in a box " << box.getWidth() << " by "
      << box.getHeight();
    return s.str();
}

/// The drawn labels of a choice control or toggle that do not fit their boxes (after one frame).
std::string labelsOutsideBoxes(RivetControl& c)
{
    const auto size = c.description.bounds.getSmallestIntegerContainer();
    ControlHarness::renderPainter(*c.painter, size.getWidth(), size.getHeight());
    if (auto* choice = dynamic_cast<RivetIndexedControl*>(&c))
        return labelOutsideBox(choice->controlPainter->choiceLabel, EmptyShapeBox::usePathBounds,
                               choice->controlPainter->valueBox);
    if (auto* toggle = dynamic_cast<RivetToggle*>(&c))
    {
        const auto& drawings = toggle->togglePainter->choiceDrawings;
        const auto& rects = toggle->layout.choiceRects;
        for (size_t i = 0; i < drawings.size() && i < rects.size(); ++i)
            if (const std::string wrong = labelOutsideBox(drawings[i], EmptyShapeBox::skip, rects[i]); !wrong.empty())
                return "choice " + std::to_string(i) + ": " + wrong;
        return {};
    }
    return "not a control with drawn labels";
}
} // namespace

TEST_F(ParamControlTest, EveryValueShowsWholeInsideItsBox)
{
    auto controls =
        ControlHarness::makeProductControls([this](int i) -> RivetAudioParameter& { return processor.parameter(i); });
    ASSERT_EQ(controls.size(), std::size_t(parameterCount));
    for (auto& control : controls)
    {
        RivetControl& c = *control;
        const bool drawsText =
            dynamic_cast<RivetSlider*>(&c) != nullptr || dynamic_cast<RivetNumberControl*>(&c) != nullptr;
        const bool drawsLabels =
            dynamic_cast<RivetIndexedControl*>(&c) != nullptr || dynamic_cast<RivetToggle*>(&c) != nullptr;
        ASSERT_TRUE(drawsText || drawsLabels) << c.description.name << ": a control of a kind this test does not know";
        for (const ValueCase& value : valueCases)
            for (int theme : themes)
            {
                showSettled(c, value.normalised(c.description), theme);
                const std::string where = std::string(c.description.name) + " at its " + value.name + " (\""
                                          + shownText(c) + "\") in the " + themeNames[theme] + " theme";
                if (drawsLabels)
                {
                    EXPECT_EQ(labelsOutsideBoxes(c), "") << where;
                    continue;
                }
                for (float scale : scales)
                    EXPECT_EQ(textOutsideBox(c, scale), "") << where << " at " << int(scale * 100) << " %";
            }
    }
}
