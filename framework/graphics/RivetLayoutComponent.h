// The static artwork behind the controls: a pane background and the group labels, read from the
// drawing description for the current language, theme and set of hidden parameters. The editor
// owns two, the main pane (advanced off) and the advanced pane (advanced on), both covering the
// 793 by 402 canvas, so document coordinates are component coordinates.
//
// The message thread tells the component what to draw through the data mover; the painting thread
// rebuilds the two shape lists inside `paintSkia` only when what it is told differs from what it
// drew last (an empty list always counts as out of date and is read again).
//
// Threads: construction, `setHiddenParameters` and writes to `dataMover.staging` on the message
// thread; `paintSkia` on the painting thread, which alone touches `lastDrawn`, `background`,
// `labels` and the rebuild counters.
#pragma once

#include "framework/graphics/RivetSkiaJuceComponent.h"
#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"
#include "framework/graphics/TNWDataMover.h"

#include <memory>
#include <set>

namespace juce
{

class RivetLayoutComponent : public RivetTempJuceSkiaComponent
{
public:
    struct Data
    {
        int language = 0;               ///< RivetLanguage::Language index
        int theme = 0;                  ///< 1 dark, anything else light
        std::set<int> hiddenParameters; ///< parameters whose controls are hidden
    };

    /// Takes no clicks and no keyboard focus; publishes (language, theme, no hidden parameters).
    /// Nothing is read from the document before the first paint.
    RivetLayoutComponent(int language, int theme, bool advanced);
    ~RivetLayoutComponent() override;

    /// Message thread: the new hidden set into `staging`, published, and a repaint asked for.
    void setHiddenParameters(const std::set<int>& hidden);

    /// Painting thread: rebuilds what the newest Data changed, then draws the background and the labels.
    void paintSkia(SkCanvas* canvas) override;

    const bool advanced;
    TNWDataMover<Data> dataMover;
    Data lastDrawn;
    RvDrawingShapeList background;
    RvDrawingShapeList labels;
    std::shared_ptr<RvDrawingData> drawingData;

    /// How often each list was read (painting thread; tests watch what a change rebuilds).
    int labelRebuilds = 0;
    int backgroundRebuilds = 0;
};

} // namespace juce
