#include "framework/graphics/RivetLookAndFeel.h"


namespace juce
{

namespace RivetThemeColours
{
// The greys are juce::Colour from hue 0, saturation 0 and a brightness (light 0.95 and 0.45; dark
// 0.05, 0.225, 0.165, 0.22 and 0.65), the text colours black or white at alpha 0xD9 (track 0x26), the
// reds and blues hue-saturation-brightness colours; the results are kept as constants.
const RivetColourPairs base = {
    {0x3000001, 0xFFC24C53u}, {0x3000002, 0xFF913B40u}, {0x3000003, 0xF2FFFFFFu}, {0x3000004, 0xBFFFFFFFu},
    {0x1006502, 0xFFFFFFFFu}, {0x1000205, 0xFFCE6F75u}, {0x1000206, 0xFFFFFFFFu}, {0x1000201, 0xFFFFFFFFu},
    {0x1000202, 0x6642A1C7u},
};

const RivetColourPairs light = {
    {0x3000005, 0xD9000000u}, {0x3000006, 0xFFF2F2F2u}, {0x300000B, 0xFFF7F7F7u}, {0x3000007, 0x8CFF999Fu},
    {0x3000008, 0xFFF2F2F2u}, {0x3000009, 0xFFF2F2F2u}, {0x1000600, 0xD9000000u}, {0x1000800, 0xD9000000u},
    {0x1000900, 0x4C3388FFu}, {0x1000700, 0xFFF2F2F2u}, {0x1001B00, 0xFFF2F2F2u}, {0x1001C00, 0xD9000000u},
    {0x1000401, 0x26000000u}, {0x1000400, 0xFF737373u},
};

const RivetColourPairs dark = {
    {0x3000005, 0xD9FFFFFFu}, {0x3000006, 0xFF0D0D0Du}, {0x300000B, 0xFF1A1A1Au}, {0x3000007, 0x8CFF646Du},
    {0x3000008, 0xFF393939u}, {0x3000009, 0xFF2A2A2Au}, {0x1000600, 0xD9FFFFFFu}, {0x1000800, 0xD9FFFFFFu},
    {0x1000900, 0xA6408FFFu}, {0x1000700, 0xFF2A2A2Au}, {0x1001B00, 0xFF383838u}, {0x1001C00, 0xD9FFFFFFu},
    {0x1000401, 0x26FFFFFFu}, {0x1000400, 0xFFA6A6A6u},
};
} // namespace RivetThemeColours

namespace
{
RivetColourPairs initialPairs()
{
    RivetColourPairs pairs = RivetLookAndFeel::themeColours({});
    const RivetColourPairs themed = RivetLookAndFeel::themeColours(2);
    pairs.insert(pairs.end(), themed.begin(), themed.end());
    return pairs;
}
} // namespace

RivetLookAndFeel::RivetLookAndFeel() : palette(initialPairs())
{
    theme.store(2);
    uiScalePercent.store(100);
    mirrorPaletteIntoJuce();
}

RivetColourPairs RivetLookAndFeel::themeColours(TNWChecked<int> value)
{
    if (!value.isValid())
        return RivetThemeColours::base;
    return value.get() == 1 ? RivetThemeColours::dark : RivetThemeColours::light;
}

void RivetLookAndFeel::setTheme(int value)
{
    theme.store(value);
    for (const auto& [id, colour] : themeColours(value))
        palette.store(id, colour); // ids the palette lacks are ignored
    mirrorPaletteIntoJuce();
}

void RivetLookAndFeel::mirrorPaletteIntoJuce()
{
    for (const auto& [id, colour] : palette.toPairs())
        setColour(id, Colour(colour));
}

RivetLookAndFeelWrapper::RivetLookAndFeelWrapper() { LookAndFeel::setDefaultLookAndFeel(this); }

RivetLookAndFeelWrapper::~RivetLookAndFeelWrapper() { LookAndFeel::setDefaultLookAndFeel(nullptr); }

std::shared_ptr<RivetLookAndFeelWrapper> RivetLookAndFeelWrapper::getShared()
{
    static std::atomic_flag lock = ATOMIC_FLAG_INIT;
    static std::weak_ptr<RivetLookAndFeelWrapper> weak;

    while (lock.test_and_set(std::memory_order_acquire))
        ;
    std::shared_ptr<RivetLookAndFeelWrapper> shared = weak.lock();
    if (shared == nullptr)
    {
        try
        {
            shared = std::make_shared<RivetLookAndFeelWrapper>();
        }
        catch (...)
        {
            lock.clear(std::memory_order_release);
            throw;
        }
        weak = shared;
    }
    lock.clear(std::memory_order_release);
    return shared;
}

} // namespace juce
