// TCanvas: drawing and text measurement on a paint target (a TBitmap, a control's window
// during painting, a printer page, or nothing at all for measuring only), with the
// device-context behaviours the layout and the painter rely on.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/graphics/GraphicsObjects.h"

namespace kesto {

class TCanvas;
class TGraphic;
class TBitmap;

// A device context is the canvas itself: Win32-style free functions take it.
using HDC = TCanvas*;

// Text alignment (SetTextAlign).
inline constexpr uint32_t TA_NOUPDATECP = 0;
inline constexpr uint32_t TA_UPDATECP = 1;
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;
inline constexpr uint32_t TA_HORZMASK = 6;
inline constexpr uint32_t TA_VERTMASK = 24;
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// ExtTextOut options.
inline constexpr uint32_t ETO_OPAQUE = 2;
inline constexpr uint32_t ETO_CLIPPED = 4;

// Background modes.
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;

// Raster operations for copying between canvases.
using TCopyMode = uint32_t;
inline constexpr TCopyMode SRCCOPY = 0x00CC0020;
inline constexpr TCopyMode SRCPAINT = 0x00EE0086;
inline constexpr TCopyMode SRCAND = 0x008800C6;
inline constexpr TCopyMode SRCINVERT = 0x00660046;
inline constexpr TCopyMode SRCERASE = 0x00440328;
inline constexpr TCopyMode NOTSRCCOPY = 0x00330008;
inline constexpr TCopyMode NOTSRCERASE = 0x001100A6;
inline constexpr TCopyMode MERGEPAINT = 0x00BB0226;
inline constexpr TCopyMode PATCOPY = 0x00F00021;
inline constexpr TCopyMode PATINVERT = 0x005A0049;
inline constexpr TCopyMode DSTINVERT = 0x00550009;
inline constexpr TCopyMode BLACKNESS = 0x00000042;
inline constexpr TCopyMode WHITENESS = 0x00FF0062;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;

// Binary raster operations of lines and fills (SetROP2); R2_x = TPenMode + 1.
inline constexpr int32_t R2_BLACK = 1;
inline constexpr int32_t R2_NOTMERGEPEN = 2;
inline constexpr int32_t R2_MASKNOTPEN = 3;
inline constexpr int32_t R2_NOTCOPYPEN = 4;
inline constexpr int32_t R2_MASKPENNOT = 5;
inline constexpr int32_t R2_NOT = 6;
inline constexpr int32_t R2_XORPEN = 7;
inline constexpr int32_t R2_NOTMASKPEN = 8;
inline constexpr int32_t R2_MASKPEN = 9;
inline constexpr int32_t R2_NOTXORPEN = 10;
inline constexpr int32_t R2_NOP = 11;
inline constexpr int32_t R2_MERGENOTPEN = 12;
inline constexpr int32_t R2_COPYPEN = 13;
inline constexpr int32_t R2_MERGEPENNOT = 14;
inline constexpr int32_t R2_MERGEPEN = 15;
inline constexpr int32_t R2_WHITE = 16;

// Clip region results.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

// Device capabilities (GetDeviceCaps).
inline constexpr int32_t TECHNOLOGY = 2;
inline constexpr int32_t HORZSIZE = 4;
inline constexpr int32_t VERTSIZE = 6;
inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t BITSPIXEL = 12;
inline constexpr int32_t PLANES = 14;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;
inline constexpr int32_t PHYSICALWIDTH = 110;
inline constexpr int32_t PHYSICALHEIGHT = 111;
inline constexpr int32_t PHYSICALOFFSETX = 112;
inline constexpr int32_t PHYSICALOFFSETY = 113;
inline constexpr int32_t DT_RASDISPLAY = 1;
inline constexpr int32_t DT_RASPRINTER = 2;

// DrawText formats.
inline constexpr uint32_t DT_TOP = 0x0;
inline constexpr uint32_t DT_LEFT = 0x0;
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_VCENTER = 0x4;
inline constexpr uint32_t DT_BOTTOM = 0x8;
inline constexpr uint32_t DT_WORDBREAK = 0x10;
inline constexpr uint32_t DT_SINGLELINE = 0x20;
inline constexpr uint32_t DT_EXPANDTABS = 0x40;
inline constexpr uint32_t DT_NOCLIP = 0x100;
inline constexpr uint32_t DT_CALCRECT = 0x400;
inline constexpr uint32_t DT_NOPREFIX = 0x800;

struct TTextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 96;
    int32_t tmDigitizedAspectY = 96;
    Char tmFirstChar = 32;
    Char tmLastChar = 0xFFFD;
    Char tmDefaultChar = 0xFFFD;
    Char tmBreakChar = 32;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = DEFAULT_CHARSET;
};

// What GetDeviceCaps reports. Screens and bitmaps get 96 pixels per inch and their own
// size; the printing code sets a printer page's values.
struct TDeviceCaps {
    int32_t Technology = DT_RASDISPLAY;
    int32_t LogPixelsX = 96;
    int32_t LogPixelsY = 96;
    int32_t HorzRes = 0;  // 0: the paint target's width
    int32_t VertRes = 0;  // 0: the paint target's height
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;
    int32_t BitsPixel = 32;
};

