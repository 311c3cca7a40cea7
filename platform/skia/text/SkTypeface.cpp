/*
 * Turns font bytes into an immutable typeface and answers glyph lookups, advances and outlines
 * from it. FreeType first checks the bytes and supplies family and style; HarfBuzz then builds a
 * face and a font over the same memory, and later lookups go to those. A clone shares the bytes
 * and the face but has its own font object with a variation position, its own id and its own
 * outline cache. Outlines are extracted on first request and published through atomic slots, so
 * the const lookups take no lock.
 */
#include "platform/skia/text/SkTypeface.h"

#include "platform/skia/text/SkFontMgr.h"

#include <ft2build.h>
#include <hb.h>

#include <hb-ot.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <mutex>

namespace
{
/// FreeType's library object is not thread-safe: every use is serialised here.
std::mutex& freeTypeMutex()
{
    static std::mutex m;
    return m;
}

FT_Library freeTypeLibrary()
{
    // Set up once, by a caller that already holds freeTypeMutex. A failed start is remembered as
    // null, and then no typeface can be made from data.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

struct FaceInfo
{
    std::string family;
    SkFontStyle style;
};

/// FreeType's verdict on the bytes: a face at `index`, with its family and style; false when not a font.
bool inspectWithFreeType(const SkData& data, int index, FaceInfo& info)
{
    const std::lock_guard<std::mutex> lock(freeTypeMutex());
    FT_Library lib = freeTypeLibrary();
    if (lib == nullptr)
        return false;
    FT_Face face = nullptr;
    // FreeType reads the caller's bytes in place without copying them, so the face has to be
    // closed before this function returns.
    if (FT_New_Memory_Face(lib, data.bytes(), FT_Long(data.size()), FT_Long(index), &face) != 0)
        return false;
    if (face->family_name != nullptr)
        info.family = face->family_name;
    const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Only the two style flags are consulted: a face not flagged bold gets normal weight, and the
    // width is set to normal regardless.
    info.style = SkFontStyle(bold ? SkFontStyle::kBold_Weight : SkFontStyle::kNormal_Weight, SkFontStyle::kNormal_Width,
                             italic ? SkFontStyle::kItalic_Slant : SkFontStyle::kUpright_Slant);
    FT_Done_Face(face);
    return true;
}

std::atomic<uint32_t> nextTypefaceId{1};

// ---- outlines through HarfBuzz's drawing callbacks, y flipped to point down

void moveTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
    // The void pointer is the SkPath that glyphPath passes as draw data. Fonts have y pointing up,
    // so a point at (100, 700) becomes (100, -700), above the baseline.
    static_cast<SkPath*>(path)->moveTo(x, -y);
}
void lineTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
    static_cast<SkPath*>(path)->lineTo(x, -y);
}
void quadTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    static_cast<SkPath*>(path)->quadTo(cx, -cy, x, -y);
}
void cubicTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*)
{
    static_cast<SkPath*>(path)->cubicTo(c1x, -c1y, c2x, -c2y, x, -y);
}
void closePath(hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*) { static_cast<SkPath*>(path)->close(); }

hb_draw_funcs_t* drawFuncs()
{
    // Built once and made immutable, so threads extracting outlines at the same time can share it.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

hb_font_t* makeFont(hb_face_t* face, const std::vector<std::pair<uint32_t, float>>& variations)
{
    // The font takes its own reference to the face, so the caller's stays the caller's. Its scale
    // starts at units per em, which is why advances and outlines come out in font units.
    hb_font_t* font = hb_font_create(face);
    if (!variations.empty())
    {
        std::vector<hb_variation_t> v;
        for (const auto& [tag, value] : variations)
            v.push_back({tag, value});
        // Axes missing from the list go to their defaults, so a caller has to pass the whole
        // position and not just the changes.
        hb_font_set_variations(font, v.data(), unsigned(v.size()));
    }
    // HarfBuzz ignores setters on an immutable font, so this has to follow the variations.
    hb_font_make_immutable(font);
    return font;
}
} // namespace

// Takes over one reference to the face and one to the font, which the destructor gives back.
SkTypeface::SkTypeface(sk_sp<SkData> data, hb_face_t* f, hb_font_t* hf, std::string familyName, SkFontStyle s)
    : bytes(std::move(data)),
      face(f),
      font(hf),
      family(std::move(familyName)),
      style(s)
{
    glyphCount = int(hb_face_get_glyph_count(face));
    unitsPerEm = int(hb_face_get_upem(face));
    // Callers divide by this value, so it must not be zero.
    if (unitsPerEm <= 0)
        unitsPerEm = 1000;
    id = nextTypefaceId.fetch_add(1, std::memory_order_relaxed);
    // No other thread can see the object yet, so the relaxed stores are enough.
    outlines = std::make_unique<std::atomic<const SkPath*>[]>(size_t(glyphCount));
    for (int g = 0; g < glyphCount; ++g)
        outlines[size_t(g)].store(nullptr, std::memory_order_relaxed);
}

