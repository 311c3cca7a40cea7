// The framework-side description of each of the 24 parameters: names and value texts, value
// entry, the control that shows it, where that control sits on the 793 by 402 editor canvas and
// how it is drawn, and the relations by which it acts on other parameters. One record per
// parameter, in `parameterDescriptions()`, joined to `parameterSpecs` by the parameter index.
//
// Conventions: texts are pointers to constant UTF-8 strings with static storage that a record never
// owns (copies share them; null means no text); containers own their contents and an empty one
// means the feature is not used; rectangles are (x, y, width, height) in logical pixels; colours
// are red, green, blue, each an integer 0 to 255 divided by 255; plain values are in the
// parameter's own unit.
//
// Threads: the table is immutable once built and is built before any reader can run; any thread
// reads it without a lock. A copy of a record belongs to its holder.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "product/data/RivetCheckedTables.h"
#include "product/defs/TNWParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

/// Font of a value text.
struct ParameterTextFont
{
    std::int32_t fontId = 0; ///< a RivetFontId
    float size = 0.0f;       ///< pixels
    /// Font variation values by axis tag (the key's first four characters, packed big-endian);
    /// the text layer clones the typeface with these values.
    std::map<std::string, float> variationAxes;
};

/// A text shown instead of the number, without unit, at a particular plain value.
struct ParameterValueText
{
    float value = 0.0f; ///< plain
    const char* text = nullptr;
};

/// A clickable scale legend of a slider.
struct ScaleMark
{
    float value = 0.0f; ///< plain
    float from = 0.0f;  ///< extent along the control's axis, pixels from the top or left of `bounds`
    float to = 0.0f;
};

/// A value forced on a parameter in one channel configuration, and the state of its control.
struct LayoutOverride
{
    std::int32_t mode = 0;   ///< 0: forced, disabled; 2: forced, disabled and hidden; other: released
    TNWChecked<float> value; ///< the forced plain value
};

/// Element of `extraRecords`: no row fills it and nothing reads it.
struct ParameterExtraRecord
{
    std::int32_t key = 0;
    float value = 0.0f;
};

/// `controlType` codes: the control class the editor's factory makes for a parameter. 4, 5, 9, 10
/// and above 13 make no control.
namespace RivetControlType
{
enum Code : std::int32_t
{
    slider = 0,            ///< a slider, or a range control over this parameter and the next
    button = 1,            ///< an indexed control drawn as a button
    pressStepper = 2,      ///< an indexed control that steps to its next value on a press
    arrowStepper = 3,      ///< an indexed control with step arrows at its sides and a popup menu
    number = 6,            ///< a number control
    toggle = 7,            ///< a toggle over `valueRects`
    toggleVariant = 8,     ///< a toggle with its own key and value-text handling
    blank = 11,            ///< a blank control
    sketch = 12,           ///< a sketch control bound to `meterElementId`
    slowArrowStepper = 13, ///< an arrow stepper that steps at most once per 150 ms on the wheel
};

/// Whether the control class has step arrows at its sides (the two arrow steppers).
constexpr bool hasStepArrows(std::int32_t code) noexcept { return code == arrowStepper || code == slowArrowStepper; }

/// Whether the control class takes the scroll wheel when scrolling is on.
constexpr bool takesScrollWheel(std::int32_t code) noexcept
{
    return code == slider || code == number || code == slowArrowStepper;
}
} // namespace RivetControlType

/// `panel` codes: the editor panel that holds the control; any other value leaves it unattached.
namespace RivetPanel
{
enum Code : std::int32_t
{
    mainPanel = 0,       ///< the main panel
    sidebar = 1,         ///< the right-hand column
    advancedPane = 2,    ///< the advanced pane
    advancedPaneAlt = 3, ///< the advanced pane too (a second code for it)
    extraPanel = 4,      ///< the extra panel numbered `panelNumber`
    footer = 5,          ///< the bottom strip
};

/// Whether `panel` is one of the advanced pane's two codes.
constexpr bool isAdvancedPane(std::int32_t panel) noexcept { return panel == advancedPane || panel == advancedPaneAlt; }
} // namespace RivetPanel

