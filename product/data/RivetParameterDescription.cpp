#include "product/data/RivetParameterDescription.h"

#include <array>
#include <cstddef>

namespace
{
using Rect = juce::Rectangle<float>;

// ---- Names (identifier, name, compact name) ---------------------------------------------------
struct NameRow
{
    const char* identifier;
    const char* name;
    const char* compactName;
};
constexpr std::array<NameRow, parameterCount> nameRows{{
    {"power", "Master On/Off", "MasterOnOff"},
    {"in", "Input Gain", "InputGain"},
    {"cm", "Compression Amount", "CompressionAmount"},
    {"wf", "Wow/Flutter Amount", "WowFlutterAmount"},
    {"lf", "Lo-Fi Amount", "LoFiAmount"},
    {"out", "Output Gain", "OutputGain"},
    {"mix", "Master Mix", "MasterMix"},
    {"cat", "Comp Attack Time Constant", "CompAttackTimeConstant"},
    {"cre", "Comp Release Time Constant", "CompReleaseTimeConstant"},
    {"csl", "Comp Stereo Link", "CompStereoLink"},
    {"wfm", "Wow/Flutter Mix", "WowFlutterMix"},
    {"wfs", "Wow/Flutter Speed", "WowFlutterSpeed"},
    {"wfp", "Wow/Flutter Phase", "WowFlutterPhase"},
    {"lfng", "Lo-Fi Noise Gain", "LoFiNoiseGain"},
    {"lft", "Lo-Fi Type", "LoFiType"},
    {"lfc", "Lo-Fi Crunch", "LoFiCrunch"},
    {"hq", "HQ Mode", "HQMode"},
    {"drl", "Digital Ref Level", "DigitalRefLevel"},
    {"scl", "Sidechain Listen", "SidechainListen"},
    {"sce", "Sidechain External", "SidechainExternal"},
    {"sct", "Sidechain Tilt", "SidechainTilt"},
    {"rstm", "Reset Meters", "ResetMeters"},
    {"ppig", "Preprocess Input Gain", "PreprocessInputGain"},
    {"ppog", "Postprocess Output Gain", "PostprocessOutputGain"},
}};

// ---- Number texts ------------------------------------------------------------------------------
struct TextRow
{
    std::int32_t valueKind;
    const char* unit;
    const char* format;
    std::int32_t fontId; // 0 RivetTextRegular, 4 RivetNumbers, 5 RivetNumbersNarrow
    float fontSize;
    std::int32_t alignment;
};
constexpr const char* degreeSign = "\xC2\xB0"; // U+00B0
constexpr std::array<TextRow, parameterCount> textRows{{
    {2, nullptr, "%1.0f", 4, 18.0f, 0},    // power
    {4, "dB", "%0.1f", 4, 17.0f, 0},       // in
    {1, "%", "%1.0f", 4, 17.0f, 0},        // cm
    {1, "%", "%1.0f", 4, 17.0f, 0},        // wf
    {1, "%", "%1.0f", 4, 17.0f, 0},        // lf
    {4, "dB", "%0.1f", 4, 17.0f, 0},       // out
    {1, "%", "%1.0f", 4, 17.0f, 0},        // mix
    {9, "x", "%0.1f", 4, 17.0f, 0},        // cat
    {9, "x", "%0.1f", 4, 17.0f, 0},        // cre
    {0, nullptr, "%1.0f", 0, 15.0f, 0},    // csl
    {1, "%", "%1.0f", 4, 17.0f, 0},        // wfm
    {0, nullptr, "%1.0f", 4, 18.0f, 0},    // wfs
    {3, degreeSign, "%1.0f", 4, 17.0f, 0}, // wfp
    {4, "dB", "%0.1f", 4, 17.0f, 0},       // lfng
    {0, nullptr, "%1.0f", 4, 18.0f, 0},    // lft
    {1, "%", "%1.0f", 4, 17.0f, 0},        // lfc
    {0, nullptr, "%1.0f", 4, 18.0f, 0},    // hq
    {4, "dB", "%0.1f", 4, 17.0f, 0},       // drl
    {2, nullptr, "%1.0f", 4, 18.0f, 0},    // scl
    {1, "%", "%1.0f", 4, 18.0f, 0},        // sce
    {1, "%", "%1.0f", 4, 18.0f, 0},        // sct
    {2, nullptr, "%1.0f", 4, 18.0f, 0},    // rstm
    {4, nullptr, "+%0.1f", 5, 18.0f, 2},   // ppig
    {4, nullptr, "+%0.1f", 5, 18.0f, 2},   // ppog
}};

// ---- Value grid and entry ----------------------------------------------------------------------
struct GridRow
{
    float valueCount;
    std::int32_t stepping;
    std::int32_t momentary;
    std::int32_t versionHint;
    std::size_t disabledChoiceBits;
};
constexpr std::int32_t v1_0_0 = 1 * 65536;
constexpr std::int32_t v3_10_0 = 3 * 65536 + 10 * 256;
constexpr std::int32_t v3_12_0 = 3 * 65536 + 12 * 256;
constexpr std::array<GridRow, parameterCount> gridRows{{
    {2.0f, 1, 0, v1_0_0, 0},    // power
    {361.0f, 0, 0, v1_0_0, 0},  // in
    {101.0f, 0, 0, v1_0_0, 0},  // cm
    {101.0f, 0, 0, v1_0_0, 0},  // wf
    {101.0f, 0, 0, v1_0_0, 0},  // lf
    {361.0f, 0, 0, v1_0_0, 0},  // out
    {101.0f, 0, 0, v1_0_0, 0},  // mix
    {80.0f, 0, 0, v1_0_0, 0},   // cat
    {80.0f, 0, 0, v1_0_0, 0},   // cre
    {2.0f, 1, 0, v1_0_0, 0},    // csl
    {101.0f, 0, 0, v1_0_0, 0},  // wfm
    {3.0f, 1, 0, v1_0_0, 3},    // wfs
    {361.0f, 0, 0, v1_0_0, 0},  // wfp
    {1081.0f, 0, 0, v1_0_0, 0}, // lfng
    {3.0f, 1, 0, v1_0_0, 3},    // lft
    {101.0f, 0, 0, v1_0_0, 0},  // lfc
    {2.0f, 1, 0, v1_0_0, 0},    // hq
    {361.0f, 0, 0, v1_0_0, 0},  // drl
    {2.0f, 1, 0, v1_0_0, 0},    // scl
    {101.0f, 0, 0, v1_0_0, 0},  // sce
    {201.0f, 0, 0, v1_0_0, 0},  // sct
    {2.0f, 1, 1, v3_10_0, 0},   // rstm
    {601.0f, 0, 0, v3_12_0, 0}, // ppig
    {601.0f, 0, 0, v3_12_0, 0}, // ppog
}};

// ---- Class, panel and placement ----------------------------------------------------------------
struct PlacementRow
{
    std::int32_t controlType;
    std::int32_t lookVariant;
    std::int32_t panel;
    float bounds[4];
    float activeBounds[4];
    bool isHorizontal;
    std::int32_t focusOrder;
};
constexpr std::array<PlacementRow, parameterCount> placementRows{{
    {1, 5, 1, {400, 217, 52, 52}, {3, 3, 46, 46}, true, 6},     // power
    {0, 0, 0, {0, 0, 79, 290}, {0, 54, 79, 218}, false, 0},     // in
    {0, 0, 0, {79, 0, 79, 290}, {0, 54, 79, 218}, false, 1},    // cm
    {0, 0, 0, {158, 0, 79, 290}, {0, 54, 79, 218}, false, 2},   // wf
    {0, 0, 0, {237, 0, 79, 290}, {0, 54, 79, 218}, false, 3},   // lf
    {0, 0, 0, {316, 0, 79, 290}, {0, 54, 79, 218}, false, 4},   // out
    {0, 0, 0, {0, 290, 395, 60}, {79, 0, 237, 60}, true, 5},    // mix
    {0, 0, 2, {457, 36, 56, 160}, {0, 18, 56, 109}, false, 7},  // cat
    {0, 0, 2, {513, 36, 56, 160}, {0, 18, 56, 109}, false, 8},  // cre
    {7, 1, 2, {457, 196, 112, 60}, {14, 10, 84, 28}, true, 9},  // csl
    {0, 0, 2, {569, 36, 56, 160}, {0, 18, 56, 109}, false, 10}, // wfm
    {3, 1, 2, {569, 196, 112, 60}, {17, 11, 78, 26}, true, 12}, // wfs
    {0, 0, 2, {625, 36, 56, 160}, {0, 18, 56, 109}, false, 11}, // wfp
    {0, 0, 2, {681, 36, 56, 160}, {0, 18, 56, 109}, false, 13}, // lfng
    {3, 1, 2, {681, 196, 112, 60}, {17, 11, 78, 26}, true, 15}, // lft
    {0, 0, 2, {737, 36, 56, 160}, {0, 18, 56, 109}, false, 14}, // lfc
    {2, 0, 2, {461, 380, 30, 22}, {0, 2, 30, 18}, true, 20},    // hq
    {0, 0, 2, {457, 320, 336, 60}, {26, 0, 233, 60}, true, 19}, // drl
    {1, 4, 2, {521, 256, 40, 40}, {3, 3, 34, 34}, true, 16},    // scl
    {6, 1, 2, {561, 256, 120, 64}, {12, 13, 96, 26}, true, 17}, // sce
    {6, 1, 2, {681, 256, 112, 64}, {12, 13, 88, 26}, true, 18}, // sct
    {1, 0, 2, {489, 380, 26, 22}, {0, 2, 26, 18}, true, 21},    // rstm
    {6, 9, 2, {607, 380, 42, 21}, {3, 3, 36, 15}, false, 22},   // ppig
    {6, 9, 2, {649, 380, 42, 21}, {3, 3, 36, 15}, false, 23},   // ppog
}};

// ---- Drawing (colours as integers 0 to 255) ----------------------------------------------------
// The dark theme's reds are a little darker than the first ones chosen and the sidechain's pink a
// little lighter: the white numbers on the red value boxes read at 4.5:1 and more even at 80 %,
// where a stroke is hardly a pixel wide (3.8:1 to 4.3:1 before), and so does the sidechain's pink
// text on its dark well (3.9:1 before).
struct DrawingRow
{
    float cornerRadius;
    float focusFrameOrigin[2];
    float focusFrameSize[2];
    int light[3];
    int dark[3];
    std::int32_t handleSize;
};
constexpr std::array<DrawingRow, parameterCount> drawingRows{{
    {23, {1.5f, 1.5f}, {49, 49}, {255, 255, 255}, {255, 255, 255}, 46}, // power
    {4, {1.5f, 2}, {75.5f, 286}, {76, 76, 76}, {116, 116, 116}, 51},    // in
    {4, {2, 2}, {75, 286}, {172, 38, 45}, {192, 37, 45}, 40},           // cm
    {4, {2, 2}, {75, 286}, {172, 38, 45}, {192, 37, 45}, 40},           // wf
    {4, {2, 2}, {75, 286}, {172, 38, 45}, {192, 37, 45}, 40},           // lf
    {4, {2, 2}, {75.5f, 286}, {76, 76, 76}, {116, 116, 116}, 51},       // out
    {4, {1.5f, 2}, {392, 56}, {162, 49, 55}, {178, 53, 59}, 40},        // mix
    {4, {1.5f, 2}, {52.5f, 156}, {162, 49, 55}, {178, 53, 59}, 34},     // cat
    {4, {2, 2}, {52, 156}, {162, 49, 55}, {178, 53, 59}, 34},           // cre
    {2, {1.5f, 2}, {108.5f, 56}, {162, 49, 55}, {209, 103, 109}, 84},   // csl
    {4, {2, 2}, {52, 156}, {162, 49, 55}, {178, 53, 59}, 40},           // wfm
    {13, {2, 2}, {108, 56}, {162, 49, 55}, {209, 103, 109}, 78},        // wfs
    {4, {2, 2}, {52, 156}, {162, 49, 55}, {178, 53, 59}, 35},           // wfp
    {4, {2, 2}, {52, 156}, {162, 49, 55}, {178, 53, 59}, 51},           // lfng
    {13, {2, 2}, {108.5f, 56}, {162, 49, 55}, {209, 103, 109}, 78},     // lft
    {4, {2, 2}, {52.5f, 156}, {162, 49, 55}, {178, 53, 59}, 40},        // lfc
    {1, {0, 4}, {30, 14}, {255, 255, 255}, {255, 255, 255}, 30},        // hq
    {4, {1.5f, 2}, {333, 56.5f}, {76, 76, 76}, {116, 116, 116}, 51},    // drl
    {2, {1.5f, 2}, {37, 36.5f}, {134, 45, 45}, {220, 151, 151}, 34},    // scl
    {4, {1.5f, 2}, {116.5f, 60}, {134, 45, 45}, {220, 151, 151}, 42},   // sce
    {4, {2, 2}, {108.5f, 60}, {134, 45, 45}, {220, 151, 151}, 46},      // sct
    {1, {0, 4}, {26, 14}, {255, 255, 255}, {255, 255, 255}, 26},        // rstm
    {0, {1.5f, 1.5f}, {39, 18}, {255, 255, 255}, {255, 255, 255}, 38},  // ppig
    {0, {1.5f, 1.5f}, {39, 18}, {255, 255, 255}, {255, 255, 255}, 38},  // ppog
}};

Rect rect(const float (&r)[4]) { return {r[0], r[1], r[2], r[3]}; }

void setColour(float (&target)[3], const int (&rgb)[3])
{
    for (int c = 0; c < 3; ++c)
        target[c] = float(rgb[c]) / 255.0f;
}

std::vector<Rect> repeated(const Rect& r, int times) { return std::vector<Rect>(static_cast<std::size_t>(times), r); }

// Every row starts from the values that are the same in all rows; the row tables fill in the rest.
RivetParameterDescription describeFromRows(int i)
{
    const auto k = static_cast<std::size_t>(i);
    const TNWParameterSpec& spec = parameterSpecs[k];
    const NameRow& names = nameRows[k];
    const TextRow& text = textRows[k];
    const GridRow& grid = gridRows[k];
    const PlacementRow& place = placementRows[k];
    const DrawingRow& draw = drawingRows[k];

    RivetParameterDescription d;
    d.index = i;
    d.focusOrder = place.focusOrder;
    // Range and grid repeat the row of parameterSpecs, so the two tables can never disagree.
    d.defaultValue = spec.defaultValue;
    d.minValue = spec.minValue;
    d.maxValue = spec.maxValue;
    d.isHorizontal = place.isHorizontal;
    d.standardStep = spec.standardStep;
    d.precisionStep = spec.precisionStep;
    d.coarseStep = spec.coarseStep;
    d.name = names.name;
    d.compactName = names.compactName;
    setColour(d.lightColour, draw.light);
    setColour(d.darkColour, draw.dark);
    d.bounds = rect(place.bounds);
    d.activeBounds = rect(place.activeBounds);
    d.focusFrameOrigin[0] = draw.focusFrameOrigin[0];
    d.focusFrameOrigin[1] = draw.focusFrameOrigin[1];
    d.focusFrameSize[0] = draw.focusFrameSize[0];
    d.focusFrameSize[1] = draw.focusFrameSize[1];
    d.hatchBounds = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    d.useHatchBounds = false;
    d.cornerRadius = draw.cornerRadius;
    d.identifiers = {names.identifier};
    d.rangeUpperPartner = -1;
    d.rangeLowerPartner = -1;
    d.rangeFactor = -1.0f;
    d.valueKind = text.valueKind;
    d.controlType = place.controlType;
    d.lookVariant = place.lookVariant;
    d.valueTextAlignment = text.alignment;
    // The single axis entry "" names no axis (tag 0), so the font stays as it is.
    d.valueFonts = {ParameterTextFont{text.fontId, text.fontSize, {{"", 0.0f}}}};
    d.momentary = grid.momentary;
    d.stepping = grid.stepping;
    d.displayMode = (i == param::compAttack || i == param::compRelease) ? 1 : 0;
    d.panel = place.panel;
    d.meterElementId = -1;
    d.tapTempoScale = 0.0f;
    d.adaptiveDecimals = i == param::masterMix;
    d.handleSize = draw.handleSize;
    d.unit = text.unit;
    d.format = text.format;
    d.dependencyMode = 0;
    d.linkLeader = 0;
    d.isLinkGroup = false;
    d.sourceParameter = 0;
    d.followsSource = false;
    d.conditionParameter = 0;
    d.invertSource = 0;
    d.valueCount = grid.valueCount;
    d.isReversed = false;
    d.disabledChoices = std::vector<bool>(grid.disabledChoiceBits, false);
    d.panelNumber = (i <= param::masterMix || i == param::hqMode || i >= param::resetMeters) ? -1 : 0;
    d.versionHint = grid.versionHint;
    // The choice drawings are labels sized for their boxes (a few pixels high); the choice menus
    // list the choices as text, in the face and rows every menu of the editor has.
    d.popupShowsLabelShapes = false;
    d.clickLinkGroup = 0;
    d.clickLinkShiftGroup = 0;
    d.clickLinkCommandGroup = 0;
    d.suppressInitialFade = false;
    return d;
}

// Switch and choice labels, their tooltips and the toggles' value rectangles.
void addValueLabels(RivetParameterDescription& d, int i)
{
    switch (i)
    {
    case param::masterOnOff:
        d.valueLabels = {"Off", "On"};
        d.valueTooltips = {"Master On/Off: Off", "Master On/Off: On"};
        d.valueRects = repeated({403, 220, 46, 46}, 2);
        break;
    case param::compStereoLink:
        d.valueLabels = {"Off", "On"};
        d.valueTooltips = {"Comp Stereo Link: Off", "Comp Stereo Link: On"};
        d.valueRects = {Rect(475, 209, 35, 22), Rect(516, 209, 35, 22)};
        break;
    case param::wowFlutterSpeed:
        d.valueLabels = {"33.3 RPM", "45 RPM", "78 RPM"};
        d.valueTooltips = {"Wow/Flutter Speed: 33.3 RPM", "Wow/Flutter Speed: 45 RPM", "Wow/Flutter Speed: 78 RPM"};
        d.valueRects = repeated({586, 207, 78, 26}, 3);
        break;
    case param::loFiType:
        d.valueLabels = {"Analog", "1990's Digital", "1980's Digital"};
        d.valueTooltips = {"Lo-Fi Type: Analog", "Lo-Fi Type: 1990's Digital", "Lo-Fi Type: 1980's Digital"};
        d.valueRects = repeated({698, 207, 78, 26}, 3);
        break;
    case param::hqMode:
        d.valueLabels = {"Off", "On"};
        d.valueTooltips = {"HQ Mode: Off", "HQ Mode: On"};
        d.valueRects = repeated({461, 382, 30, 18}, 2);
        break;
    case param::sidechainListen:
        d.valueLabels = {"Off", "On"};
        d.valueTooltips = {"Sidechain Listen: Off", "Sidechain Listen: On"};
        d.valueRects = repeated({524, 259, 34, 34}, 2);
        break;
    case param::resetMeters:
        // One tooltip only: over either value the control shows the name.
        d.valueLabels = {"Off", "On"};
        d.valueTooltips = {"Reset Meters"};
        d.valueRects = repeated({489, 382, 26, 18}, 2);
        break;
    default:
        break;
    }
    if (i == param::loFiNoiseGain)
        d.specialValueTexts = {{-96.0f, "Off"}};
    if (i == param::sidechainExternal)
        d.specialValueTexts = {{0.0f, "Off"}};
}

// Scale marks: value, from, to (listed in this order, not sorted). Each span is centred on its mark
// and holds the whole number drawn for it, with half a pixel to spare: a number at a track's end is
// moved into the track, off its mark, and its span reaches as far (a press anywhere on the number
// gives its value).
void addScaleMarks(RivetParameterDescription& d, int i)
{
    switch (i)
    {
    case param::inputGain:
    case param::outputGain:
        d.scaleMarks = {{-24, 262, 282}, {12, 44, 64}, {0, 118.66666f, 134.66667f}, {-12, 191.33333f, 207.33333f}};
        break;
    case param::compressionAmount:
    case param::wowFlutterAmount:
    case param::loFiAmount:
        d.scaleMarks = {{0, 262, 282}, {100, 44, 64}, {50, 155, 171}, {25, 209.5f, 225.5f}, {75, 100.5f, 116.5f}};
        break;
    case param::masterMix:
        d.scaleMarks = {
            {0, 71, 87}, {100, 298, 334}, {50, 189.5f, 205.5f}, {25, 130.25f, 146.25f}, {75, 248.75f, 264.75f}};
        break;
    case param::compAttack:
    case param::compRelease:
        d.scaleMarks = {{0.1f, 117, 137}, {8, 8, 28}, {1, 61.72473f, 77.72472f}};
        break;
    case param::wowFlutterMix:
    case param::loFiCrunch:
        d.scaleMarks = {{0, 117, 137}, {100, 8, 28}, {50, 64.5f, 80.5f}, {25, 91.75f, 107.75f}, {75, 37.25f, 53.25f}};
        break;
    case param::wowFlutterPhase:
        d.scaleMarks = {{0, 117, 137}, {360, 8, 28}, {180, 64.5f, 80.5f}};
        break;
    case param::loFiNoiseGain:
        d.scaleMarks = {{-96, 117, 137}, {12, 8, 28}, {0, 22.11111f, 38.11111f}};
        break;
    case param::digitalRefLevel:
        d.scaleMarks = {{-36, 10, 42}, {0, 251, 267}};
        break;
    default:
        break;
    }
}

// Relations: the master switch disables every other control and dims the sidebar's
// gain-reduction display (2) and the sidechain meter (3) while it is off; Stereo Link is
// forced off for mono to mono and on for mono to stereo (layout 0 mono, 1 stereo).
void addRelations(RivetParameterDescription& d, int i)
{
    if (i == param::masterOnOff)
    {
        std::vector<std::int32_t> everyOther;
        for (std::int32_t p = param::masterOnOff + 1; p < parameterCount; ++p)
            everyOther.push_back(p);
        d.disabledParametersByValue = {{0.0f, everyOther}};
        d.dependentParameters = {param::compAttack,
                                 param::compRelease,
                                 param::compStereoLink,
                                 param::compressionAmount,
                                 param::digitalRefLevel,
                                 param::hqMode,
                                 param::inputGain,
                                 param::loFiAmount,
                                 param::loFiCrunch,
                                 param::loFiNoiseGain,
                                 param::loFiType,
                                 param::masterMix,
                                 param::outputGain,
                                 param::postprocessOutputGain,
                                 param::preprocessInputGain,
                                 param::resetMeters,
                                 param::sidechainExternal,
                                 param::sidechainListen,
                                 param::sidechainTilt,
                                 param::wowFlutterAmount,
                                 param::wowFlutterMix,
                                 param::wowFlutterPhase,
                                 param::wowFlutterSpeed};
        d.disabledElementsByValue = {{0.0f, {2, 3}}};
        d.dependentElements = {2, 3};
    }
    if (i == param::compStereoLink)
    {
        d.layoutOverrides = {{{0, 0}, LayoutOverride{0, TNWChecked<float>(0.0f)}},
                             {{0, 1}, LayoutOverride{0, TNWChecked<float>(1.0f)}}};
    }
}

RivetParameterDescription makeDescription(int i)
{
    RivetParameterDescription d = describeFromRows(i);
    addValueLabels(d, i);
    addScaleMarks(d, i);
    addRelations(d, i);
    return d;
}

std::array<RivetParameterDescription, parameterCount> buildParameterDescriptions()
{
    std::array<RivetParameterDescription, parameterCount> records;
    for (int i = 0; i < parameterCount; ++i)
        records[static_cast<std::size_t>(i)] = makeDescription(i);
    return records;
}

// Build the table during static initialisation, so that no reader (the audio thread included)
// pays for the first build.
[[maybe_unused]] const bool builtAtLoad = (parameterDescriptions(), true);
} // namespace

const RivetParameterDescriptionTable& parameterDescriptions()
{
    // A function-local static: complete before the first reader in any translation unit sees it,
    // built once even with concurrent first calls, destroyed once at exit (record 23 first).
    static const RivetParameterDescriptionTable table{buildParameterDescriptions()};
    return table;
}

std::size_t valueLabelPosition(float v, std::size_t count) noexcept
{
    if (count == 0 || !(v > 0.0f))
        return 0; // negative, zero and NaN
    const float last = float(count - 1);
    if (v >= last)
        return count - 1;
    return static_cast<std::size_t>(v); // truncation, as for any position
}

const char* valueLabel(const RivetParameterDescription& description, float v) noexcept
{
    const auto& labels = description.valueLabels;
    if (labels.empty())
        return nullptr;
    return labels[valueLabelPosition(v, labels.size())];
}

const char* valueTooltip(const RivetParameterDescription& description, std::size_t position) noexcept
{
    if (position < description.valueTooltips.size())
        return description.valueTooltips[position];
    return description.name;
}
