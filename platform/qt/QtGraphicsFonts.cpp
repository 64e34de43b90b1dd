/*
 * Turns the attributes of a TFont into a shared TFontEntry that measures text in whole pixels.
 * FindFontEntry looks the attributes up in a cache under a lock. On a miss BaseFont sets the Qt
 * attributes, EmPixels settles the size and the TFontEntry constructor takes the metrics of the
 * resulting face. Advances come later and on demand: FillPage measures 256 code units when one of
 * them is first asked for, and AstralAdvance remembers code points outside the BMP one by one.
 * ToQFont and TFont::ResolvedName go through the same cache, so they report the font that the
 * widths were measured with.
 */
#include "platform/qt/QtGraphicsFonts.h"

#include <QFontInfo>
#include <cmath>
#include <mutex>

#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"

namespace kesto::qt {

namespace {

QFont BaseFont(const TFont* Font) {
    QFont f(QString::fromStdU16String(Font->Name()));
    const TFontStyles st = Font->Style();
    f.setBold(st.Contains(fsBold));
    f.setItalic(st.Contains(fsItalic));
    f.setUnderline(st.Contains(fsUnderline));
    f.setStrikeOut(st.Contains(fsStrikeOut));
    // Additive widths: no kerning, and hinting that leaves horizontal advances alone.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    QFont::StyleStrategy strategy = QFont::PreferDefault;
    // Qualities not listed here keep PreferDefault, which leaves smoothing to Qt.
    switch (Font->Quality()) {
        case fqNonAntialiased:
        case fqDraft: strategy = QFont::NoAntialias; break;
        case fqAntialiased:
        case fqClearType:
        case fqClearTypeNatural: strategy = QFont::PreferAntialias; break;
        default: break;
    }
    f.setStyleStrategy(strategy);
    if (Font->Pitch() == fpFixed) {
        f.setFixedPitch(true);
        // setStyleHint also sets the strategy, and its default argument would undo the one chosen
        // above, so it is passed again.
        f.setStyleHint(QFont::TypeWriter, strategy);
    }
    return f;
}

// Em size in pixels: a negative height is the em itself, a positive one the cell height
// (ascent + descent), which is converted through the face's proportions.
int32_t EmPixels(const TFont* Font, QFont& F) {
    const int32_t h = Font->Height();
    if (h < 0) return std::max(1, -h);
    // Height 0 stands for the default height, scaled from 96 to the font's pixels per inch: a
    // DefFontHeight of -12 at 144 gives 18.
    if (h == 0) return std::max(1, MulDiv(-DefFontHeight, Font->PixelsPerInch(), 96));
    // The face is measured at h as a trial size, and the em is then scaled so that the cell comes
    // out as h. If h = 20 gives a cell of 25, the em is 20 * 20 / 25 = 16. F keeps the trial size,
    // so the caller must set the final one.
    F.setPixelSize(h);
    QFontMetrics fm(F);
    const int cell = fm.ascent() + fm.descent();
    // A face without extent cannot be scaled, and dividing by it must be avoided.
    if (cell <= 0) return h;
    return std::max(1, static_cast<int32_t>(std::lround(static_cast<double>(h) * h / cell)));
}

// The form stored in the cache. It owns its name, because the cache outlives the TFont it was
// built from.
struct TFontKey {
    String Name;
    int32_t Height;
    int32_t Ppi;
    uint8_t Style, Pitch, Quality;
};
// Looking up by a view of the name: a font switch costs no allocation.
struct TFontKeyView {
    StringView Name;
    int32_t Height;
    int32_t Ppi;
    uint8_t Style, Pitch, Quality;
};
// Brings both key forms to one, so that hash and comparison are written once. The result borrows
// K's name and must not outlive K.
TFontKeyView View(const TFontKey& K) { return TFontKeyView{K.Name, K.Height, K.Ppi, K.Style, K.Pitch, K.Quality}; }
const TFontKeyView& View(const TFontKeyView& K) { return K; }

struct TFontKeyHash {
    using is_transparent = void;
    // A stored key and a view with the same values must give the same hash, or a lookup by view
    // would miss the entry. Both therefore pass through View. A field added to the keys belongs in
    // View and in TFontKeyEqual too.
    template <typename K>
    size_t operator()(const K& Key) const noexcept {
        const TFontKeyView k = View(Key);
        size_t h = std::hash<StringView>()(k.Name);
        h ^= (static_cast<size_t>(static_cast<uint32_t>(k.Height)) * 0x9E3779B97F4A7C15ull) ^
             (static_cast<size_t>(k.Ppi) << 8) ^ (static_cast<size_t>(k.Style) << 1) ^
             (static_cast<size_t>(k.Pitch) << 5) ^ (static_cast<size_t>(k.Quality) << 9);
        return h;
    }
};
struct TFontKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& X, const B& Y) const noexcept {
        const TFontKeyView a = View(X), b = View(Y);
        // The numbers are compared first, so the name is compared only when all of them agree.
        return a.Height == b.Height && a.Ppi == b.Ppi && a.Style == b.Style && a.Pitch == b.Pitch &&
               a.Quality == b.Quality && a.Name == b.Name;
    }
};

}  // namespace

