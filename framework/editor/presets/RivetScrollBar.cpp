/*
 * Scrolls one component inside a viewport with a vertical and a horizontal bar. A bar maps its
 * visible range within the total range to thumb pixels, and clicks, drags and wheel turns back to
 * a range; such changes go through setCurrentRange, which clamps them and emits `moved`. The
 * viewport answers by moving the content, whose listener callback runs updateVisibleArea and feeds
 * the new position back to the bars. This circle ends because an unchanged range or position
 * triggers nothing further. The render thread sees only the geometry a bar publishes, its hover
 * flag and the scaffold.
 */
#include "framework/editor/presets/RivetScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace juce;

namespace
{
/// Nearest integer, halves away from zero, held inside int range (positions come from doubles that
/// a wheel or a huge content can make arbitrary).
int roundAway(double v)
{
    // NaN and both infinities give 0, since converting them to int is undefined.
    if (!std::isfinite(v))
        return 0;
    // 2.5 gives 3 and -2.5 gives -3. Holding the result to half the int range leaves room to add
    // or subtract another position without overflow.
    const double r = std::round(v);
    return int(std::clamp(r, double(std::numeric_limits<int>::min() / 2), double(std::numeric_limits<int>::max() / 2)));
}

uint32_t towardsWhite(uint32_t c)
{
    // Keeps 80 % of the distance to 255: 0 becomes 51, 100 becomes 131 and 255 stays. The alpha is
    // not touched.
    auto channel = [](uint32_t v) { return uint32_t(255.0 - 0.8 * (255.0 - double(v))); };
    return (c & 0xFF000000u) | (channel((c >> 16) & 0xFF) << 16) | (channel((c >> 8) & 0xFF) << 8) | channel(c & 0xFF);
}
} // namespace

// ---- painter (render thread)

RivetScrollBar::Painter::Painter(RivetSkiaComponent::Scaffold* s, bool isVertical) : scaffold(s), vertical(isVertical)
{
}

void RivetScrollBar::Painter::paint(SkCanvas* canvas)
{
    // One load for the whole paint, so start and size come from the same publication even if the
    // message thread stores new ones meanwhile.
    const Geometry g = geometry.load();
    // An area of 0 marks a bar too short for a thumb; then the track is left out as well.
    if (g.thumbAreaSize <= 0)
        return;
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());

    SkPaint track;
    track.setColor(scaffold->findColour(0x1000401));
    canvas->drawRect(SkRect::MakeXYWH(0, 0, 1, h), track);

    const int length = g.thumbAreaSize > g.minimumThumbSize ? g.thumbSize : 0;
    // The thumb is drawn one pixel short at each end: a size of 40 at start 80 covers 81 to 119.
    // The mouse code still uses the full 40.
    const float along = float(std::max(length - 2, 0));
    const SkRect thumb = vertical ? SkRect::MakeXYWH(2, float(g.thumbStart + 1), std::max(w - 3, 0.0f), along)
                                  : SkRect::MakeXYWH(float(g.thumbStart + 1), 1, along, std::max(h - 2, 0.0f));
    uint32_t colour = scaffold->findColour(0x1000400);
    if (hover.load())
        colour = towardsWhite(colour);
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(colour);
    canvas->drawRRect(SkRRect::MakeRectXY(thumb, 4, 4), fill);
}

// ---- scroll bar

RivetScrollBar::RivetScrollBar(bool isVertical)
    : painter(std::make_shared<Painter>(scaffold.get(), isVertical)),
      vertical(isVertical)
{
    setPainter(painter);
    publishGeometry();
}

RivetScrollBar::~RivetScrollBar() = default;

int RivetScrollBar::length() const { return vertical ? getHeight() : getWidth(); }

// Twice the shorter side, so a bar of 10 by 200 has a thumb of at least 20.
int RivetScrollBar::minimumThumbSize() const { return 2 * std::min(getWidth(), getHeight()); }

int RivetScrollBar::axisPosition(const MouseEvent& e) const { return vertical ? e.getPosition().y : e.getPosition().x; }

