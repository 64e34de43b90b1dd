// TKestoMemo: applying the undo history. Undoing a record replaces its range by its text and
// leaves the inverse record in its place, which serves for redo; records made at the same
// non-zero lock depth next to each other go back and forth as one step.
#include <memory>

#include "memo/Memo.h"

namespace kesto {

namespace {

struct TBufferFree {
    void operator()(Char* Buf) const { TksUndoHistory::FreeBuffer(Buf); }
};
using TOwnedBuffer = std::unique_ptr<Char, TBufferFree>;

int32_t TextUnits(const Char* Buf) {
    return TksUndoHistory::BufferUnits(Buf) - ksUndoHeaderUnits - 1;
}

}  // namespace

bool TKestoMemo::CanUndo() const {
    return fInUndo ? fUndo.Level() > 1 : fUndo.Level() > 0;
}

bool TKestoMemo::CanRedo() const {
    return fInUndo || fUndo.Level() < fUndo.Count();
}

void TKestoMemo::ApplyUndoRecord(int32_t Index) {
    TOwnedBuffer R(fUndo.Take(Index));
    const int32_t Start = TksUndoHistory::GetStart(R.get());
    const int32_t Stop = TksUndoHistory::GetStop(R.get());
    const int32_t Lock = TksUndoHistory::GetLockCount(R.get());
    const StringView Text(TksUndoHistory::GetText(R.get()), size_t(TextUnits(R.get())));

    // The inverse: what the range holds now, to be put back over what R inserts.
    SelectRange(Start, Stop);
    const int32_t a = fSelStart->Pos(), b = fSelStop->Pos();
    TOwnedBuffer Q(TksUndoHistory::NewBuffer(GetTextPart(a, b)));
    TksUndoHistory::SetStart(Q.get(), a);
    TksUndoHistory::SetStop(Q.get(), a + int32_t(Text.size()));
    TksUndoHistory::SetLockCount(Q.get(), Lock);

    // The store inserts exactly the recorded text while fInUndo is set; the inverse's end
    // still comes from the length change the store made, so it always covers what is there.
    const int32_t Before = CharCount();
    try {
        SetSelTextBuf(TksUndoHistory::GetText(R.get()));
    } catch (...) {
        const int32_t Change = CharCount() - Before;
        const bool Applied = Change == int32_t(Text.size()) - (b - a) &&
                             GetTextPart(a, a + int32_t(Text.size())) == Text;
        if (Applied) {
            TksUndoHistory::SetStop(Q.get(), a + (b - a) + Change);
            fUndo.Put(Index, Q.release());
        } else {
            fUndo.Put(Index, R.release());
        }
        throw;
    }
    TksUndoHistory::SetStop(Q.get(), a + (b - a) + (CharCount() - Before));
    fUndo.Put(Index, Q.release());
}

void TKestoMemo::Undo() {
    TFlagGuard InUndo(fInUndo, true);
    TUpdateGuard Lock(this);
    while (fUndo.Level() > 0) {
        const int32_t i = fUndo.Level() - 1;
        const int32_t Depth = TksUndoHistory::GetLockCount(fUndo.Buffer(i));
        const TUndoBuffer Before = fUndo.Buffer(i);
        fUndo.SetLevel(i);
        try {
            ApplyUndoRecord(i);
        } catch (...) {
            // A record the change never reached is still to be undone.
            if (fUndo.Buffer(i) == Before) fUndo.SetLevel(i + 1);
            throw;
        }
        if (i == 0 || Depth == 0 || TksUndoHistory::GetLockCount(fUndo.Buffer(i - 1)) != Depth) break;
    }
}

void TKestoMemo::Redo() {
    TFlagGuard InUndo(fInUndo, true);
    TUpdateGuard Lock(this);
    while (fUndo.Level() < fUndo.Count()) {
        const int32_t i = fUndo.Level();
        const int32_t Depth = TksUndoHistory::GetLockCount(fUndo.Buffer(i));
        const TUndoBuffer Before = fUndo.Buffer(i);
        try {
            ApplyUndoRecord(i);
        } catch (...) {
            // A record the change did reach is now an undo record.
            if (fUndo.Buffer(i) != Before) fUndo.SetLevel(i + 1);
            throw;
        }
        fUndo.SetLevel(i + 1);
        const int32_t Next = i + 1;
        if (Next >= fUndo.Count() || Depth == 0 || TksUndoHistory::GetLockCount(fUndo.Buffer(Next)) != Depth)
            break;
    }
}

void TKestoMemo::SaveUndo(TStream* Stream) {
    fUndo.Save(Stream);
}

void TKestoMemo::LoadUndo(TStream* Stream) {
    fUndo.Load(Stream, CharCount());
}

}  // namespace kesto
