/*
 * Holds the state of fonts, pens and brushes and reports changes to it. A setter compares first
 * and returns if nothing differs; otherwise it stores the value and calls Changed, which moves the
 * stamp and fires OnChange. Assign does the same for a whole object, with one notification after
 * the fields are copied. Fonts keep their height in pixels and derive the point size from it
 * through MulDiv.
 */
#include "platform/graphics/GraphicsObjects.h"

#include <cstdlib>

namespace kesto {

// The stamp moves before the event fires, so a handler that reads ChangeStamp already sees the new
// value.
void TGraphicsObject::Changed() {
    ++fChangeStamp;
    if (OnChange) OnChange(this);
}

// Rounds on magnitudes and restores the sign afterwards, so that halves move away from zero in
// both directions. For -11 * 72 / 96 it computes (792 + 48) / 96 = 8 and returns -8. The product
// is formed in 64 bits, where two int32_t factors cannot overflow; a quotient outside int32_t
// gives -1, as a zero divisor does.
int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
    if (C == 0) return -1;
    const int64_t p = static_cast<int64_t>(A) * B;
    const int64_t c = C;
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    const int64_t r = ((p < 0) != (c < 0)) ? -q : q;
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<int32_t>(r);
}

// ---- TFont ----

TFont::TFont() : fName(DefFontName), fHeight(DefFontHeight) {}
TFont::~TFont() = default;

void TFont::SetName(const TFontName& Value) {
    if (Value.empty() || Value == fName) return;  // an empty name keeps the face, as the platform does
    fName = Value;
    Changed();
}

// The minus sign turns a character height into a positive size: -11 at 96 pixels per inch gives 8.
// A positive cell height gives a negative size, so 16 reads as -12, and SetSize(-12) leads back to
// 16.
int32_t TFont::Size() const { return -MulDiv(fHeight, 72, fPixelsPerInch); }

// Several heights can share a size: -10 and -11 both read as 8 at 96 pixels per inch, but setting
// 8 always stores -11 there.
void TFont::SetSize(int32_t Value) { SetHeight(-MulDiv(Value, fPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
    if (Value == fHeight) return;
    fHeight = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == fStyle) return;
    fStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == fColor) return;
    fColor = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == fCharset) return;
    fCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == fPitch) return;
    fPitch = Value;
    Changed();
}

void TFont::SetQuality(TFontQuality Value) {
    if (Value == fQuality) return;
    fQuality = Value;
    Changed();
}

void TFont::SetOrientation(int32_t Value) {
    if (Value == fOrientation) return;
    fOrientation = Value;
    Changed();
}

void TFont::SetPixelsPerInch(int32_t Value) {
    // Size divides by this value, so it must stay above zero.
    if (Value <= 0) Value = 96;
    fPixelsPerInch = Value;  // Height stays; only the point size it corresponds to changes
}

// The target keeps its own PixelsPerInch. A source of height -11 at 96 has size 8, which becomes
// -21 in a font at 192.
void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        // The pixel height is copied when both fonts use the same resolution; otherwise the
        // point size is kept, as the platform does.
        const int32_t height = f->fPixelsPerInch == fPixelsPerInch ? f->fHeight : -MulDiv(f->Size(), fPixelsPerInch, 72);
        // Compares with the converted height, not the source's raw one, so fonts that already
        // match after conversion cause no notification.
        const bool same = fName == f->fName && fHeight == height && fStyle == f->fStyle && fColor == f->fColor &&
                          fCharset == f->fCharset && fPitch == f->fPitch && fQuality == f->fQuality &&
                          fOrientation == f->fOrientation;
        if (same) return;
        fName = f->fName;
        fHeight = height;
        fStyle = f->fStyle;
        fColor = f->fColor;
        fCharset = f->fCharset;
        fPitch = f->fPitch;
        fQuality = f->fQuality;
        fOrientation = f->fOrientation;
        Changed();
        return;
    }
    // A null source also arrives here, because dynamic_cast then yields null.
    TPersistent::Assign(Source);
}

// ---- TPen ----

int32_t PenStylePeriod(TPenStyle Style) {
    switch (Style) {
        case psDash: return 24;
        case psDot: return 6;
        case psDashDot:
        case psDashDotDot: return 24;
        // The result is at least 1 for any style, so a caller can divide by it.
        default: return 1;
    }
}

void TPen::SetColor(TColor Value) {
    if (Value == fColor) return;
    fColor = Value;
    Changed();
}

void TPen::SetWidth(int32_t Value) {
    // Clamped before the comparison, so a negative width given to a pen of width 0 is no change.
    if (Value < 0) Value = 0;
    if (Value == fWidth) return;
    fWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == fStyle) return;
    fStyle = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value) {
    if (Value == fMode) return;
    fMode = Value;
    Changed();
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        if (p == this) return;
        if (fColor == p->fColor && fWidth == p->fWidth && fStyle == p->fStyle && fMode == p->fMode) return;
        fColor = p->fColor;
        fWidth = p->fWidth;
        fStyle = p->fStyle;
        fMode = p->fMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TBrush ----

void TBrush::SetColor(TColor Value) {
    // On a clear brush even the same colour is a change, because the style turns solid. For a
    // clear brush with a given colour, set the colour first and the style last.
    if (Value == fColor && fStyle != bsClear) return;
    fColor = Value;
    if (fStyle == bsClear) fStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == fStyle) return;
    fStyle = Value;
    Changed();
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        if (b == this) return;
        if (fColor == b->fColor && fStyle == b->fStyle) return;
        // The fields are written directly, since going through SetColor would make a clear target
        // solid.
        fColor = b->fColor;
        fStyle = b->fStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

}  // namespace kesto
