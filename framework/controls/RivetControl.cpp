// RivetControl: binding, state and lifecycle. Keys and typed entry are in RivetControlKeys.cpp, pointer
// input in RivetControlPointer.cpp, the painter in RivetControlPainter.cpp.
#include "framework/controls/RivetControl.h"

#include "framework/graphics/language/RivetLanguage.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "product/defs/TNWParameterRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace juce
{

int stepModeForModifiers(ModifierKeys modifiers, int granularity)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    if (m == ModifierKeys::commandModifier)
        return granularityPrecision;
    // Shift takes the step size the Granularity preference (1 Coarse) does not.
    const bool coarsePreferred = granularity != 0;
    const bool shift = m == ModifierKeys::shiftModifier;
    return shift != coarsePreferred ? granularityCoarse : granularityStandard;
}

// ---- construction

std::shared_ptr<const RivetParameterDescription> RivetControl::tableRow(unsigned int index)
{
    const RivetParameterDescription& row = parameterDescriptions().at(index);
    return std::shared_ptr<const RivetParameterDescription>(std::shared_ptr<void>(), &row);
}

std::shared_ptr<const RivetParameterDescription> RivetControl::givenRow(unsigned int index,
                                                                        RivetParameterDescription record)
{
    parameterDescriptions().at(index); // a parameter index above 23 has no control
    return std::make_shared<const RivetParameterDescription>(std::move(record));
}

RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o)
    : RivetControl(p, index, o, tableRow(index), KindPainter{})
{
    finishConstruction(std::make_shared<Painter>(7, descriptionRow, displayedValue.load()));
}

RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o, RivetParameterDescription record)
    : RivetControl(p, index, o, givenRow(index, std::move(record)), KindPainter{})
{
    finishConstruction(std::make_shared<Painter>(7, descriptionRow, displayedValue.load()));
}

RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o,
                           std::shared_ptr<const RivetParameterDescription> row, KindPainter)
    : RivetFocusRing(int32_t(index)),
      parameter(p),
      parameterIndex(index),
      options(o),
      description(*row),
      descriptionRow(row)
{
    drawingDocument = RvDrawingJSON::getShared();

    twoLineText = description.controlType == RivetControlType::sketch;
    bipolar = description.stepping != 1 && description.minValue < 0.0f && description.maxValue > 0.0f;
    tempoUnits = description.valueKind == 8 || description.valueKind == 13
                 || (description.valueKind == 5 && description.displayMode != 1);
    displayedValue.store(parameter->getValue());

    if (description.dependencyMode == 1)
    {
        const auto& required = description.dependencyExclusions;
        for (int i = 0; i < parameterCount; ++i)
        {
            if (std::find(required.begin(), required.end(), i) != required.end())
                continue;
            const auto& dependants = parameterDescriptions().at(size_t(i)).dependentParameters;
            if (std::find(dependants.begin(), dependants.end(), int(parameterIndex)) != dependants.end())
                followedParameters[i].store(true);
        }
    }

    if (options.tapTempo)
    {
        tapTempo = std::make_unique<TapTempo>();
        double window = 5.0;
        const double factor = description.tapTempoScale;
        if (description.valueKind == 5 || description.valueKind == 6)
            window = factor / description.minValue;
        else if (description.valueKind == 8)
            window = description.maxValue / factor;
        tapTempo->window = std::min(window * 1.2, 5.0);
    }

    addKeyListener(this);
    ignoreKeyRepeat = options.ignoreKeyRepeat;

    setTooltipText(String::fromUTF8(description.name != nullptr ? description.name : ""));
}

void RivetControl::finishConstruction(std::shared_ptr<Painter> kindPainter)
{
    painter = std::move(kindPainter);
    setPainter(painter);
    painter->animations.at(6).setDuration(90.0f);
    for (auto& d : disabledBy)
        d.store(false);
    setWantsKeyboardFocus(true);
    painter->valueChanged.store(true);
    valueTextDirty.store(true);
}

RivetControl::~RivetControl() { removeKeyListener(this); }

RivetBlankControl::RivetBlankControl(::RivetAudioParameter* p, unsigned int index, Options o)
    : RivetControl(p, index, o)
{
}

RivetBlankControl::~RivetBlankControl() = default;

RivetControl::Options RivetBlankControl::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    o.gestureOnPress = true;
    const bool tap = d.tapTempoScale != 0.0f;
    o.ignoreKeyRepeat = o.tapTempo = o.tapOnClick = tap;
    return o;
}

// ---- state

void RivetControl::startAnimation(int slot) { painter->animations.at(size_t(slot)).start(); }

float RivetControl::defaultNormalisedValue() const
{
    return normalisedFromPlain(int(parameterIndex), description.defaultValue);
}

void RivetControl::setFocusRingColour(int theme)
{
    focusRingData->setColour(parameterColourFor(description, theme));
}

void RivetControl::refreshParameterState()
{
    const bool enabled = parameter->enabled.load();
    const bool active = enabled && parameter->active.load();
    parameterActive.store(active);
    setEnabled(active);

    const bool ownDisabled = !active;
    if (disabledBy[parameterIndex].exchange(ownDisabled) != ownDisabled)
        updateDisabledState();

    const bool lockable = parameterIndex != 0 && description.momentary != 1;
    if (painter->data.staging.lockable != lockable)
    {
        painter->data.staging.lockable = lockable;
        painter->data.publish();
        repaintRequested.store(true);
    }
}

