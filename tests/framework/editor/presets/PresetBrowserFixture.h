// The preset browser tests' fixture: HOME in a scratch folder, a controller on two files of our own
// (a factory file with "Clean" (three presets, the second its favourite) and "Colour" (two), a user
// file "User" with a plain preset, one whose name and note wrap, and another plain one), and the
// test editor window whose peer delivers mouse and key events as the platform would.
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkSurface.h"

#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/processor/RivetPresetController.h"

#include "tests/framework/processor/PresetTestProcessor.h"
#include "tests/framework/processor/PresetTestSupport.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace PresetBrowserFixture
{
/// Runs the message loop for `ms` milliseconds.
inline void pump(int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(2);
    } while (juce::Time::getMillisecondCounter() < until);
}

inline const char* longName = "A rather long preset name for the wide mix bus";
inline const char* longNote = "with a note that goes on and on about attack, release and the tone of the low end";

inline std::string factoryJson()
{
    return R"({"KT3X": {"favorite": "c2", "sections": [
        {"section": "Clean", "presets": [
            {"name": "Clean One", "note": "gentle", "uuid": "c1", "values": {"2": 30}},
            {"name": "Clean Two", "uuid": "c2", "values": {"2": 40}},
            {"name": "Clean Three", "uuid": "c3", "values": {"2": 50}}]},
        {"section": "Colour", "presets": [
            {"name": "Colour One", "uuid": "k1", "values": {"2": 60}},
            {"name": "Colour Two", "note": "warm", "uuid": "k2", "values": {"2": 70}}]}]}})";
}

inline std::string userJson()
{
    return std::string(R"({"KT3X": {"sections": [
        {"section": "User", "presets": [
            {"name": "Mine", "uuid": "u1", "values": {"2": 20}},
            {"name": ")")
           + longName + R"(", "note": ")" + longNote + R"(", "uuid": "u2", "values": {"2": 25}},
            {"name": "Plain", "uuid": "u3", "values": {"2": 35}}]}]}})";
}

class Fixture : public ::testing::Test
{
public:
    PresetTestSupport::ScratchHome home;
    juce::File factory = home.folder.getChildFile("Bundle/Contents/Resources/RvPresets.json");
    juce::File user = home.userFile();
    std::unique_ptr<PresetTestProcessor> processor = std::make_unique<PresetTestProcessor>(2, 2);
    std::shared_ptr<RivetPresetController> controller;

    void SetUp() override
    {
        PresetTestSupport::writeBytes(user, userJson());
        PresetTestSupport::writeBytes(factory, factoryJson());
        controller = std::make_shared<RivetPresetController>(*processor, processor->pluginState);
        controller->presetUuidChanged.connect(&RivetPluginState::setLastPresetRecorded, &processor->pluginState);
        controller->sources = {{presetSourceUser, RivetPresetFiles::userFilePath},
                               {presetSourceFactory, factory.getFullPathName()}};
        controller->load();
    }

    unsigned indexOf(const char* uuid) const { return controller->findPresetByKey(uuid).get(); }
    juce::String currentUuid() const { return controller->presets[controller->currentPresetIndex].uuid; }

    /// The names of the user file's first section, read back from disk.
    std::vector<std::string> userOrder() const
    {
        std::vector<std::string> names;
        const auto j = nlohmann::json::parse(PresetTestSupport::readBytes(user));
        for (const auto& p : j["KT3X"]["sections"][0]["presets"])
            names.push_back(p["name"].get<std::string>());
        return names;
    }
};

/// A window for tests that drive the components through the peer; skips without a display.
class WindowFixture : public Fixture
{
protected:
    void SetUp() override
    {
        if (!ControlHarness::TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        Fixture::SetUp();
        window = std::make_unique<ControlHarness::TestEditorWindow>(fixtureProcessor);
    }

    void TearDown() override { window.reset(); }

    ControlHarness::FixtureProcessor fixtureProcessor;
    std::unique_ptr<ControlHarness::TestEditorWindow> window;
};
} // namespace PresetBrowserFixture

namespace PresetBrowserFixture
{
/// Paints a component tree of framework views as the render thread would: each view's painter in
/// its own coordinates, clipped to its bounds, children over parents. Plain JUCE components only
/// pass their position and clip on.
inline void paintTree(juce::Component& c, SkCanvas* canvas)
{
    if (!c.isVisible())
        return;
    canvas->save();
    // Forms place their elements by translations.
    const juce::AffineTransform t = c.getTransform();
    canvas->translate(t.getTranslationX(), t.getTranslationY());
    canvas->translate(float(c.getX()), float(c.getY()));
    canvas->clipRect(SkRect::MakeWH(float(c.getWidth()), float(c.getHeight())));
    if (auto* view = dynamic_cast<juce::RivetSkiaComponent*>(&c))
    {
        view->scaffold->bounds = c.getBounds();
        if (const auto painter = std::atomic_load(&view->scaffold->painter))
            painter->paint(canvas);
    }
    for (int i = 0; i < c.getNumChildComponents(); ++i)
        paintTree(*c.getChildComponent(i), canvas);
    canvas->restore();
}

/// The tree under `root` (at the origin) at `scale` over `background`.
inline juce::Image renderTree(juce::Component& root, float scale, uint32_t background)
{
    const int w = int(std::ceil(float(root.getWidth()) * scale)), h = int(std::ceil(float(root.getHeight()) * scale));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    canvas->clear(background);
    canvas->scale(scale, scale);
    canvas->translate(float(-root.getX()), float(-root.getY()));
    paintTree(root, canvas);
    canvas->flush();
    return PictureCompare::imageFromBGRA(pixels.data(), w, h, size_t(w) * 4);
}
} // namespace PresetBrowserFixture
