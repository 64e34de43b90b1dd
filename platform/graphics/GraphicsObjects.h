// TFont, TPen and TBrush: the drawing attributes of a canvas.
#pragma once

#include <cstdint>

#include "platform/graphics/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"

namespace kesto {

// Base of the drawing attributes: OnChange fires after every change, and a change stamp
// lets a canvas notice a change with one comparison instead of an event.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;
    // Grows on every change; never repeats for the life of the object.
    uint32_t ChangeStamp() const { return fChangeStamp; }

protected:
    virtual void Changed();

private:
    uint32_t fChangeStamp = 1;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle, uint8_t>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
enum TFontQuality : uint8_t {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};
using TFontCharset = uint8_t;
using TFontName = String;

inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset OEM_CHARSET = 255;

// MulDiv as the platform rounds it: A * B / C rounded half away from zero; -1 when C is 0.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);

// Height < 0 is the character (em) height in pixels, Height > 0 the cell height
// (ascent + descent); Size is in points at PixelsPerInch: Height = -MulDiv(Size, PPI, 72).
class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;

    const TFontName& Name() const { return fName; }
    void SetName(const TFontName& Value);
    int32_t Size() const;
    void SetSize(int32_t Value);
    int32_t Height() const { return fHeight; }
    void SetHeight(int32_t Value);
    TFontStyles Style() const { return fStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return fCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return fPitch; }
    void SetPitch(TFontPitch Value);
    TFontQuality Quality() const { return fQuality; }
    void SetQuality(TFontQuality Value);
    int32_t Orientation() const { return fOrientation; }  // tenths of a degree; kept, not drawn
    void SetOrientation(int32_t Value);
    // Changing PixelsPerInch keeps Height (pixels), so Size follows.
    int32_t PixelsPerInch() const { return fPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value);

    void Assign(TPersistent* Source) override;
    void GetPublishedProperties(TPropList& List) override;

    // The face that Name resolves to on this machine ("Liberation Sans" for "Arial").
    String ResolvedName() const;

private:
    TFontName fName;
    int32_t fHeight;
    int32_t fPixelsPerInch = 96;
    int32_t fOrientation = 0;
    TColor fColor = clWindowText;
    TFontStyles fStyle;
    TFontCharset fCharset = DEFAULT_CHARSET;
    TFontPitch fPitch = fpDefault;
    TFontQuality fQuality = fqDefault;
};

// The default font of new TFont objects.
inline constexpr const char16_t* DefFontName = u"Arial";
inline constexpr int32_t DefFontHeight = -11;  // 8 points at 96 pixels per inch

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode : uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

// Pixel length of one repetition of a style's cosmetic dash pattern (1 for unbroken
// styles): 24 dash, 6 dot, 24 dash-dot and dash-dot-dot.
int32_t PenStylePeriod(TPenStyle Style);

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    // A pen whose owner gives it another colour: that colour is also its published default,
    // so that streaming stores black when black is set.
    explicit TPen(TColor DefaultColor) : fColor(DefaultColor), fDefaultColor(DefaultColor) {}
    // The same for an owner that gives it another width too.
    TPen(TColor DefaultColor, int32_t DefaultWidth)
        : fColor(DefaultColor), fDefaultColor(DefaultColor), fWidth(DefaultWidth), fDefaultWidth(DefaultWidth) {}
    TColor DefaultColor() const { return fDefaultColor; }
    int32_t DefaultWidth() const { return fDefaultWidth; }
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);
    // Width 0 and 1 draw one pixel wide; broken styles draw only at that width (wider
    // pens draw solid, as the platform's cosmetic pens do).
    int32_t Width() const { return fWidth; }
    void SetWidth(int32_t Value);
    TPenStyle Style() const { return fStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return fMode; }
    void SetMode(TPenMode Value);

    void Assign(TPersistent* Source) override;
    void GetPublishedProperties(TPropList& List) override;

private:
    TColor fColor = clBlack;
    TColor fDefaultColor = clBlack;
    int32_t fWidth = 1;
    int32_t fDefaultWidth = 1;
    TPenStyle fStyle = psSolid;
    TPenMode fMode = pmCopy;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);  // a colour also makes a clear brush solid, as the platform does
    TBrushStyle Style() const { return fStyle; }
    void SetStyle(TBrushStyle Value);

    void Assign(TPersistent* Source) override;
    void GetPublishedProperties(TPropList& List) override;

private:
    TColor fColor = clWhite;
    TBrushStyle fStyle = bsSolid;
};

}  // namespace kesto