// Has to follow a change of the thumb fields or of the bar's size, since the minimum is worked out
// from the bounds.
void RivetScrollBar::publishGeometry()
{
    painter->geometry.store(Geometry{thumbAreaSize, thumbStart, thumbSize, minimumThumbSize()});
}

// `shown` is what the owner asked for; the bar really appears only when there is also something to
// scroll. Component::setVisible is named in full because this class's own setVisible records the
// wish instead.
void RivetScrollBar::applyVisibility()
{
    const double T = totalRange.second - totalRange.first, V = visibleRange.second - visibleRange.first;
    Component::setVisible(shown && T > V && V > 0);
}

void RivetScrollBar::resized()
{
    const int L = length(), m = minimumThumbSize();
    // Below the minimum thumb plus 32 pixels of travel there is no thumb. A bar 10 wide needs a
    // length of 52; at 40 the area becomes 0, placed at 20.
    if (L < m + 32)
    {
        thumbAreaStart = L / 2;
        thumbAreaSize = 0;
    }
    else
    {
        thumbAreaStart = 0;
        thumbAreaSize = L;
    }
    // updateThumbPosition publishes only when the thumb itself changes, so a new area or minimum
    // has to be published here.
    publishGeometry();
    updateThumbPosition();
}

// With a total of 1000, a view of 200, an area of 200 and a minimum of 20, the size is 200 * 200 /
// 1000 = 40. A view starting at 400 puts the thumb at 400 * 160 / 800 = 80.
void RivetScrollBar::updateThumbPosition()
{
    const double T = totalRange.second - totalRange.first, V = visibleRange.second - visibleRange.first;
    const int m = minimumThumbSize();
    int size = T > 0 ? roundAway(V * thumbAreaSize / T) : thumbAreaSize;
    if (size < m)
        size = std::min(m, thumbAreaSize - 1);
    size = std::min(size, thumbAreaSize);
    int start = thumbAreaStart;
    if (T > V)
        start += roundAway((visibleRange.first - totalRange.first) * (thumbAreaSize - size) / (T - V));

    Component::setVisible(T > V && shown && V > 0);
    if (start != thumbStart || size != thumbSize)
    {
        thumbStart = start;
        thumbSize = size;
        publishGeometry();
        scaffold->dirty.store(true);
    }
}

void RivetScrollBar::setRangeLimits(double newEnd)
{
    if (totalRange == std::make_pair(0.0, newEnd) || !std::isfinite(newEnd))
        return;
    totalRange = {0.0, newEnd};
    // A copy, because setCurrentRange changes `visibleRange`. The range is set again so that a
    // shorter total pulls the view back inside.
    const auto [start, end] = visibleRange;
    setCurrentRange(start, end);
    // Needed even when the visible range stayed the same and setCurrentRange returned early, as
    // the thumb depends on the total too.
    updateThumbPosition();
}

// Holds the range inside the total and keeps its length: in a total of 500, a request for 450 to
// 550 becomes 400 to 500.
void RivetScrollBar::setCurrentRange(double start, double end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    const double total = totalRange.second - totalRange.first, len = end - start;
    // A view as long as the content takes the whole total, and with nothing left to scroll the bar
    // hides.
    if (len >= total)
    {
        start = totalRange.first;
        end = totalRange.second;
    }
    else if (start < totalRange.first)
    {
        start = totalRange.first;
        end = start + len;
    }
    else if (end > totalRange.second)
    {
        end = totalRange.second;
        start = end - len;
    }
    // This return stops the exchange between bar and viewport once both agree.
    if (visibleRange == std::make_pair(start, end))
        return;
    visibleRange = {start, end};
    updateThumbPosition();
    // Emitted last, because the viewport's answer can call back into this bar and must find the
    // new range and thumb.
    moved.emit(this, start);
}

void RivetScrollBar::setVisible(bool shouldBeShown)
{
    if (shouldBeShown == shown)
        return;
    shown = shouldBeShown;
    applyVisibility();
}

