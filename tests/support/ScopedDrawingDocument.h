// For the length of a test, a drawing document of the test's own in the shared RvDrawingJSON: the
// guard publishes the fixture (the same atomic store the translations merge uses) and puts the
// previous document back when it goes out of scope. It holds the shared instance meanwhile, so the
// fixture is what every reader in the process sees.
#pragma once

#include "framework/graphics/RvDrawingJSON.h"

#include <memory>
#include <string>

class ScopedDrawingDocument
{
public:
    explicit ScopedDrawingDocument(nlohmann::json fixture)
        : drawing(juce::RvDrawingJSON::getShared()),
          previous(drawing->document())
    {
        drawing->publish(std::make_shared<const nlohmann::json>(std::move(fixture)));
    }
    ~ScopedDrawingDocument() { drawing->publish(previous); }

    ScopedDrawingDocument(const ScopedDrawingDocument&) = delete;
    ScopedDrawingDocument& operator=(const ScopedDrawingDocument&) = delete;

    juce::RvDrawingJSON& shared() const { return *drawing; }

private:
    std::shared_ptr<juce::RvDrawingJSON> drawing;
    juce::RvDrawingJSON::Document previous;
};