enum TCanvasStates : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = Set<TCanvasStates, uint8_t>;
enum TFillStyle : uint8_t { fsSurface, fsBorder };

class TCanvas : public TPersistent {
public:
    // A canvas with no paint target: it measures (96 pixels per inch unless the device
    // caps say otherwise) and silently draws nothing.
    TCanvas();
    ~TCanvas() override;

    HDC Handle() { return this; }
    // True while the canvas draws on something (a bitmap, a window being painted, a page).
    bool HandleAllocated() const;

    TFont* Font() const { return fFont.get(); }
    void SetFont(TFont* Value) { fFont->Assign(Value); }
    TPen* Pen() const { return fPen.get(); }
    void SetPen(TPen* Value) { fPen->Assign(Value); }
    TBrush* Brush() const { return fBrush.get(); }
    void SetBrush(TBrush* Value) { fBrush->Assign(Value); }
    TCopyMode CopyMode() const { return fCopyMode; }
    void SetCopyMode(TCopyMode Value) { fCopyMode = Value; }

    // The current position.
    TPoint PenPos() const { return fPenPos; }
    void SetPenPos(TPoint P) { fPenPos = P; }
    void MoveTo(int32_t X, int32_t Y) { fPenPos = TPoint{X, Y}; }
    // A line to (X, Y), excluding that end point; the current position moves there.
    void LineTo(int32_t X, int32_t Y);
    void Polyline(const TPoint* Points, int32_t Count);
    void Polygon(const TPoint* Points, int32_t Count);
    // Outlined in the pen and filled with the brush; right and bottom are exclusive.
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
    void FillRect(const TRect& R);      // with the brush, in copy mode
    void FrameRect(const TRect& R);     // a one-pixel frame in the brush colour
    void InvertRect(const TRect& R);    // each pixel's colour bits inverted
    void PatBlt(const TRect& R, TCopyMode Rop);  // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS
    TColor Pixels(int32_t X, int32_t Y);  // -1 outside the target
    void SetPixels(int32_t X, int32_t Y, TColor Color);

    // Text at (X, Y) under the current alignment; the current position moves to
    // (X + width, Y) unless the alignment updates it itself.
    void TextOut(int32_t X, int32_t Y, const String& Text);
    // Text clipped to R (and opaque unless the brush is clear).
    void TextRect(const TRect& R, int32_t X, int32_t Y, const String& Text);
    int32_t TextWidth(StringView Text);
    int32_t TextHeight(StringView Text);
    TSize TextExtent(StringView Text);
    // Word-wrapping or single-line text in a rectangle; returns the text height. With
    // DT_CALCRECT, R receives the bounds and nothing is drawn. "&x" underlines x unless
    // DT_NOPREFIX.
    int32_t DrawText(StringView Text, TRect& R, uint32_t Format);

    // The text output primitive. Dx, when given, holds Count advances (pixels) used
    // instead of the font's; justification then does not apply.
    bool ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect* R, const Char* Text, int32_t Count,
                    const int32_t* Dx = nullptr);
    uint32_t TextAlign() const { return fTextAlign; }
    uint32_t SetTextAlign(uint32_t Align);  // returns the previous alignment
    int32_t BkMode() const { return fBkMode; }
    int32_t SetBkMode(int32_t Mode);        // bsClear brushes force TRANSPARENT when selected
    // Spreads BreakExtra pixels over the next BreakCount break characters (spaces) drawn;
    // each gets BreakExtra div BreakCount, and the remainder is handed out one pixel at a
    // time as an error term that starts at half of it and is carried across output calls.
    // BreakCount 0 switches spreading off.
    bool SetTextJustification(int32_t BreakExtra, int32_t BreakCount);

    // Measuring. Widths are sums of per-character advances: the width of a run is the sum
    // of the widths of its pieces, and drawing advances by exactly the measured width.
    bool GetTextExtentPoint32(const Char* Text, int32_t Count, TSize& Size);
    bool GetCharWidth32(uint32_t First, uint32_t Last, int32_t* Widths);
    bool GetTextMetrics(TTextMetric& Metric);
    int32_t CharWidth(Char C);  // one code unit's advance

    // Copying between canvases; the destination's clip applies. Returns false when the
    // source has nothing to copy.
    bool BitBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t SrcX, int32_t SrcY,
                TCopyMode Rop);
    bool StretchBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, TCanvas* Source, int32_t SrcX, int32_t SrcY,
                    int32_t SrcWidth, int32_t SrcHeight, TCopyMode Rop);
    void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);  // with CopyMode
    void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);

    // Clipping. ClipRect is the bounds of what may be drawn (the target's area when no
    // clip is set; empty for a canvas without target).
    TRect ClipRect();
    int32_t SelectClipRect(const TRect* R);  // nullptr removes the clip
    int32_t IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    int32_t ExcludeClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    bool PtVisible(int32_t X, int32_t Y);

    // Binary raster mode of lines and fills; sets Pen->Mode. Returns the previous one.
    int32_t SetROP2(int32_t Mode);
    int32_t GetROP2() const;

    // Device origin: logical (0, 0) maps to (X, Y) on the target.
    TPoint ViewportOrg() const { return fViewportOrg; }
    void SetViewportOrg(int32_t X, int32_t Y);

    // Saves the drawing state (attributes, clip, alignment, position, origin, justification);
    // RestoreDC(-1) restores the last saved one, RestoreDC(n) the n-th. Returns the level.
    int32_t SaveDC();
    bool RestoreDC(int32_t Level);

    int32_t GetDeviceCaps(int32_t Index);
    const TDeviceCaps& DeviceCaps() const { return fCaps; }
    void SetDeviceCaps(const TDeviceCaps& Caps) { fCaps = Caps; }

    // Serialises drawing from several threads, as the platform's canvas locks do.
    void Lock();
    bool TryLock();
    void Unlock();
    int32_t LockCount() const { return fLockCount; }

    TCanvasState State() const;

    // Finishes pending drawing on the target (bitmaps call it before their pixels are read).
    void Flush();

    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