TFontEntry::TFontEntry(const QFont& Font, int32_t Em)
    : fFont(Font), fRaw(QRawFont::fromFont(Font)), fMetrics(Font), fEm(Em) {
    TTextMetric& m = fMetric;
    // The cell is rounded as a whole and the descent takes the rest, as the platform does,
    // so that the cell is never shorter than the face's extent (Qt rounds both parts).
    const QFontMetricsF exact(Font);
    // With an ascent of 10.4 and a descent of 3.3 the height is 14, the ascent 10 and the descent
    // 4. Rounding the parts separately would give 10 + 3 = 13.
    m.tmHeight = static_cast<int32_t>(std::lround(exact.ascent() + exact.descent()));
    m.tmAscent = static_cast<int32_t>(std::lround(exact.ascent()));
    m.tmDescent = m.tmHeight - m.tmAscent;
    // What the cell has beyond the em, never negative: a height of 14 with an em of 12 leaves 2.
    m.tmInternalLeading = std::max(0, m.tmHeight - Em);
    m.tmExternalLeading = std::max(0, fMetrics.leading());
    m.tmAveCharWidth = fMetrics.averageCharWidth();
    m.tmMaxCharWidth = fMetrics.maxWidth();
    m.tmWeight = Font.bold() ? 700 : 400;
    m.tmOverhang = 0;
    m.tmItalic = Font.italic();
    m.tmUnderlined = Font.underline();
    m.tmStruckOut = Font.strikeOut();
    m.tmPitchAndFamily = QFontInfo(Font).fixedPitch() ? 0 : 1;  // the platform's bit 0 means variable pitch
    // Positions and line width are at least one pixel, so that small fonts still get a visible
    // line that is off the base line.
    fUnderlinePos = std::max(1, fMetrics.underlinePos());
    fStrikeOutPos = std::max(1, fMetrics.strikeOutPos());
    fLineWidth = std::max(1, fMetrics.lineWidth());
    if (fRaw.isValid()) {
        quint32 g = 0;
        QPointF a;
        // Glyph 0 is the face's missing-glyph box. Its width is kept for the characters that
        // FillPage maps to it.
        fRaw.advancesForGlyphIndexes(&g, &a, 1, QRawFont::UseDesignMetrics);
        fNotDefAdvance = static_cast<int32_t>(std::lround(a.x()));
    }
}

