// Internal to platform/qt: realised fonts with their per-character advance tables.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRawFont>
#include <array>
#include <memory>
#include <unordered_map>

#include "platform/graphics/Canvas.h"

namespace kesto::qt {

// One realised font. Advances are whole pixels per UTF-16 code unit (per code point for
// surrogate pairs), taken without kerning or shaping, so that widths add up piece by
// piece and drawing places each glyph at the summed advances.
class TFontEntry {
public:
    TFontEntry(const QFont& Font, int32_t Em);

    const QFont& Font() const { return fFont; }
    const QRawFont& Raw() const { return fRaw; }
    const TTextMetric& Metric() const { return fMetric; }
    int32_t Em() const { return fEm; }
    int32_t UnderlinePos() const { return fUnderlinePos; }    // below the base line
    int32_t StrikeOutPos() const { return fStrikeOutPos; }    // above the base line
    int32_t LineWidth() const { return fLineWidth; }

    // Glyph of a BMP code unit in the raw font; 0 when the raw font lacks it and the
    // character is drawn through Qt's font fallback instead.
    struct Page {
        std::array<int32_t, 256> Advance;
        std::array<uint32_t, 256> Glyph;
        std::array<uint8_t, 256> Fallback;  // 1: draw with the QFont (another face supplies it)
    };
    const Page& PageOf(Char C) {
        Page* p = fPages[C >> 8].get();
        return p ? *p : FillPage(C >> 8);
    }
    int32_t Advance(Char C) { return PageOf(C).Advance[C & 0xFF]; }
    int32_t AstralAdvance(char32_t CodePoint);

    // Width of Count code units, additive per piece (see above).
    int32_t Width(const Char* Text, int32_t Count) {
        int32_t w = 0;
        for (int32_t i = 0; i < Count; ++i) {
            const Char c = Text[i];
            if ((c & 0xFC00) == 0xD800 && i + 1 < Count && (Text[i + 1] & 0xFC00) == 0xDC00) {
                w += AstralAdvance(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (Text[i + 1] - 0xDC00));
                ++i;
            } else {
                w += Advance(c);
            }
        }
        return w;
    }

private:
    Page& FillPage(unsigned Index);

    QFont fFont;
    QRawFont fRaw;
    QFontMetrics fMetrics;
    TTextMetric fMetric;
    int32_t fEm;
    int32_t fUnderlinePos = 1;
    int32_t fStrikeOutPos = 1;
    int32_t fLineWidth = 1;
    int32_t fNotDefAdvance = 0;
    std::array<std::unique_ptr<Page>, 256> fPages;
    std::unordered_map<char32_t, int32_t> fAstral;
};

// The shared entry for a font's current attributes (pixel heights as given, at the
// font's PixelsPerInch for point conversions). Entries live for the process.
TFontEntry* FindFontEntry(const TFont* Font);

}  // namespace kesto::qt
