// standalone_probe: what the Standalone's scripted test (standalone_flows.sh) needs to know of the
// product and of its screenshots, so that the script drives the program with xdotool from the
// product's own tables and compares its pictures as every picture test does.
//
//   standalone_probe layout SCALE        shell assignments: the editor's size at 100 %, the manual's
//                                        address, the centre of every toolbar item and task button
//                                        and of every parameter's control, a point of the background,
//                                        the centre of the Compression Amount control and the live
//                                        area (below), in editor pixels at SCALE percent
//   standalone_probe compare SHOT NAME X Y SCALE
//                                        SHOT, whose editor is at (X, Y) drawn at SCALE percent, against
//                                        tests/reference/standalone/NAME.png (exit 0 when it matches, 1
//                                        otherwise; the message on standard output)
//   standalone_probe frame SHOT X Y W H  how many of 20 points just inside the edges of the editor
//                                        area (X, Y, W, H) of SHOT are pink (the MIDI learn glow)
//
// The live area is the gain-reduction history: it scrolls with the clock even in silence, so the end
// of its line lands on a different sub-pixel in every frame once the editor is scaled. Its pixels
// are taken from the reference before comparing (the sketch tests compare its drawing).
#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/MeterIds.h"

#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int usage()
{
    std::fputs("usage: standalone_probe layout SCALE | compare SHOT NAME X Y SCALE | frame SHOT X Y W H\n", stderr);
    return 2;
}

juce::Image load(const char* path)
{
    return juce::ImageFileFormat::loadFrom(juce::File(juce::String(juce::CharPointer_UTF8(path))));
}

/// The live area in editor pixels at `scale` percent, with a pixel of margin for its edges' blending.
juce::Rectangle<int> liveArea(int scale)
{
    const juce::Rectangle<float> bounds = meterElements().at(MeterId::GainReduction).bounds;
    return (bounds * (float(scale) / 100.0f)).getSmallestIntegerContainer().expanded(1);
}

int layout(int scale)
{
    const auto at = [scale](float logical) { return int(logical * float(scale) / 100.0f); };
    // The editor without the advanced pane: the main pane and the sidebar.
    const juce::Rectangle<float> sidebar = sidebarBounds();
    std::printf("EDITOR_W=%d\nEDITOR_H=%d\n", int(sidebar.getRight()), int(sidebar.getBottom()));
    std::printf("MANUAL_URL='%s'\n", manualUrl().c_str());
    float firstBottomItem = bottomBarBounds().getRight();
    for (const auto& [id, item] : toolbarItemLayout())
    {
        std::printf("ITEM_X[%d]=%d\nITEM_Y[%d]=%d\n", id, at(item.x + item.width / 2), id,
                    at(item.y + item.height / 2));
        if (item.bar == 2)
            firstBottomItem = std::min(firstBottomItem, item.x);
    }
    for (const RivetParameterDescription& d : parameterDescriptions())
        std::printf("CONTROL_X[%d]=%d\nCONTROL_Y[%d]=%d\n", d.index, at(d.bounds.getCentreX()), d.index,
                    at(d.bounds.getCentreY()));
    // The bottom bar left of its first button holds no control: a click there is on the background.
    const juce::Rectangle<float> bar = bottomBarBounds();
    std::printf("BACKGROUND_X=%d\nBACKGROUND_Y=%d\n", at((bar.getX() + firstBottomItem) / 2), at(bar.getCentreY()));
    const juce::Point<float> control = parameterDescriptions().at(2).bounds.getCentre();
    std::printf("CONTROL_X=%d\nCONTROL_Y=%d\n", at(control.x), at(control.y));
    const juce::Rectangle<int> live = liveArea(scale);
    std::printf("LIVE_X=%d\nLIVE_Y=%d\nLIVE_W=%d\nLIVE_H=%d\n", live.getX(), live.getY(), live.getWidth(),
                live.getHeight());
    return 0;
}

int compare(const char* shot, const char* name, int x, int y, int scale)
{
    juce::Image image = load(shot);
    if (!image.isValid())
    {
        std::printf("unreadable screenshot %s\n", shot);
        return 1;
    }
    const char* update = std::getenv("HALDEN_UPDATE_REFERENCES");
    const juce::Image reference = load((std::string(HALDEN_REFERENCE_DIR "/standalone/") + name + ".png").c_str());
    if ((update == nullptr || std::string(update) != "1") && reference.isValid()
        && reference.getBounds() == image.getBounds())
    {
        image = image.convertedToFormat(juce::Image::ARGB);
        const juce::Rectangle<int> live = liveArea(scale).translated(x, y).getIntersection(image.getBounds());
        for (int py = live.getY(); py < live.getBottom(); ++py)
            for (int px = live.getX(); px < live.getRight(); ++px)
                image.setPixelAt(px, py, reference.getPixelAt(px, py));
    }
    const auto result = PictureCompare::matchesReference(image, "standalone", name);
    std::printf("%s\n", result.message());
    return result ? 0 : 1;
}

int frame(const char* shot, int x, int y, int w, int h)
{
    const juce::Image image = load(shot);
    if (!image.isValid() || x < 0 || y < 0 || w < 8 || h < 8 || x + w > image.getWidth() || y + h > image.getHeight())
    {
        std::printf("0\n");
        return 1;
    }
    // The glow is 0xFFFF1493 over the editor's neutral greys: red and blue well above green.
    const auto pink = [&](int px, int py) {
        const juce::Colour c = image.getPixelAt(px, py);
        return c.getRed() >= c.getGreen() + 24 && c.getBlue() >= c.getGreen() + 12;
    };
    int count = 0;
    for (int i = 1; i <= 5; ++i)
    {
        const int across = x + w * i / 6, down = y + h * i / 6;
        count += pink(across, y + 1) + pink(across, y + h - 2) + pink(x + 1, down) + pink(x + w - 2, down);
    }
    std::printf("%d\n", count);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "layout" && argc == 3)
        return layout(std::atoi(argv[2]));
    if (command == "compare" && argc == 7)
        return compare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (command == "frame" && argc == 7)
        return frame(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    return usage();
}