void RivetControl::updateDisabledState()
{
    bool result = false;
    if (description.dependencyMode != 1)
    {
        for (const auto& d : disabledBy)
            result = result || d.load();
    }
    else
    {
        bool required = disabledBy[parameterIndex].load();
        for (int i : description.dependencyExclusions)
            if (i >= 0 && i < parameterCount && disabledBy[i].load())
                required = true;
        if (required)
            result = true;
        else
        {
            // Enabled only while some followed parameter is on and not itself disabled; with none to
            // follow the control stays disabled.
            bool enabledBySome = false;
            for (const auto& [i, on] : followedParameters)
                if (on.load() && !(i >= 0 && i < parameterCount && disabledBy[i].load()))
                    enabledBySome = true;
            result = !enabledBySome;
        }
    }
    if (disabled.exchange(result) != result)
        startAnimation(1);
}

bool RivetControl::setDisplayedValue(float normalised)
{
    const float before = displayedValue.load();
    if (before == normalised) // NaN never compares equal, so a NaN is always a change
        return false;
    displayedValue.store(normalised);
    painter->data.staging.displayedValue = normalised;
    painter->data.publish();
    startAnimation(0);
    valueChanged();
    painter->valueChanged.store(true);
    valueTextDirty.store(true);
    return true;
}

float RivetControl::setParameterFromPlainValue(bool markTextDirty, float plain)
{
    const int index = int(parameterIndex);
    const float snapped = snapToStepGrid(index, granularityPrecision, plain);
    const float normalised = normalisedFromPlain(index, snapped);
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(normalised);
    if (markTextDirty)
    {
        valueTextDirty.store(true);
        painter->valueChanged.store(true);
        repaintRequested.store(true);
    }
    return normalised;
}

float RivetControl::currentPlainValue() const
{
    const int index = int(parameterIndex);
    return snapToStepGrid(index, granularityPrecision, plainFromNormalised(index, displayedValue.load()));
}

void RivetControl::setLocked(bool locked)
{
    if (parameterIndex == param::masterOnOff || description.momentary == 1)
        return;
    if (painter->data.staging.locked != locked)
    {
        painter->data.staging.locked = locked;
        painter->data.publish();
        repaintRequested.store(true);
    }
}

void RivetControl::setModalDimmed(bool dimmed)
{
    if (painter->data.staging.modalDimmed != dimmed)
    {
        painter->data.staging.modalDimmed = dimmed;
        painter->data.publish();
        startAnimation(3);
    }
}

void RivetControl::setVisible(bool shouldBeVisible)
{
    visibilityRequested = shouldBeVisible;
    Component::setVisible(shouldBeVisible && !parameter->layoutUnavailable.load());
}

bool RivetControl::hitTest(int x, int y)
{
    for (const auto& hole : description.hitRects)
    {
        if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f && float(x) >= hole.getX()
            && float(x) <= hole.getRight() && float(y) >= hole.getY() && float(y) <= hole.getBottom())
            return false;
    }
    return Component::hitTest(x, y);
}

bool RivetControl::isInsideControlArea(Point<float> p)
{
    const auto& a = description.activeBounds;
    return p.x >= a.getX() && p.x < a.getRight() && p.y >= a.getY() && p.y < a.getBottom();
}

void RivetControl::applyLanguageAndTheme(LanguageAndTheme lt, bool hoverMarkersEnabled)
{
    const auto offset = description.languageOffsets.find(RivetLanguage::toLanguageTag(lt.language));
    if (offset != description.languageOffsets.end())
        setTransform(AffineTransform::translation(offset->second.x, offset->second.y));

    auto& staging = painter->data.staging;
    staging.language = lt.language;
    staging.theme = lt.theme;
    staging.hoverMarkersEnabled = hoverMarkersEnabled;
    if (!hoverMarkersEnabled)
        staging.hovered = false;
    painter->data.publish();

    painter->valueChanged.store(true);
    valueTextDirty.store(true);
    repaintRequested.store(true);
}

void RivetControl::completeAnimations()
{
    for (auto& a : painter->animations)
        a.skipToEnd.store(true);
    painter->data.publish();
    repaintRequested.store(true);
}

bool RivetControl::animate(bool force)
{
    // Without Component::isShowing: see RivetComponentRules::onVisibleWindow.
    if (!RivetComponentRules::onVisibleWindow(*this) && !force)
        return false;
    const bool changed = repaintRequested.exchange(false) || force;

    auto& disabledFade = painter->animations.at(1);
    if (changed || disabledFade.running.load())
    {
        auto& staging = painter->data.staging;
        const float target = disabled.load() ? 1.0f : 0.0f;
        float level = target;
        if (disabledFade.running.load() && disabledFade.progress.load() != 1.0f)
            level = target + disabledFade.smoothingCoefficient.load() * (staging.disabledLevel - target);
        staging.disabledLevel = level;

        setFocusRingColour(staging.theme);
        painter->data.publish();
    }

    if (painter->animations.at(3).running.load())
    {
        painter->valueChanged.store(true);
        valueTextDirty.store(true);
    }

    bool typing = false;
    if (options.entryKind == 2)
    {
        if (pendingCommit && RivetControlClock::steadyNow() - pendingSince > std::chrono::milliseconds(250))
        {
            pendingCommit = false;
            commitTypedText();
        }
    }
    else if (options.entryKind != 0)
        typing = typedText.isNotEmpty();

    bool anyRunning = false;
    for (const auto& a : painter->animations)
        anyRunning = anyRunning || a.running.load();
    if (!(anyRunning || changed || typing))
        return false;

    updateValueText();
    scaffold->dirty.store(true);
    painter->finishAnimationFrame();
    return true;
}

} // namespace juce