// Index is the high byte of the code unit: 0x0416 is entry 0x16 of page 4. The page lives on the
// heap, so the returned reference stays valid as long as the entry does.
TFontEntry::Page& TFontEntry::FillPage(unsigned Index) {
    auto page = std::make_unique<Page>();
    QChar chars[256];
    for (unsigned i = 0; i < 256; ++i) chars[i] = QChar(static_cast<char16_t>(Index * 256 + i));
    quint32 glyphs[256] = {};
    QPointF adv[256];
    const bool surrogates = Index >= 0xD8 && Index <= 0xDF;
    if (fRaw.isValid() && !surrogates) {
        // One character at a time, so that no pair of code units is combined.
        for (unsigned i = 0; i < 256; ++i) {
            // Goes in as the room for glyphs and comes back as the number found, so it is set
            // again for each character.
            int n = 1;
            if (!fRaw.glyphIndexesForChars(&chars[i], 1, &glyphs[i], &n) || n != 1) glyphs[i] = 0;
        }
        fRaw.advancesForGlyphIndexes(glyphs, adv, 256, QRawFont::UseDesignMetrics);
    }
    for (unsigned i = 0; i < 256; ++i) {
        const char16_t c = static_cast<char16_t>(Index * 256 + i);
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        page->Fallback[i] = 0;
        page->Glyph[i] = glyphs[i];
        if (surrogates || (glyphs[i] == 0 && control) || !fRaw.isValid()) {
            // Lone surrogates and control characters show the face's missing-glyph box.
            page->Glyph[i] = 0;
            page->Advance[i] = fRaw.isValid() ? fNotDefAdvance : fMetrics.horizontalAdvance(QChar(u'?'));
        } else if (glyphs[i] == 0) {
            page->Fallback[i] = 1;
            // The raw font has only the one face, so the width comes from QFontMetrics, which
            // follows Qt's font fallback.
            page->Advance[i] = fMetrics.horizontalAdvance(chars[i]);
        } else {
            page->Advance[i] = static_cast<int32_t>(std::lround(adv[i].x()));
        }
    }
    auto& slot = fPages[Index];
    slot = std::move(page);
    return *slot;
}

int32_t TFontEntry::AstralAdvance(char32_t CodePoint) {
    auto it = fAstral.find(CodePoint);
    if (it != fAstral.end()) return it->second;
    const QString s = QString::fromUcs4(&CodePoint, 1);
    quint32 g[2] = {};
    // Room for two, since the code point is two UTF-16 units in s. Only the first glyph is used.
    int n = 2;
    int32_t w;
    if (fRaw.isValid() && fRaw.glyphIndexesForChars(s.constData(), s.size(), g, &n) && n >= 1 && g[0] != 0) {
        QPointF a;
        fRaw.advancesForGlyphIndexes(g, &a, 1, QRawFont::UseDesignMetrics);
        w = static_cast<int32_t>(std::lround(a.x()));
    } else {
        w = fMetrics.horizontalAdvance(s);
    }
    fAstral.emplace(CodePoint, w);
    return w;
}

TFontEntry* FindFontEntry(const TFont* Font) {
    static std::mutex lock;
    static std::unordered_map<TFontKey, std::unique_ptr<TFontEntry>, TFontKeyHash, TFontKeyEqual> cache;
    // PixelsPerInch enters the key only at height 0, the one case where EmPixels uses it. Fonts
    // with the same pixel height thus share an entry whatever their resolution.
    const TFontKeyView key{Font->Name(), Font->Height(), Font->Height() == 0 ? Font->PixelsPerInch() : 0,
                           Font->Style().Bits(), Font->Pitch(), Font->Quality()};
    // Held while the entry is built as well, so two threads cannot build the same one twice.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(key);
    // The map holds pointers and nothing is erased from it, so an entry keeps its address when the
    // map grows.
    if (it != cache.end()) return it->second.get();
    // Qt can only measure fonts once the application object exists.
    EnsureGuiApplication();
    QFont f = BaseFont(Font);
    const int32_t em = EmPixels(Font, f);
    f.setPixelSize(em);
    auto entry = std::make_unique<TFontEntry>(f, em);
    TFontEntry* result = entry.get();
    cache.emplace(TFontKey{String(key.Name), key.Height, key.Ppi, key.Style, key.Pitch, key.Quality},
                  std::move(entry));
    return result;
}

QFont ToQFont(const TFont* Font) { return FindFontEntry(Font)->Font(); }

}  // namespace kesto::qt

namespace kesto {

String TFont::ResolvedName() const {
    qt::TFontEntry* e = qt::FindFontEntry(this);
    // The raw font names the face that was actually chosen, which may differ from the name asked
    // for.
    QString family = e->Raw().isValid() ? e->Raw().familyName() : QFontInfo(e->Font()).family();
    return family.toStdU16String();
}

}  // namespace kesto
