// What the X server shows of a window, read with XGetImage on a connection of our own (apart from
// the other sources because Xlib's macros clash with JUCE's names). JUCE 7.0.5's own
// createSnapshotOfNativeWindow cannot be used: its image releases a shared-memory segment it never
// attached, which ends the program with BadShmSeg.
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace EditorE2E
{
juce::Image captureWindow(void* nativeHandle)
{
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr || nativeHandle == nullptr)
        return {};
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeHandle));
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image picture(juce::Image::RGB, attributes.width, attributes.height, false);
    {
        const juce::Image::BitmapData out(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                out.setPixelColour(x, y, juce::Colour(juce::uint8((p >> 16) & 0xff), juce::uint8((p >> 8) & 0xff),
                                                      juce::uint8(p & 0xff)));
            }
    }
    XDestroyImage(image);
    return picture;
}
} // namespace EditorE2E
