// The render thread reads the scroll bar's geometry record while the message thread rewrites it:
// every record read must be one that was written (its four fields from the same update).
#include "framework/editor/presets/RivetScrollGeometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ScrollGeometryRecord, PainterNeverSeesATornRecord)
{
    RivetAtomicScrollGeometry record{RivetScrollGeometry{}};
    std::atomic<bool> done{false};
    int torn = 0;
    std::thread painter([&] {
        while (!done.load())
        {
            const RivetScrollGeometry g = record.load();
            // The writer keeps start = 2 x area, size = 3 x area, minimum = area + 7.
            if (g.thumbStart != 2 * g.thumbAreaSize || g.thumbSize != 3 * g.thumbAreaSize
                || (g.thumbAreaSize != 0 && g.minimumThumbSize != g.thumbAreaSize + 7))
                ++torn;
        }
    });
    for (int32_t i = 1; i <= 200000; ++i)
        record.store(RivetScrollGeometry{i, 2 * i, 3 * i, i + 7});
    done.store(true);
    painter.join();
    EXPECT_EQ(torn, 0);
}