/// `lookVariant` codes: the look within a control class, so one code means something different in
/// each class; the names say which class reads them. 0 is every class's standard look.
namespace RivetLook
{
enum Code : std::int32_t
{
    standard = 0,
    sliderOutlined = 1,        ///< slider: an outlined body over the panel colour
    buttonOutlined = 1,        ///< indexed control: an outlined body, filled by the value on a button
    toggleByPressedRect = 1,   ///< toggle: chooses the value whose rectangle is pressed
    numberAccentText = 1,      ///< number control: the value text in the accent colour
    buttonFilled = 2,          ///< indexed control: a body filled by the value
    buttonSolidEdged = 3,      ///< indexed control: a solid body with a soft edge, never faded
    buttonFilledWhileOn = 4,   ///< button: a body filled only while on
    powerButton = 5,           ///< button: the power button, no value text
    toggleSwatch = 7,          ///< toggle: a colour swatch that advances on a press, no choice labels
    buttonDarkenedWhileOn = 8, ///< button: the body colour darkened while on
    numberLargeText = 9,       ///< number control: the value text drawn at text scale 2
    sliderNamedBox = 10,       ///< slider: a square box with the name, its value shown on demand
    sliderTextBeside = 11,     ///< slider: no body, the value text beside the box, underlined
    numberBarBelow = 11,       ///< number control: a value bar under the text instead of a box
    buttonMomentaryFaint = 11, ///< indexed control: drawn only when momentary, faintly outlined
};
} // namespace RivetLook

/// `valueKind` codes: the unit a parameter's value is shown and typed in.
namespace RivetValueKind
{
enum Code : std::int32_t
{
    none = 0, ///< a choice without a unit
    percent = 1,
    switchPosition = 2,
    degrees = 3,
    decibels = 4,
    hertz = 5, ///< a frequency; kilohertz from 1000 Hz in the kilo display
    rate = 6,
    milliseconds = 8, ///< a time; seconds from 1000 ms
    multiplier = 9,
    ratio = 10,
    groupedWithMilliseconds = 13, ///< typed as milliseconds are (tempo units)
};
} // namespace RivetValueKind

/// `displayMode` codes: how the number of a value is written beyond its format.
namespace RivetDisplayMode
{
enum Code : std::int32_t
{
    standard = 0,          ///< the description's format
    kilo = 1,              ///< kilohertz display and note entry of frequencies
    precisionDecimals = 7, ///< as many decimals as the precision step at the lowest value has
};
} // namespace RivetDisplayMode

