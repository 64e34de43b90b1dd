// TKestoMemo: the one replace operation every text change goes through (SetSelTextBuf),
// typed characters, column-block insertion and keeping a block while typing.
#include <algorithm>
#include <exception>
#include <memory>

#include "memo/Memo.h"
#include "support/highlight/DynStyles.h"
#include "support/format/Formatter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/StartStopParser.h"
#include "support/store/TextHelpers.h"

namespace kesto {

namespace {


// Both bits must be set: an active attribute without the content-dependent bit counts as the
// application's own, and RepairDynAttributes leaves its text unparsed or restores its boundaries.
bool ContentDependent(const DynInfoRec& R) {
    return R.IsActive() && (R.DynStyle & ksDynContentDependent) != 0;
}

int32_t ParEndPos(pParInfo P) {
    return P->StartOffset + GetParLength(*P);
}

// Where the store's trimming of trailing blanks makes a replacement at Start begin: a text
// that opens with blanks and a break also takes away the blanks just before Start.
int32_t TrimmedStart(PCChar t, TKestoNavigator* Start) {
    if (!t) return Start->Pos();
    PCChar q = t;
    while (IsBlank(*q)) ++q;
    if (*q != u'\r' && *q != u'\n') return Start->Pos();
    pParInfo P = Start->Par();
    int32_t o = std::min(Start->GetOffset(), int32_t(GetParLength(*P)));
    while (o > 0 && IsBlank(P->ParText[o - 1])) --o;
    return P->StartOffset + o;
}

}  // namespace

// ---- SetSelTextBuf -----------------------------------------------------------------------------

void TKestoMemo::DeleteBlockCells() {
    fBlockSelection = false;
    const int32_t Left = std::min(fBlockStartCol, fBlockStopCol);
    const int32_t Right = std::max(fBlockStartCol, fBlockStopCol);
    const int32_t P0 = fSelStart->GetParNb(), P1 = fSelStop->GetParNb();
    TUpdateGuard Lock(this);
    for (int32_t p = P0; p <= P1; ++p) {
        pParInfo P = fParagraphs->getParPointers(p);
        const int32_t a = ColToOffset(P, Left, fTabStops, PassCodes());
        const int32_t b = ColToOffset(P, Right, fTabStops, PassCodes());
        if (b <= a) {
            SetSelStart(P->StartOffset + a);
            continue;
        }
        SelectRange(P->StartOffset + a, P->StartOffset + b);
        SetSelTextBuf(nullptr);
    }
}

void TKestoMemo::SetSelTextBuf(PCChar t) {
    // While undoing, the text is exactly what the record holds: the handler hears of the
    // change but cannot substitute another text.
    if (OnBeforeChange) {
        PCChar Offered = t;
        OnBeforeChange(this, Offered);
        if (!fInUndo) t = Offered;
    }
    DoNotify(fNotifyList.get(), {kseBeforeChange});

    // A selection end between CR and LF goes before the CR. Without a selection the
    // change happens at the caret, which may be the independent one.
    if (fSelLen == 0 && !fBlockSelection) {
        fSelStart->Assign(fcp);
        fSelStop->Assign(fcp);
    }
    const int32_t Sign = fSelLen < 0 ? -1 : 1;
    for (TKestoNavigator* N : {fSelStart, fSelStop})
        if (N->Pos() > 0 && N->Text() == Char(10)) N->SetPos(N->Pos() - 1);
    if (fSelStop->Pos() < fSelStart->Pos()) fSelStop->Assign(fSelStart);
    if (fSelLen != 0) fSelLen = Sign * (fSelStop->Pos() - fSelStart->Pos());

    // Nothing to replace and nothing to insert: nothing happens.
    const bool Empty = !t || !*t;
    if (fSelLen == 0 && Empty) return;

    // A column block: its cells go row by row first.
    if (fBlockSelection) {
        DeleteBlockCells();
        if (Empty) return;
        fSelStart->Assign(fcp);
        fSelStop->Assign(fcp);
        fSelLen = 0;
    }

    // The change begins: extra columns and the remembered caret x go, the control is
    // modified, and the old ends are noted.
    fExtraCols.clear();
    fXCaretRunningPos = INT32_MIN;
    const bool WasModified = fModified;
    fModified = true;
    const int32_t OldStart = fSelStart->Pos(), OldStop = fSelStop->Pos();
    const int32_t OldStartPar = fSelStart->GetParNb(), OldStopPar = fSelStop->GetParNb();
    fSelStop->RightOfDyn();
    fOldFinalDyn = fSelStop->GetDynInfo();
    if (fMaxLineNumber >= OldStartPar && fMaxLineNumber <= OldStopPar) fMaxLineNumber = -1;
    fStartLineSelection = -1;

    // Undo record. It covers everything the store is about to replace, the blanks its
    // trimming takes before the range included.
    TUndoBuffer Rec = nullptr;
    bool NewRecord = false;
    const bool Trim = fOptions.Contains(ksoDiscardTrailingSpaces) && !fInUndo;
    if (!fInUndo && !Loading() && !Designing() && fUndo.MaxLevel() != 0) {
        const int32_t LevelBefore = fUndo.Level();
        const int32_t RecStart = Trim && !Empty ? TrimmedStart(t, fSelStart) : OldStart;
        Rec = fUndo.Record(fcp->Pos(), RecStart, OldStop - RecStart, GetTextPart(RecStart, OldStop),
                           fLockedCount);
        NewRecord = Rec && fUndo.Level() > LevelBefore;
    }

    // The store replaces the range. Undo and redo insert exactly the recorded text: no
    // trimming and no compensating codes, so that the inverse record matches the text.
    const int32_t OldParCount = ParagraphCount();
    int32_t LengthChange = 0, LinesChange = 0;
    bool RemovedDyn = false;
    try {
        TLockRaise Raise(this);
        fParagraphs->InsertBuf(Empty ? nullptr : t, fSelStart, fSelStop, Trim,
                               !fNoCheckFormat && !fInUndo, LengthChange, LinesChange, RemovedDyn);
    } catch (...) {
        // Nothing changed: the record that was to describe the change goes again.
        if (NewRecord) {
            for (int32_t i = fUndo.Count() - 1; i >= 0; --i)
                if (fUndo.Buffer(i) == Rec) {
                    fUndo.RemoveUndo(i);
                    break;
                }
        }
        fModified = WasModified;
        throw;
    }
    const DynInfoRec D = fSelStart->GetDynInfo();

    // The undo record learns where the new text ends; inside a lock the paragraph waits
    // for formatting.
    if (Rec) fUndo.FinishRecord(Rec, fSelStop->Pos());
    if (fLockedCount > 0) fSelStart->Par()->ParState.Exclude(kspFormatted);

    // Upper-case cache.
    const int32_t ParChange = ParagraphCount() - OldParCount;
    if (fUpParNb >= 0) {
        if (fUpParNb > OldStopPar)
            fUpParNb += ParChange;
        else if (fUpParNb >= OldStartPar)
            ClearUpCache();
    }

    // The other navigators.
    AdjustNavigators(fSelStart, fSelStop, OldStart, OldStop, OldStopPar, LengthChange, ParChange);

    // Attributes around the edit.
    fformnav1->Assign(fSelStart);
    fformnav2->Assign(fSelStop);
    bool Parse = RepairDynAttributes(D, RemovedDyn);

    // A paragraph marked for a full parse is parsed whole.
    {
        pParInfo P = fformnav1->Par();
        if (P->ParState.Contains(kspParseAll)) {
            P->ParState.Exclude(kspParseAll);
            const bool SamePar = fformnav2->GetParNb() == fformnav1->GetParNb();
            fformnav1->SetPos(P->StartOffset);
            if (SamePar) fformnav2->SetPos(ParEndPos(P));
            Parse = true;
        }
    }

    // The text has changed whatever a highlighter or handler throws: the selection is
    // made consistent with it before the exception goes on.
    try {
        if (Parse) ParseChangedRange();
    } catch (...) {
        fExtraCols.clear();
        fSelLen = 0;
        fBlockSelection = false;
        fSelStart->Assign(fSelStop);
        fcp = fSelStart;
        throw;
    }

    // The selection collapses.
    fExtraCols.clear();
    fSelLen = 0;
    fBlockSelection = false;
    if (fInStripCodes) return;

    // Undo replays exactly what was recorded, so it strips nothing of its own.
    if (StaticFormat() && StripStrayCtrlCodes() && !fInUndo)
        StripStrayCodes(fSelStart->GetParNb(), fSelStop->GetParNb());

    // The caret goes to the end of the new text.
    fSelStart->Assign(fSelStop);
    fcp = fSelStart;

    // Outside a lock the change is laid out and shown now.
    if (fLockedCount == 0) EndModifications();
    fParagraphs->fNoCompleteFormat = false;
}

// Decides how much around the edit must be parsed again and returns whether to parse at all. D is
// the attribute at the start of the new text and F the one behind it; fformnav1 and fformnav2 are
// widened in place, and the final F goes back to fOldFinalDyn for the start-stop pass.
bool TKestoMemo::RepairDynAttributes(DynInfoRec D, bool RemovedDyn) {
    TParagraphsList* L = fParagraphs.get();
    DynInfoRec F = fOldFinalDyn;

    // An application attribute is parsed from its boundary before to the one after.
    const auto AppRange = [&] {
        // Without a boundary on one side the range runs to that end of the text.
        if (!fformnav1->BackToDyn(0)) fformnav1->SetPos(0);
        if (!fformnav2->ForwardToDyn(INT32_MAX)) fformnav2->SetPos(CharCount());
    };
    // Back over boundaries close enough to belong to a key that may have been cut.
    const auto Backward = [&] {
        for (;;) {
            pParInfo P = fformnav1->Par();
            const int32_t From = fformnav1->Pos();
            if (!fformnav1->BackToDyn(P->StartOffset)) break;
            // With a StartKlen of 2 and the range starting at 10, a boundary at 8 is accepted and
            // one at 7 is not, so the start returns to 10. After each accepted step D is the
            // attribute found there, and its own key length limits the next step.
            if (From - fformnav1->Pos() > int32_t(D.StartKlen)) {
                fformnav1->SetPos(From);
                break;
            }
            const int32_t Line = P->StartLine + fformnav1->GetParLine();
            // The first modified line is only ever lowered here, so an earlier line noted before
            // is not lost.
            if (L->fModStartLine > Line) L->fModStartLine = Line;
            D = fformnav1->GetDynInfo();
            L->fNoCompleteFormat = false;
            if (!ContentDependent(D)) break;
        }
    };
    // The boundary just after the range, when it lies within Limit of its end.
    const auto ForwardWithin = [&](int32_t Limit, bool Strict) {
        pParInfo P = fformnav2->Par();
        const int32_t From = fformnav2->Pos();
        TKestoNavigator* N = ftmpnav1;
        N->Assign(fformnav2);
        if (!N->ForwardToDyn(ParEndPos(P))) return false;
        const int32_t Dist = N->Pos() - From;
        // A boundary exactly Limit away is accepted when Strict is false and refused when it is
        // true: with a Limit of 2, distance 2 passes only the first way.
        if (Strict ? Dist >= Limit : Dist > Limit) return false;
        fformnav2->Assign(N);
        F = fformnav2->Par()->ParExtra()->DynCodes[size_t(fformnav2->DynNb())];
        return true;
    };

    bool Parse = true;
    // No boundary was lost. Text typed outside any attribute is parsed as it stands, text inside
    // an application attribute simply takes that attribute, and text inside a parsed one may have
    // completed or broken a key nearby.
    if (!RemovedDyn) {
        if (!D.IsActive()) {
            Parse = true;
        } else if (!ContentDependent(D)) {
            Parse = false;
        } else if (DynToLevel(D) < 0 || D.Level == -1) {
            AppRange();
        } else {
            Backward();
            if (ForwardWithin(int32_t(F.StopKLen), false)) L->fNoCompleteFormat = false;
        }
    } else {
        L->fNoCompleteFormat = false;
        if (ContentDependent(D)) {
            if (D.Level == -1)
                AppRange();
            else
                Backward();
        } else if (D.IsActive()) {
            // The application's attribute ends where the inserted text begins.
            DynInfoRec Off = D;
            // The copy keeps every other property of D and only drops the two bits, so that it
            // serves as the closing boundary of the same attribute.
            Off.DynStyle &= uint8_t(~(ksDynActive | ksDynContentDependent));
            ftmpnav1->Assign(fformnav1);
            ftmpnav1->RightOfDyn();
            ftmpnav1->AddDyn(Off);
            // A new boundary makes the attribute and line data that navigators hold out of date.
            // The two working navigators are invalidated as well, because the parsing that follows
            // reads them.
            InvalidateNavs(&fNavigators, fformnav1->Pos(), fformnav1->GetParNb());
            fformnav1->InvalidateDynAndLine();
            fformnav2->InvalidateDynAndLine();
        }
        if (ContentDependent(F)) {
            // The range is widened only when the boundary is closer than the stop key is long, so
            // that a key cut by the edit is looked at again.
            ForwardWithin(int32_t(F.StopKLen), true);
        } else if (F.IsActive() && fformnav2->Pos() < CharCount()) {
            // The application's attribute resumes after the inserted text.
            ftmpnav1->Assign(fformnav2);
            ftmpnav1->RightOfDyn();
            ftmpnav1->AddDyn(F);
            InvalidateNavs(&fNavigators, fformnav2->Pos(), fformnav2->GetParNb());
            fformnav2->InvalidateDynAndLine();
        }
        Parse = true;
    }
    // ForwardWithin may have replaced F by the attribute at the boundary it moved to. The
    // start-stop pass has to compare with that one, since its range now ends there.
    fOldFinalDyn = F;
    return Parse;
}

// Works in three stages: the application's handler on the exact new text, then the start-stop
// keys, then the keywords on the widened range. Each engine pass runs only if the paragraph had it
// before; a paragraph without the flag is not patched piecemeal.
void TKestoMemo::ParseChangedRange() {
    if (OnParse) {
        TLockRaise Raise(this);
        fSelStart->Par()->ParState.Exclude(kspFormatted);
        OnParse(this, fSelStart->Pos(), fSelStop->Pos());
    }
    pParInfo P = fformnav1->Par();
    if (fLockedCount > 0) {
        // Formatting applies them later.
        P->ParState -= TParStates{kspSSDone, kspKeywDone};
        return;
    }
    // The engine may expand collapsed ranges; nothing it does may finish the change early.
    TLockRaise Raise(this);
    // The start-stop pass may move the range start past the inserted text when it goes on
    // parsing the rest of a paragraph; keywords are still owed from where the change began.
    const int32_t ChangeStart = fformnav1->Pos();
    if (P->ParState.Contains(kspSSDone)) {
        // The passes here are confined to the paragraph where the change begins, so a longer range
        // is cut at its end.
        if (fformnav2->Pos() > ParEndPos(P)) fformnav2->SetPos(ParEndPos(P));
        if (fHighlighter)
            fHighlighter->FixRange(fformnav1, fformnav2, fKeywords->GetCount(),
                                   fStartStopKeys->Count());
        ApplyStartStopKeyListP(fformnav1, fformnav2, fOldFinalDyn);
        if (fformnav1->Pos() > ChangeStart) fformnav1->SetPos(ChangeStart);
    }
    P = fformnav1->Par();
    if (P->ParState.Contains(kspKeywDone)) {
        // The start-stop pass may have moved the end as well. An end behind the paragraph or
        // before the start is replaced by the paragraph's end.
        if (fformnav2->Pos() > ParEndPos(P) || fformnav2->Pos() < fformnav1->Pos())
            fformnav2->SetPos(ParEndPos(P));
        ApplyKeywordsListP(fformnav1, fformnav2);
        fformnav1->Par()->ParState.Include(kspKeywDone);
    }
}

// ---- Stray codes -------------------------------------------------------------------------------

void TKestoMemo::DeleteStrayCode(int32_t Pos) {
    TFlagGuard Strip(fInStripCodes, true);
    TFlagGuard NoCheck(fNoCheckFormat, true);
    // The selection is set directly: the caret reports follow the whole change, not each step.
    fBlockSelection = false;
    fSelStart->SetPos(Pos);
    fSelStop->SetPos(Pos + 1);
    fSelLen = 1;
    fcp = fSelStart;
    fUndo.SetBreak(true);
    SetSelTextBuf(nullptr);
}

// Looks for two equal style codes with nothing but other style codes between them: such a pair
// encloses no text and can go. Codes with text between them are kept.
void TKestoMemo::StripStrayCodes(int32_t FromPar, int32_t ToPar) {
    for (int32_t p = FromPar; p <= ToPar && p < ParagraphCount(); ++p) {
        int32_t Len = GetParLength(*fParagraphs->getParPointers(p));
        int32_t i = 0;
        while (i < Len) {
            // The paragraph and its text are fetched again on every round, because a deletion may
            // have replaced the buffer.
            pParInfo P = fParagraphs->getParPointers(p);
            PCChar s = P->ParText;
            const Char c = s[i];
            if (!IsStyleCode(c)) {
                ++i;
                continue;
            }
            int32_t j = i + 1;
            while (j < Len && IsStyleCode(s[j]) && s[j] != c) ++j;
            if (j >= Len || s[j] != c) {
                ++i;
                continue;
            }
            const int32_t Base = P->StartOffset;
            DeleteStrayCode(Base + i);
            // The first deletion has moved the second code one place left. With codes A B A at
            // 0..2, deleting 0 leaves B A, so the other A is at 1, which is j - 1. Index i stays,
            // so B is examined next.
            DeleteStrayCode(Base + j - 1);
            Len -= 2;
        }
    }
}

// Only selects; the deletion is up to the caller. A surrogate pair counts as one character: with
// the caret at 2 behind a pair at 0 and 1, going backward selects -2, so no half is left behind.
void TKestoMemo::SelectCharForDelete(bool Forward) {
    const int32_t p = fcp->Pos();
    int32_t n = 1;
    if (Forward) {
        if (p + 1 < CharCount() && IsHighSurrogate(getChar(p)) && IsLowSurrogate(getChar(p + 1)))
            n = 2;
        SetSelLength(n);
    } else {
        if (p >= 2 && IsLowSurrogate(getChar(p - 1)) && IsHighSurrogate(getChar(p - 2))) n = 2;
        SetSelLength(-n);
    }
}

// ---- Keeping the block
// -----------------------------------------------------------------------------

void TKestoMemo::PrepareKeepBlock(TKestoNavigator*& Nav1, TKestoNavigator*& Nav2, TPoint& Cols) {
    Nav1 = Nav2 = nullptr;
    if (!fOptions.Contains(ksoPersistentBlocks)) {
        SetSelLength(0);
        return;
    }
    if (fBlockSelection) {
        // The block columns are kept relative to the columns of its ends, so they move along when
        // text is typed before the block. A block column 10 on an end at column 6 is stored as 4,
        // and gives 12 if that end moves to 8. INT32_MIN in X marks an ordinary selection.
        Cols.X = fBlockStartCol - fSelStart->GetColNb();
        Cols.Y = fBlockStopCol - fSelStop->GetColNb();
    } else {
        Cols.X = INT32_MIN;
        Cols.Y = 0;
    }
    fBlockSelection = false;
    // Text typed at the block's start goes before it, text typed at its end after it.
    auto N1 = std::make_unique<TKestoNavigator>(this);
    auto N2 = std::make_unique<TKestoNavigator>(this);
    N1->Assign(fSelStart);
    N1->SetAdjustRight(true);
    N2->Assign(fSelStop);
    fSelStart->Assign(fcp);
    fSelStop->Assign(fcp);
    fcp = fSelStart;
    fSelLen = 0;
    BeginUpdate();
    Nav1 = N1.release();
    Nav2 = N2.release();
}

void TKestoMemo::EndKeepBlock(TKestoNavigator* Nav1, TKestoNavigator* Nav2, TPoint Cols) {
    std::unique_ptr<TKestoNavigator> N1(Nav1), N2(Nav2);
    // The typing position has to be copied first, as the next line puts fSelStart back on the
    // block. From here on the caret is independent of the selection.
    fIndependantCpNav->Assign(fSelStart);
    fSelStart->Assign(Nav1);
    fSelStop->Assign(Nav2);
    N1.reset();
    N2.reset();
    fSelLen = fSelStop->Pos() - fSelStart->Pos();
    if (Cols.X != INT32_MIN) {
        fBlockStartCol = Cols.X + fSelStart->GetColNb();
        fBlockStopCol = fSelStop->GetColNb() + Cols.Y;
        fBlockSelection = fSelLen != 0;
    }
    fExtraCols.clear();
    fcp = fIndependantCpNav;
    EndUpdate();
    if (fLockedCount == 0) ScrollInView();
}

void TKestoMemo::AbandonKeepBlock(TKestoNavigator* Nav1, TKestoNavigator* Nav2) {
    if (!Nav1) return;
    delete Nav1;
    delete Nav2;
    // The lock PrepareKeepBlock took is given back without running the pipeline.
    if (fLockedCount > 0) --fLockedCount;
}

// ---- Typed characters
// -------------------------------------------------------------------------------

bool TKestoMemo::CaretAtParEnd() {
    return fcp->GetOffset() >= GetParLength(*fcp->Par());
}

String TKestoMemo::SmartTabText() {
    if (fWordWrap) return String(1, u'\t');
    const int32_t Par = fcp->GetParNb();
    if (Par == 0) return String();
    const int32_t c = OffsetToCol(fcp->Par(), fcp->GetOffset(), fTabStops, PassCodes()) +
                      int32_t(fExtraCols.size());
    for (int32_t q = Par - 1; q >= 0; --q) {
        pParInfo P = fParagraphs->getParPointers(q);
        const int32_t Len = GetParLength(*P);
        if (OffsetToCol(P, Len, fTabStops, PassCodes()) <= c) continue;
        int32_t k = ColToOffset(P, c, fTabStops, PassCodes());
        while (k < Len && !IsBlank(Char(ksChar(P->ParText[k])))) ++k;
        while (k < Len && IsBlank(Char(ksChar(P->ParText[k])))) ++k;
        const int32_t n = OffsetToCol(P, k, fTabStops, PassCodes()) - c;
        return String(size_t(std::max(n, 0)), u' ');
    }
    return String();
}

void TKestoMemo::AutoIndentBreak() {
    String Ref;
    for (int32_t l = fcp->GetLineNb(); l >= 0; --l) {
        Ref = getLineString(l);
        if (!Ref.empty()) break;
    }
    int32_t i = 0;
    while (i < int32_t(Ref.size()) && IsBlank(Ref[size_t(i)])) ++i;
    i = std::min(i, SelCol());
    if (fOptions.Contains(ksoDiscardTrailingSpaces) && CaretAtParEnd()) {
        // The indentation stays virtual until something is typed after it.
        SetSelText(u"\r\n");
        fExtraCols.clear();
        for (int32_t k = 0; k < i; ++k) {
            if (fTabStops > 0 && Ref[size_t(k)] == u'\t')
                fExtraCols.append(size_t(fTabStops), u' ');
            else
                fExtraCols += u' ';
        }
        UpdateCaret();
    } else {
        SetSelText(u"\r\n" + Ref.substr(0, size_t(i)));
    }
}

void TKestoMemo::KeyPress(Char& Key) {
    // The inherited handler and its event may take the key.
    TksFormatMemo::KeyPress(Key);
    // The inherited handler may consume the key by setting it to zero.
    if (Key == 0) return;
    // A key that ended a block operation types nothing.
    if (fBlockOperation) {
        fBlockOperation = false;
        return;
    }
    // No typing while locked, dragging, display-only, or read-only (except copying).
    if (fLockedCount > 0 || fDragging || fDisplayOnly || (fReadOnly && Key != 3)) return;
    // Scrolling from here on follows the user's typing.
    TFlagGuard UserScroll(fInternalScroll, true);

    // A surrogate pair arrives as two characters; it enters the text as one.
    String Typed(1, Key);
    // The first half waits for the next call. If no low half follows, it is inserted alone before
    // the new key is handled, so typed input is not lost.
    if (IsHighSurrogate(Key)) {
        fPendingHighSurrogate = Key;
        return;
    }
    if (fPendingHighSurrogate != 0) {
        const Char High = fPendingHighSurrogate;
        fPendingHighSurrogate = 0;
        if (IsLowSurrogate(Key))
            Typed.insert(Typed.begin(), High);
        else
            SetSelText(String(1, High));
    }

    // The excluded control codes are Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X. They concern the selection
    // itself, which PrepareKeepBlock would have replaced by the caret.
    const bool Keep =
        fOptions.Contains(ksoNoOverwriteBlocks) && Key != 1 && Key != 3 && Key != 22 && Key != 24;
    TKestoNavigator* Nav1 = nullptr;
    TKestoNavigator* Nav2 = nullptr;
    TPoint Cols{};
    if (Keep) PrepareKeepBlock(Nav1, Nav2, Cols);
    try {
        const bool Discard = fOptions.Contains(ksoDiscardTrailingSpaces);
        if (Key <= 30 || Key == 127) {
            // Control characters: the ones that are commands.
            switch (Key) {
                // Leaving from here and from the next case skips EndKeepBlock. That is possible
                // because Keep is false for both keys, so no navigators or lock are pending.
                case 1:
                    SelectAll();
                    return;
                case 3:
                    return;  // copying belongs to the clipboard commands
                case 5:
                    if (WindowReady()) Invalidate();
                    CheckIntegrity();
                    break;
                case 9:
                    // A smart tab does not replace an ordinary selection: the selected text is
                    // inserted again with the blanks behind it.
                    if (fOptions.Contains(ksoSmartTabs)) {
                        if (fBlockSelection && fSelLen != 0)
                            SmartTabBlock();
                        else
                            SetSelText(SelText() + SmartTabText());
                    } else if (fSelLen == 0 && Discard && CaretAtParEnd()) {
                        fExtraCols += u'\t';
                        UpdateCaret();
                    } else {
                        SetSelText(u"\t");
                    }
                    break;
                case 13:
                    // When overwriting, Enter moves to the next visible line without breaking the
                    // current one. Only on the last line is there nowhere to go, so a break is
                    // added at the end of the text.
                    if (fOverWrite && fSelLen == 0) {
                        if (fcp->GetLineNb() >= LineCount() - 1) {
                            SetSelStart(CharCount());
                            SetSelText(u"\r\n");
                        } else {
                            ftmpnav2->SetVisibleLineNumber(fcp->getVisibleLineNumber() + 1);
                            SetSelStart(ftmpnav2->Pos());
                        }
                    } else if (fSelLen == 0 && fOptions.Contains(ksoAutoIndent)) {
                        AutoIndentBreak();
                    } else {
                        SetSelText(u"\r\n");
                    }
                    break;
                default:
                    break;
            }
        } else {
            // A typed character; in overwrite mode it replaces the one after the caret.
            if (fOverWrite && fSelLen == 0 && !CaretAtParEnd()) {
                // The character replaced is a whole one: both halves of a pair go.
                const int32_t Off = fcp->GetOffset();
                pParInfo P = fcp->Par();
                const int32_t Len = GetParLength(*P);
                const bool Pair = Off + 1 < Len && IsHighSurrogate(P->ParText[Off]) &&
                                  IsLowSurrogate(P->ParText[Off + 1]);
                SetSelLength(Pair ? 2 : 1);
            }
            // The selection made just above for overwriting makes this test fail, so a space
            // replaces a character and becomes virtual only at the paragraph end.
            if (Key == u' ' && fSelLen == 0 && Discard && CaretAtParEnd()) {
                fExtraCols += u' ';
                UpdateCaret();
            } else {
                SetSelText(Typed);
            }
        }
    } catch (...) {
        AbandonKeepBlock(Nav1, Nav2);
        throw;
    }
    // A kept block takes its place around the new text; the caret stays in view.
    if (Nav1) EndKeepBlock(Nav1, Nav2, Cols);
    ScrollInView();
    // Unless a key-up has been recorded, the window repaints at once.
    if (fReceivedKeyUp)
        fReceivedKeyUp = false;
    else if (WindowReady())
        Update();
}

// ---- Column blocks
// ------------------------------------------------------------------------------------

void TKestoMemo::InsertBlock(const String& Block) {
    TKestoNavigator* Nav1 = nullptr;
    TKestoNavigator* Nav2 = nullptr;
    TPoint Cols{};
    if (fOptions.Contains(ksoNoOverwriteBlocks)) PrepareKeepBlock(Nav1, Nav2, Cols);
    // Rows of the block: CR LF, CR or LF end each.
    std::vector<String> Rows(1);
    for (size_t k = 0; k < Block.size(); ++k) {
        const Char c = Block[k];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && k + 1 < Block.size() && Block[k + 1] == u'\n') ++k;
            Rows.emplace_back();
        } else {
            Rows.back() += c;
        }
    }
    // A final line end closes the last row and does not open another: "ab", CR LF, "cd", CR LF
    // gives two rows.
    if (Rows.size() > 1 && Rows.back().empty()) Rows.pop_back();
    try {
        TUpdateGuard Lock(this);
        // At least 1, as it is a divisor below.
        const int32_t SW = std::max<int32_t>(1, fSpaceWidth);
        const int64_t X = int64_t(fcp->GetDisplayX()) + int64_t(fExtraCols.size()) * SW;
        // The column is derived from pixels: with a space width of 8, a display position of 40 and
        // equal origin and margin, b is 5. The sum is formed in 64 bits so that many virtual
        // blanks cannot overflow it.
        const int32_t b = int32_t(std::max<int64_t>(0, (X + LeftOrigin() - LeftMargin()) / SW));
        const int32_t FirstPar = fcp->GetParNb();
        for (size_t k = 0; k < Rows.size(); ++k) {
            const int32_t p = FirstPar + int32_t(k);
            if (p >= ParagraphCount()) {
                SetSelStart(CharCount());
                SetSelTextBuf(u"\r\n");
            }
            pParInfo P = fParagraphs->getParPointers(p);
            const int32_t Off = ColToOffset(P, b, fTabStops, PassCodes());
            const int32_t Have = OffsetToCol(P, Off, fTabStops, PassCodes());
            SetSelStart(P->StartOffset + Off);
            // A paragraph too short for the column is filled up first: if it ends at column 3 and
            // b is 5, two spaces precede the row.
            const String Fill(size_t(std::max(0, b - Have)), u' ');
            SetSelText(Fill + Rows[k]);
        }
    } catch (...) {
        AbandonKeepBlock(Nav1, Nav2);
        throw;
    }
    if (Nav1) EndKeepBlock(Nav1, Nav2, Cols);
    if (fLockedCount == 0) ScrollInView();
}

