// Widgets (in the controls' benchmark program): typing into a text editor (insertion, relayout, caret) on the message thread, and a text
// button's painter at scale 2 with a text and with the drop shadow of a HUD button.
#include "platform/skia/core/SkSurface.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/controls/RivetTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace juce;

namespace
{
/// Message thread: one typed character into a 40-character field and one Backspace, each a full
/// insertion or deletion with the paragraph laid out again and the caret published (two keys per
/// iteration; the items rate is per key).
void BM_TextEditorTypeOneCharacter(benchmark::State& state)
{
    RivetTextEditor editor;
    editor.setSize(192, 26);
    editor.setText(String::repeatedString("a", 40));
    editor.setCaretPosition(40);
    const KeyPress typed('x', ModifierKeys(), 'x');
    const KeyPress backspace(KeyPress::backspaceKey);
    for (auto _ : state)
    {
        editor.keyPressed(typed);
        editor.keyPressed(backspace);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_TextEditorTypeOneCharacter);

struct ButtonFixture
{
    RivetTextButton button{0, 2};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(160 * 48));
    sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(160, 48), pixels.data(), 160 * 4);

    explicit ButtonFixture(bool shadow)
    {
        button.setSize(80, 24);
        button.scaffold->bounds = {0, 0, 80, 24};
        {
            auto d = button.painter->data.write();
            d->style = 1;
            d->outlined = true;
            d->shadow = shadow;
        }
        button.setAllStatesData("Save", makeFont(0, 0xFFFFFFFFu, 1, 0xFF111111u, 0, 13.0f), false);
        button.animate(false);
        surface->getCanvas()->scale(2, 2);
    }
};

/// Render thread: one painted frame of a settled button with a text at scale 2.
void BM_TextButtonPaintText(benchmark::State& state)
{
    ButtonFixture f(false);
    for (auto _ : state)
        f.button.painter->paint(f.surface->getCanvas());
}
BENCHMARK(BM_TextButtonPaintText);

/// Render thread: the same with the content drawn through the drop-shadow layer.
void BM_TextButtonPaintShadow(benchmark::State& state)
{
    ButtonFixture f(true);
    for (auto _ : state)
        f.button.painter->paint(f.surface->getCanvas());
}
BENCHMARK(BM_TextButtonPaintShadow);
} // namespace