// A press beside the thumb scrolls by one view length towards the pointer; a press on it starts a
// drag, provided the thumb has room to move.
void RivetScrollBar::mouseDown(const MouseEvent& e)
{
    draggingThumb = false;
    const int p = axisPosition(e);
    lastMousePosition = dragStartPosition = p;
    dragStartRange = visibleRange.first;
    const double len = visibleRange.second - visibleRange.first;
    if (p < thumbStart)
        setCurrentRange(visibleRange.first - len, visibleRange.second - len);
    else if (p >= thumbStart + thumbSize)
        setCurrentRange(visibleRange.first + len, visibleRange.second + len);
    else
        draggingThumb = thumbSize < thumbAreaSize && minimumThumbSize() < thumbAreaSize;
}

void RivetScrollBar::mouseDrag(const MouseEvent& e)
{
    const int p = axisPosition(e);
    // The size test also keeps the division below from a zero divisor if the bar changes during a
    // drag.
    if (draggingThumb && p != lastMousePosition && thumbAreaSize > thumbSize)
    {
        const double T = totalRange.second - totalRange.first, V = visibleRange.second - visibleRange.first;
        // The inverse of the thumb formula: with a total of 1000, a view of 200 and 160 pixels of
        // travel, one pixel is 5 units. Counting from the press rather than the last event keeps
        // rounding and clamping from adding up.
        const double start =
            dragStartRange + double(p - dragStartPosition) * (T - V) / double(thumbAreaSize - thumbSize);
        setCurrentRange(start, start + V);
    }
    lastMousePosition = p;
}

void RivetScrollBar::mouseUp(const MouseEvent&)
{
    draggingThumb = false;
    scaffold->dirty.store(true);
}

void RivetScrollBar::mouseWheelMove(const MouseEvent&, const MouseWheelDetails& wheel)
{
    double d = 10.0 * double(vertical ? wheel.deltaY : wheel.deltaX);
    if (!std::isfinite(d))
        return; // a broken delta scrolls nothing (and is not passed on either)
    // Small deltas still move a full step: 0.05 gives 0.5, which is raised to 1, while 0.25 gives
    // 2.5 steps.
    if (d != 0 && std::abs(d) < 1)
        d = d < 0 ? -1.0 : 1.0;
    // A positive delta moves towards the start of the content.
    const double shift = -d * singleStep;
    setCurrentRange(visibleRange.first + shift, visibleRange.second + shift);
}

void RivetScrollBar::mouseMove(const MouseEvent&) { painter->hover.store(true); }

void RivetScrollBar::mouseEnter(const MouseEvent&)
{
    painter->hover.store(true);
    scaffold->dirty.store(true);
}

void RivetScrollBar::mouseExit(const MouseEvent&)
{
    painter->hover.store(false);
    scaffold->dirty.store(true);
}

// ---- viewport

RivetViewport::RivetViewport()
{
    contentHolder.setVisible(true);
    addChildComponent(contentHolder);
    // The bars are added without being shown; their visibility is settled by updateVisibleArea and
    // their own ranges.
    addChildComponent(verticalBar);
    addChildComponent(horizontalBar);
    verticalBar.moved.connect(&RivetViewport::scrollBarMoved, this);
    horizontalBar.moved.connect(&RivetViewport::scrollBarMoved, this);
    // The viewport takes no clicks itself, but its children still do.
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    contentHolder.setInterceptsMouseClicks(false, true);
    resized();
}

RivetViewport::~RivetViewport()
{
    if (viewed != nullptr)
    {
        // The content is shared and may live on after the viewport, so it must not keep this
        // listener.
        viewed->removeComponentListener(this);
        contentHolder.removeChildComponent(viewed.get());
        viewed.reset();
    }
}

void RivetViewport::resized() { updateVisibleArea(); }

