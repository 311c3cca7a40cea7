// RivetEditorActivityCounts: what the editor's timer and its render thread did, counted and nothing
// more. Tests read these to see that work ran exactly as often as it should (a record applied once,
// a background painted once).
//
// Threads: any thread; every count is atomic.
#pragma once

#include <atomic>

struct RivetEditorActivityCounts
{
    std::atomic<int> hostRecordsApplied{0};        ///< timer: host configurations applied
    std::atomic<int> snapshotsPublished{0};        ///< timer: render snapshots handed over
    std::atomic<int> valueChangesPolled{0};        ///< timer: parameter changes polled and fanned out
    std::atomic<int> renderCalls{0};               ///< render thread: frames begun
    std::atomic<int> framesDrawn{0};               ///< render thread: frames that reached the composite
    std::atomic<int> sketchFrames{0};              ///< render thread: frames that drew the sketch
    std::atomic<int> backgroundPaints{0};          ///< render thread: the cached background painted
    std::atomic<int> defaultConfigurationFrame{0}; ///< the frame that first built the sketch for 48 kHz
    std::atomic<int> framesRequested{0};           ///< timer: frames asked of the render thread
    std::atomic<int> partialFrames{0};             ///< render thread: frames that redrew only changed elements
    std::atomic<int> unchangedFrames{0};           ///< render thread: frames that found nothing to redraw
};
