// Picture tests: compare a rendered image with a reference PNG kept under tests/reference/<area>/.
//
// A pixel passes when every channel (premultiplied A, R, G, B) is within 3 of the reference; at most
// 0.5 % of the pixels may be off by more, and none by more than 48. On a mismatch the actual image and
// a difference image are written to the build's test-output/<area>/ folder and named in the message.
// A missing reference fails with a message. With HALDEN_UPDATE_REFERENCES=1 the actual image is
// written as the new reference (look at it against the scene's description before committing it).
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PictureCompare
{

/// Compares `actual` with tests/reference/<area>/<name>.png. Pixels inside `ignored` (image
/// coordinates) are left out of the comparison: areas that follow the wall clock rather than the
/// scene, whose drawing other tests check.
::testing::AssertionResult matchesReference(const juce::Image& actual, const std::string& area, const std::string& name,
                                            const std::vector<juce::Rectangle<int>>& ignored = {});

/// An ARGB image holding a copy of premultiplied B, G, R, A rows (the drawing layer's raster format).
juce::Image imageFromBGRA(const void* pixels, int width, int height, size_t rowBytes);

/// The same for rows as glReadPixels gives them (GL_BGRA, bottom row first, no padding).
juce::Image imageFromBottomUpBGRA(const void* pixels, int width, int height);

/// The premultiplied pixel at (x, y) as 0xAARRGGBB.
uint32_t premultipliedAt(const juce::Image& image, int x, int y);

/// Writes the image as PNG into the build's test-output/<area>/ folder; returns the path.
std::string writeOutput(const juce::Image& image, const std::string& area, const std::string& fileName);

} // namespace PictureCompare
