// Helpers of the painting tests: a control with a window, rendering it into a bitmap (kept
// as a PNG for a person to look at) and measuring facts about the pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "platform/graphics/Bitmap.h"

namespace kesto::painttest {

inline String U(const char* s) { return Utf8ToString(s); }

inline std::unique_ptr<TKestoMemo> WindowedMemo(int W = 400, int H = 200, bool Wrap = true) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetBorderStyle(bsNone);
    m->SetUpdateMode(umImmediate);
    m->SetWordWrap(Wrap);
    m->Font()->SetName(u"DejaVu Sans");
    m->Font()->SetSize(12);
    m->SetColor(clWhite);
    m->Font()->SetColor(clBlack);
    m->SetBounds(0, 0, W, H);
    m->SetScrollTime(0);  // tests that animate pass their own time
    m->HandleNeeded();
    return m;
}

// The client area painted by one paint message into a bitmap of the client size.
inline std::unique_ptr<TBitmap> Render(TKestoMemo* m) {
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(m->ClientWidth(), m->ClientHeight());
    B->Canvas()->Brush()->SetColor(TColor(0x00FF00FF));  // magenta shows what was not painted
    B->Canvas()->FillRect(TRect{0, 0, B->Width(), B->Height()});
    m->Perform(WM_PAINT, reinterpret_cast<WPARAM>(B->Canvas()), 0);
    B->Canvas()->Flush();
    return B;
}

inline void Keep(TBitmap* B, const std::string& Name) {
    std::filesystem::create_directories(KESTO_TEST_OUTPUT_DIR);
    B->SaveToFile(Utf8ToString((std::filesystem::path(KESTO_TEST_OUTPUT_DIR) / (Name + ".png")).string()));
}

inline TColor RGBOf(TColor C) { return ColorToRGB(C) & 0xFFFFFF; }

// Horizontal extent [Left, Right) of the pixels in rows Top..Bottom-1 and columns From..To-1
// whose colour is not Back; Left = -1 when there are none.
struct Extent {
    int Left = -1, Right = -1;
};
inline Extent InkExtent(TBitmap* B, int Top, int Bottom, TColor Back, int From = 0, int To = -1) {
    if (To < 0) To = B->Width();
    Extent E;
    Back = RGBOf(Back);
    for (int x = From; x < To; ++x)
        for (int y = std::max(0, Top); y < std::min(Bottom, B->Height()); ++y)
            if ((B->Pixel(x, y) & 0xFFFFFF) != Back) {
                if (E.Left < 0) E.Left = x;
                E.Right = x + 1;
                break;
            }
    return E;
}

inline int CountColor(TBitmap* B, TColor C, int Top = 0, int Bottom = -1, int From = 0, int To = -1) {
    if (Bottom < 0) Bottom = B->Height();
    if (To < 0) To = B->Width();
    C = RGBOf(C);
    int N = 0;
    for (int y = std::max(0, Top); y < std::min(Bottom, B->Height()); ++y)
        for (int x = std::max(0, From); x < std::min(To, B->Width()); ++x) N += (B->Pixel(x, y) & 0xFFFFFF) == C;
    return N;
}

// Columns in rows Top..Bottom-1 that hold at least one pixel of colour C.
inline Extent ColorExtent(TBitmap* B, TColor C, int Top, int Bottom) {
    Extent E;
    C = RGBOf(C);
    for (int x = 0; x < B->Width(); ++x)
        for (int y = std::max(0, Top); y < std::min(Bottom, B->Height()); ++y)
            if ((B->Pixel(x, y) & 0xFFFFFF) == C) {
                if (E.Left < 0) E.Left = x;
                E.Right = x + 1;
                break;
            }
    return E;
}

}  // namespace kesto::painttest