struct RivetParameterDescription
{
    std::int32_t index = 0;                    ///< parameter index, equal to the record's position
    std::int32_t focusOrder = 0;               ///< position 0 to 23 in the keyboard focus order
    float defaultValue = 0.0f;                 ///< plain factory default
    float minValue = 0.0f;                     ///< plain minimum
    float maxValue = 0.0f;                     ///< plain maximum
    bool isHorizontal = false;                 ///< the control's axis runs along x
    TNWStepRatio standardStep;                 ///< granularity 1
    TNWStepRatio precisionStep;                ///< granularity 0
    TNWStepRatio coarseStep;                   ///< granularity 2
    const char* name = nullptr;                ///< display name: host name, tooltip, context-menu title
    const char* compactName = nullptr;         ///< name without blanks and punctuation; manual anchor
    std::vector<std::int32_t> exclusiveGroup;  ///< switched to 0 when a gesture switches this one to 1
    std::vector<std::int32_t> customLinks;     ///< linked through a custom link handler
    float lightColour[3] = {0.0f, 0.0f, 0.0f}; ///< accent colour, light theme
    float darkColour[3] = {0.0f, 0.0f, 0.0f};  ///< accent colour, dark theme
    juce::Rectangle<float> bounds;             ///< the control's rectangle on the canvas
    juce::Rectangle<float> activeBounds;       ///< track, text box or press area, relative to `bounds`
    float focusFrameOrigin[2] = {0.0f, 0.0f};  ///< keyboard focus frame x, y relative to `bounds`
    float focusFrameSize[2] = {0.0f, 0.0f};    ///< keyboard focus frame width, height
    juce::Rectangle<float> hatchBounds;        ///< hatch area when `useHatchBounds` (width and height used)
    bool useHatchBounds = false;
    std::vector<juce::Rectangle<float>> hitRects;   ///< extra hit rectangles of a slider
    float cornerRadius = 0.0f;                      ///< pixels
    std::vector<const char*> identifiers;           ///< short identifiers; the first keys preset URLs
    std::int32_t rangeUpperPartner = -1;            ///< upper end of a range whose lower end is this, or -1
    std::int32_t rangeLowerPartner = -1;            ///< lower end of a range whose upper end is this, or -1
    float rangeFactor = -1.0f;                      ///< factor of the range constraint
    std::int32_t valueKind = 0;                     ///< unit-specific display and entry (RivetValueKind)
    std::int32_t controlType = 0;                   ///< the control class the editor makes (RivetControlType)
    std::int32_t lookVariant = 0;                   ///< the look within the control class (RivetLook)
    std::int32_t valueTextAlignment = 0;            ///< 0 centred, 1 left, 2 right
    std::vector<ParameterTextFont> valueFonts;      ///< value text font; a second one for special texts
    std::int32_t momentary = 0;                     ///< 1: returns to `defaultValue` on release
    std::int32_t stepping = 0;                      ///< 0 continuous, 1 discrete, 2 continuous not automatable
    std::int32_t displayMode = 0;                   ///< how the number is written (RivetDisplayMode)
    std::int32_t panel = 0;                         ///< the panel that holds the control (RivetPanel)
    std::int32_t meterElementId = -1;               ///< meter element of a sketch control, or -1
    float tapTempoScale = 0.0f;                     ///< 0: no tap tempo
    bool adaptiveDecimals = false;                  ///< below |v| = 10 the text shows the finer grid's decimals
    std::int32_t handleSize = 0;                    ///< slider handle size across the track, pixels
    std::vector<juce::Rectangle<float>> valueRects; ///< one clickable rectangle per toggle value, canvas
    std::vector<const char*> valueLabels;           ///< text of each switch or choice position
    std::map<std::string, std::vector<std::string>> translatedValueLabels; ///< labels by language tag
    std::vector<const char*> valueTooltips;                                ///< tooltip of each value position
    const char* unit = nullptr;                                            ///< unit text after the number, or null
    const char* format = nullptr;                                          ///< printf-style format of the number
    std::vector<ParameterValueText> specialValueTexts;
    std::vector<std::vector<std::int32_t>> visibleParametersByValue;      ///< by value position: shown
    std::vector<std::vector<std::int32_t>> hiddenParametersByValue;       ///< by value position: hidden
    std::map<float, std::vector<std::int32_t>> disabledParametersByValue; ///< by plain value: disabled
    std::vector<std::int32_t> dependentParameters;                        ///< every parameter the map above can name
    std::int32_t dependencyMode = 0; ///< how the disabled flags on this control combine
    std::vector<std::int32_t> dependencyExclusions;
    std::map<float, std::vector<std::int32_t>> disabledElementsByValue; ///< by plain value: dimmed elements
    std::vector<std::int32_t> dependentElements;                        ///< every element the map above can name
    std::map<std::int32_t, std::vector<std::int32_t>> linkTargets;      ///< non-empty: a link switch
    std::int32_t linkLeader = 0;
    bool isLinkGroup = false;
    std::vector<std::int32_t> linkGroup;
    std::int32_t sourceParameter = 0; ///< preset rule: the parameter whose preset value this takes
    bool followsSource = false;
    std::int32_t conditionParameter = 0; ///< preset rule: its preset value 1 enables the rule
    std::int32_t invertSource = 0;       ///< 1: values taken or copied along a link are inverted
    /// Per (input layout index, output layout index), -1 = any: a forced value and control state.
    std::map<std::pair<std::int32_t, std::int32_t>, LayoutOverride> layoutOverrides;
    /// By plain value: the (input channels, output channels) configurations that allow it.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> valueAvailability;
    std::vector<float> snapValues; ///< sorted plain values for the coarse granularity
    std::vector<ScaleMark> scaleMarks;
    float valueCount = 0.0f; ///< distinct values on the precision grid; the host's step count
    std::vector<float> typedValues;
    std::vector<std::regex> typedPatterns;
    bool isReversed = false;
    std::vector<ParameterExtraRecord> extraRecords;
    std::vector<bool> disabledChoices; ///< by choice position: cannot be chosen
    std::int32_t panelNumber = 0;      ///< the extra panel's number when `panel` is 4
    std::int32_t versionHint = 0;      ///< major * 65536 + minor * 256 + patch
    bool popupShowsLabelShapes = false;
    std::int32_t clickLinkGroup = 0;
    std::int32_t clickLinkShiftGroup = 0;
    std::int32_t clickLinkCommandGroup = 0;
    bool suppressInitialFade = false;
    std::map<std::string, juce::Point<float>> languageOffsets; ///< by language tag: control offset
};

using RivetParameterDescriptionTable = RivetCheckedArray<RivetParameterDescription, parameterCount>;

/// The 24 descriptions by parameter index; `at(i)` throws std::out_of_range "array::at" for an
/// index outside 0 to 23. Built once, before first use, and destroyed at exit (record 23 first).
const RivetParameterDescriptionTable& parameterDescriptions();

/// Position of the value label for plain value `v` in a list of `count` labels: v truncated to an
/// integer and clamped into the list (NaN gives 0). `count` must be at least 1.
std::size_t valueLabelPosition(float v, std::size_t count) noexcept;

/// The value label of `description` at plain value `v` (position clamped into the list), or null
/// when the record has no labels.
const char* valueLabel(const RivetParameterDescription& description, float v) noexcept;

/// The tooltip over value position `position`: its entry in `valueTooltips` when the list has one,
/// otherwise the parameter's name.
const char* valueTooltip(const RivetParameterDescription& description, std::size_t position) noexcept;
