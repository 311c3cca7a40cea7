// Skia drawing inside JUCE's painting: RivetSkiaJuceComponent and paintSkiaIntoGraphics into a
// juce::Image through a juce::Graphics scaled by 1 and by 2.
#include "framework/graphics/RivetSkiaJuceComponent.h"

#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <functional>

using namespace juce;

namespace
{
// Paints an opaque red rectangle over x 2 to 6 and y 3 to 8 and counts its calls, so a test can
// tell a repaint from a skipped one.
struct Painted : RivetSkiaJuceComponent
{
    void paintSkia(SkCanvas* canvas) override
    {
        ++calls;
        SkPaint p;
        p.setColor(0xFFFF0000);
        canvas->drawRect(SkRect::MakeXYWH(2, 3, 4, 5), p);
    }
    int calls = 0;
};

// The target starts opaque blue, so wherever a paint is transparent the blue still shows and can
// be probed.
Image target(int w, int h)
{
    Image image(Image::ARGB, w, h, true, SoftwareImageType());
    Graphics g(image);
    g.fillAll(Colour(0xFF0000FF));
    return image;
}
} // namespace

TEST(RivetSkiaJuceComponent, DrawsWhereTheContentSaysAtScaleOneAndTwo)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        Painted c;
        c.setSize(20, 10);
        // 40 x 20 holds the 20 x 10 component at both scales.
        Image image = target(40, 20);
        {
            // Each paint gets its own Graphics, so the scale added here does not pile up on the
            // next one.
            Graphics g(image);
            g.addTransform(AffineTransform::scale(float(scale)));
            c.paint(g);
        }
        EXPECT_EQ(c.image.getWidth(), 20 * scale);
        EXPECT_EQ(c.imageScale, float(scale));
        // Takes component coordinates and truncates to a pixel. (5.5, 7.5) gives (5, 7) at scale 1
        // and (11, 15) at scale 2, in both cases the last pixel inside the rectangle's bottom
        // right corner.
        auto at = [&](float x, float y) {
            return PictureCompare::premultipliedAt(image, int(x * float(scale)), int(y * float(scale)));
        };
        EXPECT_EQ(at(2, 3), 0xFFFF0000u);
        EXPECT_EQ(at(5.5f, 7.5f), 0xFFFF0000u);
        EXPECT_EQ(at(6, 3), 0xFF0000FFu) << "the cleared image is transparent around the drawing";
        EXPECT_EQ(at(1.5f, 3), 0xFF0000FFu);

        // The pixel data object itself is compared, not its contents, as a new image with the same
        // drawing would look equal.
        const auto pixels = c.image.getPixelData();
        {
            Graphics g(image);
            g.addTransform(AffineTransform::scale(float(scale)));
            c.paint(g);
        }
        EXPECT_EQ(c.image.getPixelData(), pixels) << "same size and scale: the image is kept";
        // Keeping the image saves no drawing: paintSkia runs again for the second paint.
        EXPECT_EQ(c.calls, 2);
        c.setSize(21, 10);
        {
            // No scale is added here, so in the scale 2 round both the size and the scale differ
            // from the kept image.
            Graphics g(image);
            c.paint(g);
        }
        EXPECT_NE(c.image.getPixelData(), pixels) << "a new size makes a new image";
        c.setSize(0, 10);
        {
            Graphics g(image);
            c.paint(g);
        }
        // Size 0 also drops the old image, and the count stays at 3 from the paint at 21 x 10.
        EXPECT_FALSE(c.image.isValid());
        EXPECT_EQ(c.calls, 3) << "a 0-size component draws nothing";
    }
}

TEST(PaintSkiaIntoGraphics, DrawsTheAreaAtThePhysicalScale)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        Image image = target(60, 60);
        SkMatrix seen;
        {
            Graphics g(image);
            g.addTransform(AffineTransform::scale(float(scale)));
            // The callback draws from (0, 0), which lands on the area's corner (5, 6), so the 4 x
            // 10 rectangle covers x 5 to 9 and y 6 to 16.
            paintSkiaIntoGraphics(
                g,
                [&](SkCanvas* canvas) {
                    seen = canvas->getTotalMatrix();
                    SkPaint p;
                    p.setColor(0xFF00FF00);
                    canvas->drawRect(SkRect::MakeWH(4, 10), p);
                },
                Rectangle<float>(5, 6, 10, 10));
        }
        // The canvas matrix is the scale alone: the area's offset is not in it.
        EXPECT_EQ(seen, SkMatrix::Scale(float(scale), float(scale)));
        auto at = [&](float x, float y) {
            return PictureCompare::premultipliedAt(image, int(x * float(scale)), int(y * float(scale)));
        };
        EXPECT_EQ(at(5, 6), 0xFF00FF00u);
        EXPECT_EQ(at(8.5f, 15.5f), 0xFF00FF00u);
        EXPECT_EQ(at(9, 6), 0xFF0000FFu) << "the rest of the area is transparent";
        EXPECT_EQ(at(4.5f, 6), 0xFF0000FFu);
    }

    Image image = target(10, 10);
    Graphics g(image);
    // A non-empty area calls the empty function, which throws. The 0-width area below returns
    // before any call, so the same function does no harm there.
    EXPECT_THROW(paintSkiaIntoGraphics(g, std::function<void(SkCanvas*)>(), Rectangle<float>(0, 0, 5, 5)),
                 std::bad_function_call);
    EXPECT_NO_THROW(paintSkiaIntoGraphics(g, std::function<void(SkCanvas*)>(), Rectangle<float>(0, 0, 0, 5)))
        << "an empty area draws nothing";
}

TEST(RivetTempJuceSkiaComponent, BehavesAsAFrameworkComponent)
{
    Component parent;
    RivetTempJuceSkiaComponent child;
    parent.addAndMakeVisible(child);
    struct Counter : RivetSignals::Trackable
    {
        void fired() { ++count; }
        int count = 0;
    } counter;
    child.enablementSignal.connect(&Counter::fired, &counter);
    // Only the parent is disabled, yet the child's signal must fire, and just once.
    parent.setEnabled(false);
    // Both start true, so the check below passes only if the call sets both to false.
    bool self = true, children = true;
    child.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(child.animate(true));
    parent.removeChildComponent(&child);
}
