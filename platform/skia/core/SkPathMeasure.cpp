/*
 * Measures the contours once, in the constructor, by summing the straight segments of the
 * flattened path. The other methods only read the entry at `current`, which nextContour advances.
 */
#include "platform/skia/core/SkPathMeasure.h"

#include "platform/skia/core/SkEffects.h"

#include <cmath>

SkPathMeasure::SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar)
{
    for (const auto& line : SkEffectsAccess::flatten(path))
    {
        const bool closed = line.closed || forceClosed;
        double length = 0;
        for (size_t i = 1; i < line.points.size(); ++i)
            length += std::hypot(double(line.points[i].fX - line.points[i - 1].fX),
                                 double(line.points[i].fY - line.points[i - 1].fY));
        // The closing edge is added separately: (0, 0), (3, 0), (3, 4) measures 7 open and 12
        // closed.
        if (closed && line.points.size() > 1)
            length += std::hypot(double(line.points.front().fX - line.points.back().fX),
                                 double(line.points.front().fY - line.points.back().fY));
        // Zero-length contours (a lone move) are not contours to a measure.
        if (length > 0 || !std::isfinite(length))
            contours.push_back({SkScalar(length), closed});
    }
}

SkScalar SkPathMeasure::getLength() const { return current < contours.size() ? contours[current].length : 0; }

bool SkPathMeasure::nextContour()
{
    // Stops one past the last contour, so further calls keep returning false and getLength gives
    // 0.
    if (current < contours.size())
        ++current;
    return current < contours.size();
}

bool SkPathMeasure::isClosed() const { return current < contours.size() && contours[current].closed; }
