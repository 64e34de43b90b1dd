// The composed pictures of the lines last painted in the window, one per window row, each
// with the key of everything its pixels were drawn from. A repaint of an unchanged line
// then costs one copy instead of drawing its glyphs again; a line whose text, styles,
// selection, geometry or the control's look differ from its key is composed anew.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace kesto {

// A key is a plain list of numbers compared in full, so that two different lines never
// share a picture.
using TksPaintKey = std::vector<uint32_t>;

// A kept line: its picture, and from which column on it is one colour (a fill is cheaper
// than a copy there).
struct TksKeptLine {
    bool Valid = false;
    TksPaintKey Key;
    std::unique_ptr<TBitmap> Image;
    int32_t Tail = 0;
    TColor TailColor = 0;
};

class TksLineImages {
public:
    // Forgets every picture unless Look, the key of the control-wide drawing state, is the
    // one the pictures were made with.
    // Rows above Rows are not used any more (the window shrank).
    void BeginPaint(const TksPaintKey& Look, int64_t Rows) {
        if (Rows >= 0 && Rows < int64_t(fSlots.size())) fSlots.resize(size_t(Rows));
        if (Look == fLook) return;
        fLook = Look;
        Clear();
    }

    // The line kept for window row Row when it was drawn from Key, else null.
    const TksKeptLine* Find(int64_t Row, const TksPaintKey& Key) const {
        if (Row < 0 || Row >= int64_t(fSlots.size())) return nullptr;
        const TksKeptLine& S = fSlots[size_t(Row)];
        return S.Valid && S.Key == Key ? &S : nullptr;
    }

    // The picture of row Row, W x H, to be drawn from Key; it holds no valid picture until
    // Done is called for it.
    TBitmap* Open(int64_t Row, const TksPaintKey& Key, int32_t W, int32_t H) {
        if (Row < 0 || Row >= kMaxRows) return nullptr;
        if (Row >= int64_t(fSlots.size())) fSlots.resize(size_t(Row) + 1);
        TksKeptLine& S = fSlots[size_t(Row)];
        S.Valid = false;
        if (!S.Image) S.Image = std::make_unique<TBitmap>();
        if (S.Image->Width() != W || S.Image->Height() != H) S.Image->SetSize(W, H);
        S.Key = Key;
        return S.Image.get();
    }
    // The picture of Row is drawn.
    const TksKeptLine* Done(int64_t Row) {
        if (Row < 0 || Row >= int64_t(fSlots.size())) return nullptr;
        TksKeptLine& S = fSlots[size_t(Row)];
        S.Tail = S.Image->UniformTail(S.TailColor);
        S.Valid = true;
        return &S;
    }

    void Clear() {
        for (TksKeptLine& S : fSlots) S.Valid = false;
    }
    // Frees the pictures (the window went).
    void Release() {
        fSlots.clear();
        fLook.clear();
    }

private:
    // Rows beyond this are painted without keeping a picture (an absurdly tall window).
    static constexpr int64_t kMaxRows = 4096;
    std::vector<TksKeptLine> fSlots;
    TksPaintKey fLook;
};

}  // namespace kesto