// Turns a scroll position into the content's top left corner, held so that no gap opens. For
// content 1000 high in a holder of 200, y 300 gives -300, 900 gives -800 and -5 gives 0. An axis
// on which the content is smaller than the holder stays at 0.
Point<int> RivetViewport::viewportPosToCompPos(Point<int> position) const
{
    if (viewed == nullptr)
        return {};
    const int w = viewed->getWidth(), h = viewed->getHeight();
    const int holderW = contentHolder.getWidth(), holderH = contentHolder.getHeight();
    const int x = w >= holderW ? std::max(std::min(0, holderW - w), std::min(0, -position.x)) : 0;
    const int y = h >= holderH ? std::max(std::min(0, holderH - h), std::min(0, -position.y)) : 0;
    Point<int> result(x, y);
    const AffineTransform transform = viewed->getTransform();
    // Bounds are set before the component's transform applies, so the wanted place is taken back
    // through its inverse.
    if (!transform.isIdentity() && !transform.isSingularity())
        result = result.transformedBy(transform.inverted());
    return result;
}

void RivetViewport::setScrollBarsShown(bool vertical, bool horizontal)
{
    if (vertical == verticalAllowed && horizontal == horizontalAllowed)
        return;
    verticalAllowed = vertical;
    horizontalAllowed = horizontal;
    updateVisibleArea();
}

// Decides which bars are needed, sizes the holder, feeds the bars and then settles the content.
// Moving the content runs this method again from within, so values read at the start can be out of
// date after such a move.
void RivetViewport::updateVisibleArea()
{
    const int W = getWidth(), H = getHeight();
    const bool canShowAny = W >= 9 && H >= 9;
    const bool canH = canShowAny && horizontalAllowed, canV = canShowAny && verticalAllowed;

    const Rectangle<int> content = viewed != nullptr ? viewed->getBounds() : Rectangle<int>();
    bool needH = false, needV = false;
    int areaW = W, areaH = H;
    if (viewed != nullptr && !Rectangle<int>(0, 0, W, H).contains(content))
    {
        needH = canH && (content.getX() < 0 || content.getRight() > W);
        needV = canV && (content.getY() < 0 || content.getBottom() > H);
        areaW = W - (needV ? barThickness : 0);
        areaH = H - (needH ? barThickness : 0);
        // A bar takes room from the other axis, hence a second look. With bars 10 thick, content
        // of 95 by 300 in 100 by 200 first needs only the vertical bar; the 90 left then call for
        // the horizontal one, if allowed.
        if (!Rectangle<int>(0, 0, areaW, areaH).contains(content))
        {
            needH = needH || (canH && content.getRight() > areaW);
            needV = needV || (canV && content.getBottom() > areaH);
            areaW = W - (needV ? barThickness : 0);
            areaH = H - (needH ? barThickness : 0);
        }
    }

    contentHolder.setBounds(0, 0, areaW, areaH);

    horizontalBar.setBounds(0, areaH, areaW, barThickness);
    // The total goes in before the current range, which is clamped against it. Each of these calls
    // may emit `moved` and so move the content.
    horizontalBar.setRangeLimits(std::max(content.getWidth(), 0));
    horizontalBar.setCurrentRange(-content.getX(), -content.getX() + areaW);
    horizontalBar.setSingleStepSize(singleStep);
    verticalBar.setBounds(areaW, 0, barThickness, areaH);
    verticalBar.setRangeLimits(std::max(content.getHeight(), 0));
    verticalBar.setCurrentRange(-content.getY(), -content.getY() + areaH);
    verticalBar.setSingleStepSize(singleStep);

    horizontalBar.setVisible(needH);
    verticalBar.setVisible(needV);

    Point<int> view(-content.getX(), -content.getY());
    // An axis whose bar is allowed but not needed fits completely and goes back to its start.
    // Where the bar is not allowed, the offset is kept, within the limits of viewportPosToCompPos.
    if (canH && !needH)
        view.x = 0;
    if (canV && !needV)
        view.y = 0;
    if (viewed != nullptr)
    {
        // Corrects content that became shorter than its scroll position. The inner run finishes
        // the work; going on here would overwrite its result with the old view.
        const Point<int> target = viewportPosToCompPos(view);
        if (target != viewed->getPosition())
        {
            viewed->setTopLeftPosition(target); // runs this update again through the listener
            return;
        }
    }

    // Content that ends early limits the area: 150 high in a holder of 200 gives a height of 150.
    lastVisibleArea = {view.x, view.y, std::min(content.getWidth() - view.x, areaW),
                       std::min(content.getHeight() - view.y, areaH)};

    if (viewed != nullptr)
    {
        // Brings the content to the bars' rounded positions; when they already agree, neither call
        // moves anything.
        moveContentTo({roundAway(horizontalBar.visibleRange.first), view.y});
        moveContentTo({lastVisibleArea.getX(), roundAway(verticalBar.visibleRange.first)});
    }
}