// Rebuilds a column block from paragraph numbers and columns, which stay valid after edits that
// shift all offsets. A negative block has its caret at the stop end, and a range of length zero is
// not marked as a block.
void TKestoMemo::ReselectColumnBlock(int32_t StartPar, int32_t StopPar, int32_t StartCol,
                                     int32_t StopCol, bool Negative) {
    pParInfo P0 = fParagraphs->getParPointers(StartPar);
    pParInfo P1 = fParagraphs->getParPointers(StopPar);
    const int32_t Left = std::min(StartCol, StopCol), Right = std::max(StartCol, StopCol);
    const int32_t a = P0->StartOffset + ColToOffset(P0, Left, fTabStops, PassCodes());
    const int32_t b = P1->StartOffset + ColToOffset(P1, Right, fTabStops, PassCodes());
    fSelStart->SetPos(std::min(a, b));
    fSelStop->SetPos(std::max(a, b));
    fSelLen = (fSelStop->Pos() - fSelStart->Pos()) * (Negative ? -1 : 1);
    fcp = Negative ? fSelStop : fSelStart;
    fBlockStartCol = StartCol;
    fBlockStopCol = StopCol;
    fBlockSelection = fSelLen != 0;
    fExtraCols.clear();
}

void TKestoMemo::SmartTabBlock() {
    // The blanks a smart tab gives at the caret follow every row's cell.
    const String Blanks = SmartTabText();
    if (Blanks.empty()) return;
    // The block is copied to locals because every SetSelTextBuf call below resets the selection.
    // The blanks go in behind the right column, so both columns still describe the same cells
    // afterwards.
    const int32_t StartCol = fBlockStartCol, StopCol = fBlockStopCol;
    const int32_t Right = std::max(StartCol, StopCol);
    const int32_t P0 = fSelStart->GetParNb(), P1 = fSelStop->GetParNb();
    const bool Negative = fSelLen < 0;
    {
        TUpdateGuard Lock(this);
        for (int32_t p = P0; p <= P1; ++p) {
            pParInfo P = fParagraphs->getParPointers(p);
            const int32_t Off = ColToOffset(P, Right, fTabStops, PassCodes());
            const int32_t Have = OffsetToCol(P, Off, fTabStops, PassCodes());
            if (Have < Right) continue;  // a short row has no cell to follow
            SetSelStart(P->StartOffset + Off);
            SetSelTextBuf(Blanks.c_str());
        }
        ReselectColumnBlock(P0, P1, StartCol, StopCol, Negative);
    }
    UpdateCaret();
}

}  // namespace kesto
