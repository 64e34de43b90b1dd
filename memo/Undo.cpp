// TKestoMemo: applying the undo history. Undoing a record replaces its range by its text and
// leaves the inverse record in its place, which serves for redo; records made at the same
// non-zero lock depth next to each other go back and forth as one step.
#include <memory>

#include "memo/Memo.h"
#include "support/highlight/DynStyles.h"

namespace kesto {

namespace {

struct TBufferFree {
    void operator()(Char* Buf) const { TksUndoHistory::FreeBuffer(Buf); }
};
using TOwnedBuffer = std::unique_ptr<Char, TBufferFree>;

int32_t TextUnits(const Char* Buf) {
    return TksUndoHistory::BufferUnits(Buf) - ksUndoHeaderUnits - 1;
}

// Neighbouring records of a group lie close together: both ends of the (empty) selection are
// put on Pos's paragraph, found by a short walk from where From stands, so that selecting
// the record's range moves them inside that paragraph instead of locating the positions in
// the whole text. Far away, or with From not located, the usual locating does it.
void PlaceSelectionNear(TParagraphsList* L, TKestoNavigator* From, int32_t Pos, TKestoNavigator* A,
                        TKestoNavigator* B) {
    constexpr int kMaxSteps = 64;
    if (!From->IsLocated()) return;
    const int32_t n = L->Count();
    int32_t i = From->GetParNb();
    for (int Steps = 0; Steps < kMaxSteps && i >= 0 && i < n; ++Steps) {
        const pParInfo p = L->ParAt(i);
        const int32_t Start = p->StartOffset;
        if (Pos < Start) {
            --i;
        } else if (Pos > Start + GetParLength(*p) + 1) {  // beyond the LF of its break
            ++i;
        } else {
            ksPlaceNav(A, L, i, 0, 0);
            ksPlaceNav(B, L, i, 0, 0);
            return;
        }
    }
}

// The text from N's position to Stop, read through N (which stays where it is).
String TextFrom(TKestoNavigator* N, int32_t Stop) {
    const int32_t Len = Stop - N->Pos();
    if (Len <= 0) return String();
    String R(size_t(Len) + 1, u'\0');
    R.resize(size_t(N->GetTextBuf(R.data(), Len)));
    return R;
}

}  // namespace

bool TKestoMemo::CanUndo() const {
    return fInUndo ? fUndo.Level() > 1 : fUndo.Level() > 0;
}

bool TKestoMemo::CanRedo() const {
    return fInUndo || fUndo.Level() < fUndo.Count();
}

void TKestoMemo::ApplyUndoRecord(int32_t Index) {
    const TUndoBuffer R = fUndo.Buffer(Index);
    const int32_t Start = TksUndoHistory::GetStart(R);
    const int32_t Stop = TksUndoHistory::GetStop(R);
    const int32_t Lock = TksUndoHistory::GetLockCount(R);
    // A copy: handlers that run during the replacement may change the history.
    const String Text(TksUndoHistory::GetText(R), size_t(TextUnits(R)));

    // The inverse: what the range holds now, to be put back over what R inserts.
    SetSelLength(0);
    PlaceSelectionNear(fParagraphs.get(), fcp, Start, fSelStart, fSelStop);
    SelectRange(Start, Stop);
    const int32_t a = fSelStart->Pos(), b = fSelStop->Pos();
    TOwnedBuffer Q(TksUndoHistory::NewBuffer(TextFrom(fSelStart, b)));
    TksUndoHistory::SetStart(Q.get(), a);
    TksUndoHistory::SetLockCount(Q.get(), Lock);

    // The store inserts exactly the recorded text while fInUndo is set; the inverse's end
    // still comes from the length change the store made, so it always covers what is there.
    const int32_t Before = CharCount();
    const auto Finish = [&] {
        TksUndoHistory::SetStop(Q.get(), b + (CharCount() - Before));
        if (Index < fUndo.Count() && fUndo.Buffer(Index) == R)
            TksUndoHistory::FreeBuffer(fUndo.Exchange(Index, Q.release()));
    };
    try {
        SetSelTextBuf(Text.c_str());
    } catch (...) {
        const int32_t Change = CharCount() - Before;
        if (Change == int32_t(Text.size()) - (b - a) &&
            GetTextPart(a, a + int32_t(Text.size())) == Text)
            Finish();
        throw;
    }
    Finish();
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
            if (i < fUndo.Count() && fUndo.Buffer(i) == Before) fUndo.SetLevel(i + 1);
            throw;
        }
        // A handler may have cleared the history meanwhile.
        if (i == 0 || i > fUndo.Count() || Depth == 0 ||
            TksUndoHistory::GetLockCount(fUndo.Buffer(i - 1)) != Depth)
            break;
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
            if (i < fUndo.Count() && fUndo.Buffer(i) != Before) fUndo.SetLevel(i + 1);
            throw;
        }
        if (i >= fUndo.Count()) break;  // a handler cleared the history meanwhile
        fUndo.SetLevel(i + 1);
        const int32_t Next = i + 1;
        if (Next >= fUndo.Count() || Depth == 0 ||
            TksUndoHistory::GetLockCount(fUndo.Buffer(Next)) != Depth)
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
