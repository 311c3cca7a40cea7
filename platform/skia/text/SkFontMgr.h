// SkFontMgr: finds typefaces by family, style and character. RefDefault is the system's manager on
// fontconfig; TypefaceFontProvider (paragraph module) is a manager of registered typefaces.
//
// The fontconfig manager keeps what it found: a family and style is matched once, and each request's
// fallback order is sorted once, with the face found for each character asked (a bounded number per
// request). Its configuration is read once, so kept answers never go stale.
//
// Threads: any thread that draws or lays out text (message and render threads; never the audio
// thread): the fontconfig manager serialises its own lookups under one lock.
#pragma once

#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/text/SkFontTypes.h"
#include "platform/skia/text/SkTypeface.h"

class SkFontMgr : public SkRefCnt
{
public:
    /// The process's fontconfig manager (the configuration fontconfig reads at first use, e.g. the
    /// file named by FONTCONFIG_FILE). Made once.
    static sk_sp<SkFontMgr> RefDefault();

    /// The best typeface for the family (null for the default family) and style, or null when the
    /// manager has none.
    virtual sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const = 0;
    /// The first typeface, in the order of preference for the family and style, that has a glyph for
    /// the character; null when none has.
    virtual sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style,
                                                        const char* bcp47[], int bcp47Count,
                                                        SkUnichar character) const = 0;
    /// matchFamilyStyle, falling back to the default typeface; never null.
    sk_sp<SkTypeface> legacyMakeTypeface(const char familyName[], SkFontStyle style) const;
    sk_sp<SkTypeface> makeFromData(sk_sp<SkData> data, int index = 0) const
    {
        return SkTypeface::MakeFromData(std::move(data), index);
    }
    sk_sp<SkTypeface> makeFromFile(const char path[], int index = 0) const
    {
        return SkTypeface::MakeFromFile(path, index);
    }
};
