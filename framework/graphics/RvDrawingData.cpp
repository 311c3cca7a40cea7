/*
 * Hands out one shared handle that keeps the drawing document alive, and forwards shape reading to
 * readDrawingShapes.
 */
#include "framework/graphics/RvDrawingData.h"

#include <juce_core/juce_core.h>

namespace juce
{

std::shared_ptr<RvDrawingData> RvDrawingData::getShared()
{
    static SpinLock lock;
    static std::weak_ptr<RvDrawingData> weak;
    // Held during construction too, so two first callers cannot each make a handle. The weak
    // pointer lets it die with its last owner.
    const SpinLock::ScopedLockType hold(lock);
    std::shared_ptr<RvDrawingData> shared = weak.lock();
    if (shared == nullptr)
    {
        shared = std::make_shared<RvDrawingData>();
        weak = shared;
    }
    return shared;
}

RvDrawingData::RvDrawingData() : json(RvDrawingJSON::getShared()) {}

RvDrawingShapeList RvDrawingData::readDrawingData(const nlohmann::json& value, const std::string& styleName,
                                                  const std::set<int>& hiddenParameters)
{
    return readDrawingShapes(value, styleName, hiddenParameters);
}

} // namespace juce
