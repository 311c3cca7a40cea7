// The editor window's size rules: the window is drawn in base coordinates (the product's main
// pane with the advanced pane closed, its whole canvas with it open) and scaled as one. These
// functions decide the size asked of the host for a scale and the zoom steps offered at a scale;
// the editor applies them (RivetAudioProcessorEditor::applyScale, the zoom buttons). Pure; any
// thread.
#pragma once

#include "product/data/RivetEditorLayout.h"

constexpr int editorBaseWidthClosed = mainPaneWidth;
constexpr int editorBaseWidthOpen = canvasWidth;
constexpr int editorBaseHeight = canvasHeight;

/// JUCE's wrapper type number of AAX; that wrapper narrows the widths the host accepts.
constexpr int wrapperTypeAAX = 5;

struct EditorWidthLimits
{
    int minWidth;
    int maxWidth;
};

/// 100 to 2000 pixels, or 453 to 1511 under the AAX wrapper.
EditorWidthLimits editorWidthLimits(int wrapperType) noexcept;

inline int editorBaseWidth(bool advancedPaneOpen) noexcept
{
    return advancedPaneOpen ? editorBaseWidthOpen : editorBaseWidthClosed;
}

struct EditorWindowSize
{
    int width;
    int height;
    float scale; ///< width / base width: the scale in effect after the width limits
};

/// The size for `scale` (a factor, 1 = 100 %): width = floor (max (scale, 0) x base width) within
/// the limits; the height follows the limited width. NaN counts as 0.
EditorWindowSize editorWindowSize(bool advancedPaneOpen, float scale, int wrapperType) noexcept;

/// A percentage rounded to the nearest integer, halves away from zero.
int roundPercent(float percent) noexcept;

/// The window-size steps in percent, smallest first; a stored scale is limited to their range.
inline constexpr int windowSizeStepPercents[] = {80, 100, 120, 140, 200};

/// The zoom steps around the current scale, among 80, 100, 120, 140 and 200 % whose width at
/// `baseWidth` lies within the limits.
struct WindowSizeSteps
{
    bool canGrow = false;
    bool canShrink = false;
    float smaller = 100.0f; ///< percent
    float larger = 100.0f;  ///< percent
};

WindowSizeSteps getWindowSizeSteps(int scalePercent, int minWidth, int maxWidth, int baseWidth) noexcept;