private:
    friend struct TCanvasAccess;

    std::unique_ptr<TFont> fFont;
    std::unique_ptr<TPen> fPen;
    std::unique_ptr<TBrush> fBrush;
    std::unique_ptr<Impl> fImpl;
    TDeviceCaps fCaps;
    TPoint fPenPos;
    TPoint fViewportOrg;
    TCopyMode fCopyMode = SRCCOPY;
    uint32_t fTextAlign = TA_LEFT | TA_TOP;
    int32_t fBkMode = OPAQUE;
    int32_t fLockCount = 0;
    std::recursive_mutex fLock;
};

// Win32-style calls on a device context (the canvas).
inline bool ExtTextOutW(HDC DC, int32_t X, int32_t Y, uint32_t Options, const TRect* R, const Char* Text,
                        int32_t Count, const int32_t* Dx) {
    return DC->ExtTextOut(X, Y, Options, R, Text, Count, Dx);
}
inline bool GetTextExtentPoint32W(HDC DC, const Char* Text, int32_t Count, TSize& Size) {
    return DC->GetTextExtentPoint32(Text, Count, Size);
}
inline bool GetTextExtentPointW(HDC DC, const Char* Text, int32_t Count, TSize& Size) {
    return DC->GetTextExtentPoint32(Text, Count, Size);
}
inline bool GetCharWidth32W(HDC DC, uint32_t First, uint32_t Last, int32_t* Widths) {
    return DC->GetCharWidth32(First, Last, Widths);
}
inline bool GetTextMetricsW(HDC DC, TTextMetric& Metric) { return DC->GetTextMetrics(Metric); }
inline uint32_t SetTextAlign(HDC DC, uint32_t Align) { return DC->SetTextAlign(Align); }
inline uint32_t GetTextAlign(HDC DC) { return DC->TextAlign(); }
inline bool SetTextJustification(HDC DC, int32_t BreakExtra, int32_t BreakCount) {
    return DC->SetTextJustification(BreakExtra, BreakCount);
}
inline bool MoveToEx(HDC DC, int32_t X, int32_t Y, TPoint* Old) {
    if (Old) *Old = DC->PenPos();
    DC->MoveTo(X, Y);
    return true;
}
inline bool GetCurrentPositionEx(HDC DC, TPoint* P) {
    *P = DC->PenPos();
    return true;
}
inline bool LineTo(HDC DC, int32_t X, int32_t Y) {
    DC->LineTo(X, Y);
    return true;
}
inline bool Polyline(HDC DC, const TPoint* Points, int32_t Count) {
    DC->Polyline(Points, Count);
    return true;
}
inline bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t W, int32_t H, TCopyMode Rop) {
    DC->PatBlt(TRect{X, Y, X + W, Y + H}, Rop);
    return true;
}
inline int32_t SetBkMode(HDC DC, int32_t Mode) { return DC->SetBkMode(Mode); }
inline int32_t SetROP2(HDC DC, int32_t Mode) { return DC->SetROP2(Mode); }
inline int32_t GetDeviceCaps(HDC DC, int32_t Index) { return DC->GetDeviceCaps(Index); }
inline bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t SX, int32_t SY,
                   TCopyMode Rop) {
    return Dest->BitBlt(X, Y, W, H, Src, SX, SY, Rop);
}
inline bool InvertRect(HDC DC, const TRect& R) {
    DC->InvertRect(R);
    return true;
}
inline int32_t SaveDC(HDC DC) { return DC->SaveDC(); }
inline bool RestoreDC(HDC DC, int32_t Level) { return DC->RestoreDC(Level); }
inline int32_t IntersectClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) {
    return DC->IntersectClipRect(L, T, R, B);
}
inline int32_t ExcludeClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) {
    return DC->ExcludeClipRect(L, T, R, B);
}
inline int32_t DrawTextW(HDC DC, const Char* Text, int32_t Count, TRect* R, uint32_t Format) {
    return DC->DrawText(Count < 0 ? StringView(Text) : StringView(Text, static_cast<size_t>(Count)), *R, Format);
}

}  // namespace kesto
