#include "product/data/MeterElements.h"

namespace
{
struct MeterRow
{
    int id;
    int boundParameter; // -1: none
    const char* name;
    const char* compactName;
    float bounds[4];
    int light[3];
    int dark[3];
    bool inAdvancedPane;
    int placement;
    int extraIndex;
    int focusParameter;
};

constexpr MeterRow meterRows[] = {
    {0, 1, "Input Meter", "InputMeter", {0, 0, 79, 290}, {0, 0, 0}, {255, 255, 255}, false, 0, -1, 1},
    {1, 5, "Output Meter", "OutputMeter", {316, 0, 79, 290}, {0, 0, 0}, {255, 255, 255}, false, 0, -1, 5},
    // The gain-reduction history lies in the meter column, whose elements draw in their light colour
    // in both themes, on the light and on the dark sidebar: the compressor's red reads on both
    // (about 3.3:1 and 3.9:1), where white vanished on the light one.
    {2, -1, "Sidebar", "Sidebar", {399, 64, 54, 54}, {226, 61, 70}, {226, 61, 70}, false, 1, -1, 0},
    {3, -1, "Sidechain Meter", "SidechainMeter", {523, 299, 28, 12}, {172, 38, 45}, {226, 61, 70}, true, 2, 0, 18},
    {4, 17, "Digital Ref Meter", "DigitalRefMeter", {457, 320, 336, 60}, {0, 0, 0}, {255, 255, 255}, true, 2, 0, 17},
};

MeterElementSpec makeElement(const MeterRow& row)
{
    MeterElementSpec e;
    e.id = row.id;
    if (row.boundParameter >= 0)
        e.boundParameter = row.boundParameter;
    e.name = row.name;
    e.compactName = row.compactName;
    e.helpAnchor = "";
    e.bounds = {row.bounds[0], row.bounds[1], row.bounds[2], row.bounds[3]};
    e.hideWhenMeteringOff = true;
    for (int c = 0; c < 3; ++c)
    {
        e.lightColour[c] = float(row.light[c]) / 255.0f;
        e.darkColour[c] = float(row.dark[c]) / 255.0f;
    }
    e.inAdvancedPane = row.inAdvancedPane;
    e.placement = row.placement;
    e.extraIndex = row.extraIndex;
    e.focusParameter = row.focusParameter;
    return e;
}

std::map<int, MeterElementSpec> buildMeterElements()
{
    std::map<int, MeterElementSpec> elements;
    for (const MeterRow& row : meterRows)
        elements.emplace(row.id, makeElement(row));
    return elements;
}

[[maybe_unused]] const bool builtAtLoad = (meterElements(), true);
} // namespace

const RivetCheckedMap<int, MeterElementSpec>& meterElements()
{
    static const RivetCheckedMap<int, MeterElementSpec> table{buildMeterElements()};
    return table;
}
