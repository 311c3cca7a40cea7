// RivetLookAndFeel: the process-wide look and feel: its theme, the interface scale and the theme
// palette that every component's colour lookup falls back to, and what JUCE itself draws of the
// editor, tooltips and popup-menu items, drawn with the drawing layer (their laid-out texts cached).
// One instance is shared by every editor and component of the process
// (RivetLookAndFeelWrapper::getShared) and is JUCE's default look and feel while it lives.
//
// Threads: construction, setTheme, getShared, the drawing overrides and the text-layout caches on the
// message thread; the palette's values, `theme` and `uiScalePercent` are atomics that the render
// thread reads.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "framework/graphics/RivetColorPalette.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetTextLayoutCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace juce
{

/// What the controls ask of the look and feel. The control base names it
/// RivetControl::LookAndFeelMethods and passes its parameter index.
class RivetControlLookAndFeelMethods
{
public:
    virtual ~RivetControlLookAndFeelMethods() = default;
    /// The opaque ARGB colour of a parameter's control; std::out_of_range "array::at" above 23.
    virtual uint32_t getParameterColour(int parameterIndex) = 0;
};

class RivetLookAndFeel : public LookAndFeel_V4, public RivetControlLookAndFeelMethods
{
public:
    /// Palette from the base list followed by the light list; theme 2 (drawn light); scale 100 %;
    /// every palette pair copied into JUCE's colour table.
    RivetLookAndFeel();

    /// The base list for an empty theme, the dark list for 1, the light list for any other value.
    static RivetColourPairs themeColours(TNWChecked<int> theme);

    /// Stores the theme, writes the theme list's colours into the palette entries it already has
    /// (other ids are ignored), then mirrors the palette into JUCE's colour table again.
    void setTheme(int value);

    // ---- drawing overrides (message thread)
    /// A plain interface font (interfaceFont) of height buttonHeight x 0.7.
    Font getTextButtonFont(TextButton& button, int buttonHeight) override;
    /// The JUCE typeface of a font: for interfaceFont's CJK family the installed CJK face (JUCE's own
    /// faces have no Japanese, Korean or Chinese letters, and JUCE finds none elsewhere), otherwise
    /// JUCE's own.
    Typeface::Ptr getTypefaceForFont(const Font& font) override;
    /// An alert laid out as its text is set (RivetAlertWindow), in the theme's colours.
    AlertWindow* createAlertWindow(const String& title, const String& message, const String& button1,
                                   const String& button2, const String& button3, MessageBoxIconType iconType,
                                   int numButtons, Component* associatedComponent) override;
    Font getAlertWindowTitleFont() override { return interfaceFont(17.0f, Font::bold); }
    Font getAlertWindowMessageFont() override { return interfaceFont(15.0f); }
    Font getAlertWindowFont() override { return interfaceFont(12.0f); }
    /// A JUCE font for the interface's texts that JUCE measures or draws itself (alerts, their
    /// buttons): in Japanese, Korean and Chinese a family that getTypefaceForFont gives the installed
    /// CJK face, otherwise JUCE's default face.
    static Font interfaceFont(float height, int styleFlags = Font::plain);
    Rectangle<int> getTooltipBounds(const String& tipText, Point<int> screenPos, Rectangle<int> parentArea) override;
    void drawTooltip(Graphics& g, const String& text, int width, int height) override;
    void getIdealPopupMenuItemSizeWithOptions(const String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight,
                                              const PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions(Graphics& g, const Rectangle<int>& area, bool isHighlighted,
                                      const PopupMenu::Item& item, const PopupMenu::Options& options) override;
    /// Marks a menu window read right to left in an interface that reads so (the patched GUI module
    /// then opens its submenus to the left and swaps the Left and Right keys).
    void preparePopupMenuWindow(Component& window) override;
    int getDefaultScrollbarWidth() override { return 8; }
    /// JUCE's alert box with its title and message set as the interface sets every text (shaped, in
    /// reading order, each character from a face that has it), so that an alert in Arabic, Japanese
    /// or Chinese reads as the menus do.
    void drawAlertBox(Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea, TextLayout& textLayout) override;
    /// The text of an alert's buttons set the same way; every other button as JUCE draws it.
    void drawButtonText(Graphics& g, TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    uint32_t getParameterColour(int parameterIndex) override;

    /// getIdealPopupMenuItemSizeWithOptions, with section headers (bold, 7 higher, no icon). An item
    /// (not a header) is at least `standardMenuItemHeight` high.
    void measurePopupMenuItem(const String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                              int& idealHeight, const PopupMenu::Options& options, bool isHeader);
    /// The standard popup item (or header) in `area` on a canvas.
    void drawPopupMenuItemOnCanvas(SkCanvas* canvas, const Rectangle<int>& area, bool isHighlighted,
                                   const PopupMenu::Item& item, const PopupMenu::Options& options, bool isHeader);
    /// The cache's paragraph of `text` in the regular 14-point style of `colour`.
    RivetParagraph& regularTextLayout(TextLayoutCache& cache, const std::string& text, uint32_t colour);
    /// The symbol-font icon (UTF-8) of a menu item's text, in English or in the interface language;
    /// empty for none and for headers.
    static std::string menuItemIcon(const std::string& text, bool isHeader);

    /// 1 dark; any other value light.
    std::atomic<int> theme{0};
    /// Interface scale in percent, written by the editor.
    std::atomic<int> uiScalePercent{0};
    /// The paragraph an alert's title and message are set in, laid out at `width`: the title bold
    /// over the message, each line starting where the interface reads from.
    static void layOutAlertText(RivetParagraph& paragraph, const AlertWindow& alert, float width);

    TextLayoutCache tooltipLayouts{2};
    TextLayoutCache menuLayouts{20};
    RivetColorPalette palette;

private:
    void mirrorPaletteIntoJuce();

    Typeface::Ptr cjkTypeface; ///< JUCE's typeface of the installed CJK face, loaded on first use
    bool cjkTypefaceLoaded = false;
};

/// The shared RivetLookAndFeel: JUCE's default look and feel from construction until destruction.
class RivetLookAndFeelWrapper : public RivetLookAndFeel
{
public:
    RivetLookAndFeelWrapper();
    ~RivetLookAndFeelWrapper() override;

    /// The live instance, or a new one when nobody holds one (then JUCE's default as well).
    /// Message thread; serialised by a spin lock.
    static std::shared_ptr<RivetLookAndFeelWrapper> getShared();
};

/// The theme colour constants (0xAARRGGBB).
namespace RivetThemeColours
{
extern const RivetColourPairs base;
extern const RivetColourPairs light;
extern const RivetColourPairs dark;
} // namespace RivetThemeColours

} // namespace juce
