// Two threads shaping, measuring and drawing with the same typefaces at once, as the message thread
// (controls shape their texts) and the render thread (painters shape and draw) do. Built twice: plain,
// and under ThreadSanitizer with the drawing layer compiled in.
#include "platform/skia/core/SkiaCore.h"
#include "platform/skia/text/SkFontMgr.h"
#include "platform/skia/text/SkShaper.h"
#include "platform/skia/text/SkTextBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
struct BlobHandler : SkShaper::RunHandler
{
    void beginLine() override {}
    void runInfo(const RunInfo&) override {}
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override
    {
        const auto& run = builder.allocRunPos(info.fFont, int(info.glyphCount));
        return {run.glyphs, run.points(), nullptr, nullptr, pen};
    }
    void commitRunBuffer(const RunInfo& info) override { pen.fX += info.fAdvance.fX; }
    void commitLine() override {}
    SkTextBlobBuilder builder;
    SkPoint pen{0, 0};
};

/// Shapes and draws the text `rounds` times; returns the last picture.
std::vector<uint8_t> shapeAndDraw(const std::string& text, const SkFont& font, int rounds)
{
    const int w = 240, h = 40;
    std::vector<uint8_t> pixels(size_t(w * h) * 4);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t(w) * 4);
    SkPaint paint;
    paint.setAntiAlias(true);
    for (int r = 0; r < rounds; ++r)
    {
        const size_t n = text.size();
        auto shaper = SkShaper::Make();
        auto bidi = SkShaper::MakeBiDiRunIterator(text.data(), n, 0xFE);
        auto script = SkShaper::MakeScriptRunIterator(text.data(), n, SkSetFourByteTag('Z', 'y', 'y', 'y'));
        auto lang = SkShaper::MakeStdLanguageRunIterator(text.data(), n);
        auto fonts = SkShaper::MakeFontMgrRunIterator(text.data(), n, font, SkFontMgr::RefDefault(), "Times",
                                                      SkFontStyle::Bold(), lang.get());
        BlobHandler handler;
        shaper->shape(text.data(), n, *fonts, *bidi, *script, *lang, nullptr, 0, 5000, &handler);
        SkShaper::PurgeCaches();
        sk_sp<SkTextBlob> blob = handler.builder.make();
        SkFontMetrics metrics;
        font.getMetrics(&metrics);
        surface->getCanvas()->clear(SK_ColorTRANSPARENT);
        surface->getCanvas()->drawTextBlob(blob, 4, 4 - metrics.fAscent, paint);
    }
    return pixels;
}
} // namespace

TEST(TextThreads, SharedTypefacesGiveTheSamePicturesOnTwoThreads)
{
    // A fresh typeface (its outline cache empty), shared by both threads.
    const SkFont font(SkFontMgr::RefDefault()->matchFamilyStyle("DejaVu Sans", SkFontStyle()), 18);
    ASSERT_NE(font.getTypeface(), nullptr);
    const std::string text = "Halden -12.5 dB \u2714 \u05D0\u05D1\u05D2 \u65E5";
    const std::vector<uint8_t> expected = shapeAndDraw(text, SkFont(SkTypeface::MakeDefault(), 18), 1);
    std::vector<uint8_t> a, b;
    std::thread first([&] { a = shapeAndDraw(text, font, 40); });
    std::thread second([&] { b = shapeAndDraw(text, font, 40); });
    first.join();
    second.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, expected);
}
