// SkPathMeasure: the lengths of a path's contours, one contour at a time, measured on the same
// flattened polylines that the dash and discrete effects walk, so a length fits the dashes drawn on it.
#pragma once

#include "platform/skia/core/SkPath.h"

#include <vector>

class SkPathMeasure
{
public:
    SkPathMeasure() = default;
    /// Measures `path`; with `forceClosed` every contour counts its closing segment. `resScale` is
    /// accepted for the signature; the flattening tolerance is the effects' own.
    SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar resScale = 1);

    /// The length of the current contour (the first one at the start); 0 when there is none.
    SkScalar getLength() const;
    /// Moves to the next contour of non-zero length; false when there is none.
    bool nextContour();
    /// Whether the current contour is closed (or forced closed).
    bool isClosed() const;

private:
    struct Contour
    {
        SkScalar length = 0;
        bool closed = false;
    };
    std::vector<Contour> contours;
    size_t current = 0;
};
