// RvDrawingData: the one handle through which the layout components reach the drawing description
// (RvDrawingJSON) and read its shape lists (RvDrawingShape). Every component holds the same handle,
// and the handle holds the shared document, so the document is parsed once while any component
// lives.
//
// Threads: `getShared` from any thread (a spin lock serialises it); `drawing` and
// `readDrawingData` from any thread, as the document's lookups are.
#pragma once

#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>

namespace juce
{

/// The handle through which the layout components read drawings; shared by all of them.
class RvDrawingData
{
public:
    /// The process-wide handle, made when none is alive (it takes a reference to the shared
    /// document, parsing it when none is alive).
    static std::shared_ptr<RvDrawingData> getShared();

    RvDrawingData();

    /// The shared document this handle holds.
    RvDrawingJSON& drawing() const { return *json; }

    /// Reads one shape list of a document the caller holds (see RvDrawingShape.h).
    static RvDrawingShapeList readDrawingData(const nlohmann::json& value, const std::string& styleName,
                                              const std::set<int>& hiddenParameters);

private:
    std::shared_ptr<RvDrawingJSON> json;
};

} // namespace juce
