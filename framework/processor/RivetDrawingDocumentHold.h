// The processor's hold on the process-wide drawing document: a once-flag and the holder that the
// editor's constructor fills through `preloadDrawingJSON` (framework/graphics), so the document is
// parsed once per process and kept from the processor's first editor until the processor goes.
// Only a declaration of the document type is needed here: the processor does not link the drawing
// layer.
//
// Threads: message thread (the editor's constructor).
#pragma once

#include <memory>
#include <mutex>

namespace juce
{
class RvDrawingJSON;
}

struct RivetDrawingDocumentHold
{
    /// Set by the first editor's preload.
    std::once_flag drawingDocumentOnce;
    /// Empty until the first editor is built; released with the processor.
    std::unique_ptr<std::shared_ptr<juce::RvDrawingJSON>> drawingDocument;
};