SkTypeface::~SkTypeface()
{
    // The slots own their paths, so a reference obtained from glyphPath lasts only as long as the
    // typeface.
    for (int g = 0; g < glyphCount; ++g)
        delete outlines[size_t(g)].load(std::memory_order_acquire);
    hb_font_destroy(font);
    hb_face_destroy(face);
}

sk_sp<SkTypeface> SkTypeface::MakeFromData(sk_sp<SkData> data, int index)
{
    if (data == nullptr || data->isEmpty() || index < 0)
        return nullptr;
    FaceInfo info;
    if (!inspectWithFreeType(*data, index, info))
        return nullptr;
    // The HarfBuzz blob keeps its own reference to the bytes.
    data->ref();
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(data->bytes()), unsigned(data->size()), HB_MEMORY_MODE_READONLY,
                       data.get(), [](void* p) { static_cast<SkData*>(p)->unref(); });
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    // The face holds its own reference to the blob; the bytes are released through the callback
    // once the last one goes.
    hb_blob_destroy(blob);
    // hb_face_create does not return null for data it cannot use but gives a face without glyphs,
    // so the count is the test.
    if (hb_face_get_glyph_count(face) == 0)
    {
        hb_face_destroy(face);
        return nullptr;
    }
    hb_face_make_immutable(face);
    hb_font_t* font = makeFont(face, {});
    return sk_sp<SkTypeface>(new SkTypeface(std::move(data), face, font, std::move(info.family), info.style));
}

sk_sp<SkTypeface> SkTypeface::MakeFromFile(const char path[], int index)
{
    if (path == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    std::vector<char> content;
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        content.insert(content.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // file from a partly read one.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return nullptr;
    return MakeFromData(SkData::MakeWithCopy(content.data(), content.size()), index);
}

sk_sp<SkTypeface> SkTypeface::MakeEmpty()
{
    // HarfBuzz's empty objects are inert singletons, so the destructor may destroy them like any
    // others. With no glyphs, glyphPath answers with its empty path.
    return sk_sp<SkTypeface>(new SkTypeface(SkData::MakeEmpty(), hb_face_get_empty(), hb_font_get_empty(), {}, {}));
}

sk_sp<SkTypeface> SkTypeface::MakeDefault()
{
    static const sk_sp<SkTypeface> defaultTypeface = [] {
        sk_sp<SkTypeface> tf = SkFontMgr::RefDefault()->matchFamilyStyle("sans-serif", SkFontStyle());
        return tf != nullptr ? tf : MakeEmpty();
    }();
    return defaultTypeface;
}

sk_sp<SkTypeface> SkTypeface::makeClone(const SkFontArguments& args) const
{
    // Starts from this typeface's own position, so a clone of a clone keeps the axes that the new
    // arguments leave out.
    std::vector<std::pair<uint32_t, float>> position = variations;
    const auto design = args.getVariationDesignPosition();
    for (int k = 0; design.coordinates != nullptr && k < design.coordinateCount; ++k)
    {
        const auto& c = design.coordinates[k];
        if (!std::isfinite(c.value))
            continue; // not a position on any axis
        bool replaced = false;
        // A tag is kept once and the last value wins: 700 followed by 500 for the same axis leaves
        // 500.
        for (auto& [tag, value] : position)
            if (tag == c.axis)
                value = c.value, replaced = true;
        if (!replaced)
            position.emplace_back(c.axis, c.value);
    }
    // The clone's destructor will drop a face reference, so it needs one of its own.
    hb_face_reference(face);
    hb_font_t* clone = makeFont(face, position);
    sk_sp<SkTypeface> tf(new SkTypeface(bytes, face, clone, family, style));
    tf->variations = std::move(position);
    return tf;
}

SkGlyphID SkTypeface::unicharToGlyph(SkUnichar c) const
{
    hb_codepoint_t g = 0;
    // The sign is checked before the cast, which would turn -1 into a huge code point. Glyph ids
    // have 16 bits, so 0x10001 would otherwise be cut to glyph 1.
    if (c < 0 || !hb_font_get_nominal_glyph(font, hb_codepoint_t(c), &g) || g > 0xFFFF)
        return 0;
    return SkGlyphID(g);
}

int SkTypeface::variationAxisCount() const { return int(hb_ot_var_get_axis_count(face)); }

const SkPath& SkTypeface::glyphPath(SkGlyphID glyph) const
{
    static const SkPath empty;
    if (int(glyph) >= glyphCount)
        return empty;
    std::atomic<const SkPath*>& slot = outlines[glyph];
    const SkPath* path = slot.load(std::memory_order_acquire);
    if (path != nullptr)
        return *path;
    auto* made = new SkPath();
    // Several threads may extract the same glyph at once, each into its own path. A glyph without
    // an outline is stored as an empty path, so it is not extracted again.
    hb_font_get_glyph_shape(font, glyph, drawFuncs(), made);
    const SkPath* expected = nullptr;
    // The exchange publishes the finished path to the acquire load above. If it fails, `expected`
    // receives the path already in the slot.
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread filled the slot first
    return *expected;
}

// Follows the variation position set on the font, so a clone can give a different advance.
float SkTypeface::glyphAdvance(SkGlyphID glyph) const { return float(hb_font_get_glyph_h_advance(font, glyph)); }
