/*
 * Checks a rendered image against a stored PNG, and turns raw BGRA memory into images that can be
 * checked this way. Both sides are brought to ARGB first, so the comparison works byte by byte on
 * premultiplied channels. In update mode the rendered image replaces the reference and nothing is
 * compared. Otherwise a missing, unreadable or differently sized reference ends the check early,
 * and only then are pixels counted and a difference picture built, which is saved when the
 * tolerances are exceeded.
 */
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace PictureCompare
{

namespace
{
juce::File referenceFile(const std::string& area, const std::string& name)
{
    return juce::File(HALDEN_REFERENCE_DIR).getChildFile(area).getChildFile(name + ".png");
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The stream opens an existing file for appending, so without the delete a new PNG would land
    // behind the old one's bytes and readers would still see the old picture.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out);
}

juce::Image asARGB(const juce::Image& image)
{
    // An image that is already ARGB is returned as a handle to the same pixels, not a copy, so
    // callers here only read from the result.
    return image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat(juce::Image::ARGB);
}
} // namespace

uint32_t premultipliedAt(const juce::Image& image, int x, int y)
{
    const juce::Image argb = asARGB(image);
    const juce::Image::BitmapData data(argb, juce::Image::BitmapData::readOnly);
    const uint8_t* p = data.getPixelPointer(x, y);
    // ARGB pixels lie in memory as B, G, R, A on little-endian machines: bytes 10 20 30 FF (hex)
    // give 0xFF302010.
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

juce::Image imageFromBGRA(const void* pixels, int width, int height, size_t rowBytes)
{
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    // Rows are copied one at a time because the source stride and the image's own line stride may
    // both differ from width * 4. The image was created uncleared, which is fine as each row is
    // overwritten in full.
    for (int y = 0; y < height; ++y)
        std::memcpy(data.getLinePointer(y), static_cast<const uint8_t*>(pixels) + size_t(y) * rowBytes,
                    size_t(width) * 4);
    return image;
}

juce::Image imageFromBottomUpBGRA(const void* pixels, int width, int height)
{
    const size_t rowBytes = size_t(width) * 4;
    // Points at the final row in memory, which is the top of the picture. With height 3, y = 0
    // reads row 2 and y = 2 reads row 0.
    const auto* last = static_cast<const uint8_t*>(pixels) + rowBytes * size_t(height - 1);
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::memcpy(data.getLinePointer(y), last - size_t(y) * rowBytes, rowBytes);
    return image;
}

std::string writeOutput(const juce::Image& image, const std::string& area, const std::string& fileName)
{
    const juce::File file = juce::File(HALDEN_TEST_OUTPUT_DIR).getChildFile(area).getChildFile(fileName);
    writePng(image, file);
    return file.getFullPathName().toStdString();
}

::testing::AssertionResult matchesReference(const juce::Image& actualIn, const std::string& area,
                                            const std::string& name, const std::vector<juce::Rectangle<int>>& ignored)
{
    const juce::Image actual = asARGB(actualIn);
    const juce::File reference = referenceFile(area, name);
    const char* update = std::getenv("HALDEN_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1")
    {
        if (!writePng(actual, reference))
            return ::testing::AssertionFailure() << "could not write reference " << reference.getFullPathName();
        return ::testing::AssertionSuccess() << "reference written: " << reference.getFullPathName();
    }
    if (!reference.existsAsFile())
        return ::testing::AssertionFailure()
               << "missing reference " << reference.getFullPathName()
               << " (run with HALDEN_UPDATE_REFERENCES=1 to write it, then look at it before committing)";

    const juce::Image expected = asARGB(juce::ImageFileFormat::loadFrom(reference));
    if (!expected.isValid())
        return ::testing::AssertionFailure() << "unreadable reference " << reference.getFullPathName();
    // The pixel loop below indexes both images with the actual image's width and height, so the
    // sizes must match before it runs.
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight())
    {
        const std::string out = writeOutput(actual, area, name + ".actual.png");
        return ::testing::AssertionFailure()
               << name << ": size " << actual.getWidth() << "x" << actual.getHeight() << ", reference "
               << expected.getWidth() << "x" << expected.getHeight() << "; actual written to " << out;
    }

    const int w = actual.getWidth(), h = actual.getHeight();
    juce::Image diff(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    long offPixels = 0;
    int worst = 0, worstX = 0, worstY = 0;
    {
        // The inner scope releases the pixel access before the difference image is encoded further
        // down.
        const juce::Image::BitmapData a(actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData e(expected, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData d(diff, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t* pa = a.getPixelPointer(x, y);
                const uint8_t* pe = e.getPixelPointer(x, y);
                int delta = 0;
                // An ignored pixel skips the channel loop, so its delta stays 0: it counts towards
                // no limit and shows black in the difference image.
                const bool left = std::any_of(ignored.begin(), ignored.end(),
                                              [&](const juce::Rectangle<int>& r) { return r.contains(x, y); });
                for (int c = 0; c < 4 && !left; ++c)
                    delta = std::max(delta, std::abs(int(pa[c]) - int(pe[c])));
                uint8_t* pd = d.getPixelPointer(x, y);
                // Differences are amplified to be visible: 3 becomes 12, 48 becomes 192, and 64 or
                // more is full white.
                const auto v = uint8_t(std::min(255, delta * 4));
                pd[0] = pd[1] = pd[2] = v;
                pd[3] = 255;
                if (delta > 3)
                    ++offPixels;
                if (delta > worst)
                    worst = delta, worstX = x, worstY = y;
            }
    }
    // Rounds down and counts ignored pixels in the area: 30x30 allows 4 pixels, while 10x10 allows
    // none.
    const long allowed = long(double(w) * double(h) * 0.005);
    if (offPixels <= allowed && worst <= 48)
        return ::testing::AssertionSuccess();
    const std::string actualPath = writeOutput(actual, area, name + ".actual.png");
    const std::string diffPath = writeOutput(diff, area, name + ".diff.png");
    return ::testing::AssertionFailure() << name << ": " << offPixels << " pixels off by more than 3 (allowed "
                                         << allowed << "), worst " << worst << " at (" << worstX << ", " << worstY
                                         << "); actual: " << actualPath << ", difference: " << diffPath;
}

} // namespace PictureCompare