void RivetViewport::moveContentTo(Point<int> viewPosition)
{
    if (viewed != nullptr)
        viewed->setTopLeftPosition(viewportPosToCompPos(viewPosition));
}

void RivetViewport::scrollBarMoved(RivetScrollBar* bar, double start)
{
    // Content sits on whole pixels: a bar start of 133.4 moves it to -133, and the update that
    // follows sets the bar to 133.
    const int s = roundAway(start);
    if (viewed == nullptr)
        return;
    if (bar == &horizontalBar)
        moveContentTo({s, lastVisibleArea.getY()});
    else if (bar == &verticalBar)
        moveContentTo({lastVisibleArea.getX(), s});
}

void RivetViewport::setViewedComponent(std::shared_ptr<Component> component)
{
    if (component == viewed)
        return;
    if (viewed != nullptr)
    {
        viewed->removeComponentListener(this);
        contentHolder.removeChildComponent(viewed.get());
        // This may release the last reference to the old component, so listener and parent are
        // detached first.
        viewed.reset();
    }
    viewed = std::move(component);
    if (viewed != nullptr)
    {
        viewed->setVisible(true);
        contentHolder.addAndMakeVisible(*viewed);
        // Placed before the listener is added, so that showing and positioning cause no updates;
        // the single one at the end covers them.
        viewed->setTopLeftPosition(viewportPosToCompPos({0, 0}));
        viewed->addComponentListener(this);
    }
    updateVisibleArea();
}

void RivetViewport::componentMovedOrResized(Component&, bool, bool) { updateVisibleArea(); }

void RivetViewport::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel)
{
    const ModifierKeys mods = e.mods;
    const bool hVisible = horizontalBar.isVisible(), vVisible = verticalBar.isVisible();
    // With one of these keys held, or with nothing to scroll, the event goes to the parent.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || (!hVisible && !vVisible))
    {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    // A delta of any size, also a broken one, gives a whole number of pixels of at least 1.
    auto r = [](float d) {
        if (d == 0 || std::isnan(d))
            return 0;
        // A delta of 0.1 gives 22 pixels, and 0.001 rounds to 0 and is raised to 1. Clamping first
        // turns an infinite delta into a large finite one, which roundAway would otherwise make 0.
        const int pixels = roundAway(std::clamp(double(d) * 224.0, -1.0e7, 1.0e7));
        return pixels != 0 ? pixels : (d < 0 ? -1 : 1);
    };
    const int dx = r(wheel.deltaX), dy = r(wheel.deltaY);
    const int px = lastVisibleArea.getX(), py = lastVisibleArea.getY();
    Point<int> target;
    // Both axes move together only when both bars show and both deltas are set. A purely vertical
    // turn scrolls sideways with Shift held or when only the horizontal bar shows.
    if (hVisible && vVisible && dx != 0 && dy != 0)
        target = {px - dx, py - dy};
    else if (hVisible && (dx != 0 || mods.isShiftDown() || !vVisible))
    {
        if (dx != 0)
            target = {px - dx, py};
        else if (dy != 0)
            target = {px - dy, py};
        else
        {
            Component::mouseWheelMove(e, wheel);
            return;
        }
    }
    else
    {
        // A sideways turn without a horizontal bar ends here and is passed on, so an enclosing
        // component can use it.
        if (dy == 0)
        {
            Component::mouseWheelMove(e, wheel);
            return;
        }
        target = {px, py - dy};
    }
    // The target may lie outside the content; the conversion in moveContentTo brings it back to
    // the nearest end.
    moveContentTo(target);
}
