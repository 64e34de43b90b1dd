// TKestoMemo painting: each display line is composed in the one-line bitmap (background,
// alignment, justification, runs of equal attributes, tabs, marks, special underline, the
// selection in colour or invert mode) and copied to the window once; below the text the
// end-of-text mark and the right line. The window's lines are kept as pictures with the key
// they were drawn from (LineImages.h), so an unchanged line is copied, not drawn again.
// DrawLines uses the same line composer on an outside canvas.
#include <algorithm>
#include <cmath>

#include "memo/Memo.h"
#include "support/format/Formatter.h"
#include "support/format/StyleRuns.h"

namespace kesto {

namespace {

// INT32_MAX is larger than real offsets, so tests such as e >= L.Start or e > ParLen work without
// a special case for a selection that goes on into a later paragraph. PaintLine also uses kNoX - 1
// as a second marker, for a selection that runs to the right edge.
constexpr int32_t kNoX = INT32_MAX;  // "no selection x" / "selection end in a later paragraph"
constexpr Char kTabMark = 0x00BB;
constexpr Char kParMark = 0x00B6;

// Three different values count as "not set"; testing one of them alone would let the other two
// through as real colours.
inline bool NoColor(int32_t C) { return C == -1 || C == int32_t(clNone) || C == ksColorNone; }

// Takes the rectangle by value because ksRect16 changes its argument in place; this way a
// temporary can be adjusted inside a call to FillRect or InvertRect.
TRect Rect16(TRect R) {
    ksRect16(R);
    return R;
}

// Pattern period of a pen style, so that dashes stay fixed to the text while it scrolls.
int32_t PenPeriod(TPenStyle S) {
    switch (S) {
        case psDash: return 24;
        case psDot: return 6;
        case psDashDot:
        case psDashDotDot: return 24;
        // A period of 1 makes the remainder in WMPaint zero, so a pen without a listed pattern
        // starts exactly at the top of the update area.
        default: return 1;
    }
}

}  // namespace

// Composes lines on a canvas. One instance serves one paint message or one DrawLines call.
class TksLinePainter {
public:
    // Options and selection are copied once here, so a painter must not be kept across a change to
    // either. The caller may overwrite fWinY, fBoxX and fLeftOrigin afterwards, before it calls
    // PaintLine.
    TksLinePainter(TKestoMemo* M, TCanvas* C, int32_t TextWidth, bool Window) : fM(M), fC(C), fTW(TextWidth) {
        fWindow = Window;
        fLH = std::max(1, M->fLineHeight);
        fSF = M->StaticFormat();
        fShow = M->fShowNonPrintChars;
        fColorMode = M->fOptions.Contains(ksoWindowsSelColors);
        fFullLine = M->fOptions.Contains(ksoFullLineSelect);
        fKeepParBack = M->fOptions.Contains(ksoKeepParBackgnd);
        // A selection of non-zero length is left out just when the memo hides selections and has
        // no focus.
        fSelOn = M->fSelLen != 0 && (!M->fHideSelection || M->HasFocusNow());
        fFocusSel = fSelOn;
        if (fSelOn) {
            fSelStartPos = M->fSelStart->Pos();
            fSelStopPos = M->fSelStop->Pos();
            fSelStartPar = M->fSelStart->GetParNb();
            fSelStopPar = M->fSelStop->GetParNb();
            fSelStartOff = M->fSelStart->GetOffset();
            fSelStopOff = M->fSelStop->GetOffset();
            if (M->fBlockSelection) {
                fBlock = true;
                // A block can be dragged in either direction, so the columns are ordered first.
                // With columns 3 and 8, a space width of 8, a left margin of 4 and no scrolling,
                // the block covers x 28 to 68.
                const int32_t L = std::min(M->fBlockStartCol, M->fBlockStopCol);
                const int32_t R = std::max(M->fBlockStartCol, M->fBlockStopCol);
                fBlockL = Clamp32(int64_t(L) * M->fSpaceWidth + M->fLeftMargin - M->fDisplayLeft);
                fBlockR = Clamp32(int64_t(R) * M->fSpaceWidth + M->fLeftMargin - M->fDisplayLeft);
                fBlockLCol = L;
                fBlockRCol = R;
            }
        }
        // The navigator belongs to the memo and is created on first use; the painter borrows it.
        // Painting moves it, so its position can't be relied on after a call to PaintLine.
        if (!M->fPaintNav) M->fPaintNav = new TKestoNavigator(M);
        fNav = M->fPaintNav;
        fLeftOrigin = M->fDisplayLeft;
    }

    // Draws line Index of paragraph ParNb (record P) with its top at Top on the canvas.
    void PaintLine(int32_t ParNb, const ParInfo& P, int32_t Index, int32_t Top) {
        Prepare(ParNb, P, Index, Top);
        Compose();
    }
    // The same in two steps: what the line is drawn from, then the drawing, on the canvas
    // in force (SetCanvas may choose another one in between).
    void Prepare(int32_t ParNb, const ParInfo& P, int32_t Index, int32_t Top);
    void Compose();
    void SetCanvas(TCanvas* C) { fC = C; }
    // Everything the prepared line's pixels depend on beyond the control-wide state.
    void LineKey(TksPaintKey& K);
    // The control-wide state every line is drawn with (fonts, colours, options, geometry).
    void LookKey(TksPaintKey& K) const;

    // The line's y in the window (for the background picture), the x of the text area on
    // the canvas and the horizontal scroll offset in force.
    int32_t fWinY = 0;
    int32_t fBoxX = 0;
    int32_t fLeftOrigin = 0;

private:
    // The selection's x range on a line (kNoX: none; kNoX - 1 on the right: to the edge) and
    // whether it covers the paragraph's end.
    struct TLineSelection {
        int32_t L = kNoX, R = kNoX;
        bool ParEnd = false;
        bool Has() const { return L != kNoX; }
        int32_t Right(int32_t Edge) const { return R >= kNoX - 1 ? Edge : R; }
    };

    void BeginLine(const ParInfo& P, int32_t Index, int32_t Top);
    void PaintBackground();
    void PlaceText();
    TLineSelection LineSelection(int32_t ParNb);
    void BlockSelection(int32_t s, TLineSelection& S);
    void PlainSelection(int32_t ParNb, int32_t s, int32_t e, TLineSelection& S);
    void PrefillSelection(const TLineSelection& S);
    void FillSelBack(const TRect& R);
    void PaintRuns(int32_t Index);
    void PaintParagraphMark(TLineSelection& S);
    void FinishSelection(const TLineSelection& S);
    void SetColors();
    void EnterStyle(const TksStyleRun& R);
    bool InSelection(int32_t i) const { return i >= fSelS && i < fSelE; }
    void TrackSelection(int32_t i);
    void PaintRunText(int32_t From, int32_t To);
    void PaintTab();
    void PutRun(int32_t From, int32_t To);
    void CloseWavy(int32_t X);
    int32_t TextBegin(const LineInfo& L) const;
    int32_t TextEnd(const LineInfo& L, bool LastLine) const;
    int32_t DisplayXAt(int32_t ParNb, int32_t Offset);

    TKestoMemo* fM;
    TCanvas* fC;
    int32_t fTW;
    bool fWindow = true;
    int32_t fLH = 1;
    bool fSF = false;
    TksNonPrintChars fShow;
    bool fColorMode = false, fFullLine = false, fKeepParBack = false;
    bool fSelOn = false, fFocusSel = false, fBlock = false;
    int32_t fSelStartPos = 0, fSelStopPos = 0, fSelStartPar = 0, fSelStopPar = 0, fSelStartOff = 0, fSelStopOff = 0;
    int32_t fBlockL = 0, fBlockR = 0, fBlockLCol = 0, fBlockRCol = 0;
    TKestoNavigator* fNav = nullptr;

    // Per line.
    const ParInfo* fP = nullptr;
    int32_t fIndex = 0;
    TLineSelection fSel;
    PCChar fT = nullptr;
    LineInfo fLine;
    bool fLastLine = false;
    int32_t fParLen = 0;
    int32_t fX0 = 0;    // where the line's text begins on the canvas
    int32_t fBase = 0;  // the base line on the canvas
    int32_t fTabWidth = 1;  // 0: tabs take no room
    bool fJustOn = false, fJustActive = false;
    int32_t fJustExtra = 0;
    // The style of the run being drawn.
    TKestoFontStyles fStatic;
    const DynInfoRec* fDynRec = nullptr;
    TKestoFontStyles fCombined;
    // -1 can't equal a key masked with 0x2F, so resetting it at the start of a line forces the
    // font to be set at the first state change.
    int32_t fFontKey = -1;
    bool fUpper = false;
    bool fInSel = false;
    int32_t fSelS = -1, fSelE = -1;  // selected offsets of this line in colour mode
    // The x where the open special underline began; INT32_MIN means that none is open.
    int32_t fWavyX = INT32_MIN;
    int32_t fTop = 0;
    int32_t fRight = 0;
    int32_t fParFore = -1;
    bool fSpaces = false;
    bool fTrimTrailing = false;
    int32_t fLineStop = 0;
};

// Moves the shared navigator. Offset may be kNoX, since it is cut to the paragraph length. The
// navigator's x already has fDisplayLeft taken off, so that is added back before the painter's own
// origin is subtracted: x 20 at scroll offset 100 becomes 120 when fLeftOrigin is 0. In a window
// the two offsets cancel out.
int32_t TksLinePainter::DisplayXAt(int32_t ParNb, int32_t Offset) {
    pParInfo P = fM->IParList()->ParAt(ParNb);
    fNav->SetPos(P->StartOffset + std::min(Offset, GetParLength(*P)));
    return Clamp32(int64_t(fNav->GetDisplayX()) + fM->fDisplayLeft - fLeftOrigin);
}

// Gives the x of the line's first character without fBoxX, which the callers add. A justified line
// starts at the left margin whatever the alignment. Centred, with a width of 400, margins of 10
// and a LineWidth of 200, the start is 10 + 180 / 2 = 100.
int32_t TksLinePainter::TextBegin(const LineInfo& L) const {
    const TKestoMemo* M = fM;
    const int32_t W = fTW, LW = L.LineWidth;
    const bool Just = M->Justified() && L.JustifyStart < L.Stop;
    int64_t x;
    if (Just || M->Alignment() == taLeftJustify)
        x = M->fLeftMargin;
    else if (M->Alignment() == taRightJustify)
        x = int64_t(W) - M->fRightMargin - LW;
    else
        x = int64_t(M->fLeftMargin) + (int64_t(W) - M->fLeftMargin - M->fRightMargin - LW) / 2;
    return Clamp32(x - fLeftOrigin);
}

// Counterpart of TextBegin for the right end of a selection that runs past the line. The end is
// placed with TotalWidth while the alignment is worked out with LineWidth: in the centred example
// of 400, margins 10 and LineWidth 200, a TotalWidth of 210 gives 400 - 10 - 200 + 210 - 90 = 310.
int32_t TksLinePainter::TextEnd(const LineInfo& L, bool LastLine) const {
    const TKestoMemo* M = fM;
    const int64_t W = fTW, LW = L.LineWidth, TW = L.TotalWidth;
    const bool Just = M->Justified() && !LastLine;
    int64_t x;
    if (M->Alignment() == taLeftJustify && !Just)
        x = M->fLeftMargin + TW;
    else if (M->Alignment() == taRightJustify || Just)
        x = W - M->fRightMargin - LW + TW;
    else
        x = W - M->fRightMargin - LW + TW - (W - M->fLeftMargin - M->fRightMargin - LW) / 2;
    return Clamp32(x - fLeftOrigin);
}

// Later sources override earlier ones: the paragraph or font colour, or the highlight pair, then
// the dynamic colours where the paragraph sets none, and last the selection colours. It reads
// fStatic, fDynRec and fInSel, so UpdateState has to bring those up to date first.
void TksLinePainter::SetColors() {
    TKestoMemo* M = fM;
    const int32_t f = fParFore;
    // The paragraph background takes part only when the option to keep it is on. Otherwise b stays
    // unset and a dynamic background is drawn over the paragraph's own.
    const int32_t b = fKeepParBack ? kssGetParBackgnd(*fP) : -1;
    TColor Text;
    int32_t Back = -1;
    if (fStatic.Contains(kfsHighlight)) {
        Text = M->fHTColor;
        Back = int32_t(M->fHBColor);
    } else {
        Text = NoColor(f) ? M->Font()->Color() : TColor(f);
    }
    const DynInfoRec* D = fDynRec;
    // A record with both colours zero is taken as carrying no colours. Once one of them is
    // non-zero, both are judged separately by NoColor.
    if (D && D->IsActive() && (D->Foregnd != 0 || D->Backgnd != 0)) {
        if (!NoColor(D->Foregnd) && NoColor(f)) Text = TColor(D->Foregnd);
        if (!NoColor(D->Backgnd) && NoColor(b)) Back = D->Backgnd;
    }
    if (fColorMode && fInSel && fFocusSel) {
        Text = M->fSelTextColor;
        // PaintLine has already filled the selected area, so the text goes over it without a
        // background of its own.
        Back = -1;
    }
    fC->Font()->SetColor(Text);
    if (Back == -1 || NoColor(Back)) {
        // The brush style is also a signal to PaintLine: a clear brush tells it not to fill the
        // gap that a tab leaves.
        fC->Brush()->SetStyle(bsClear);
        fC->SetBkMode(TRANSPARENT);
    } else {
        fC->Brush()->SetColor(TColor(Back));
        fC->Brush()->SetStyle(bsSolid);
        fC->SetBkMode(OPAQUE);
    }
}

void TksLinePainter::CloseWavy(int32_t X) {
    if (fWavyX == INT32_MIN) return;
    TPen Saved;
    Saved.Assign(fC->Pen());
    // The pen position is also the text position, because PaintLine sets TA_UPDATECP. Without
    // restoring it, the next run would start wherever the wave ended.
    const TPoint Pen = fC->PenPos();
    fC->SetPen(fM->fSpecUnderlinePen.get());
    WavyLine(fC, fWavyX, X, fTop + fM->fWavyLinePos, fM->fWavyLineAmplitude);
    fC->SetPen(&Saved);
    fC->SetPenPos(Pen);
    fWavyX = INT32_MIN;
}

// Takes over the style of a run, or of the line's end: font, colours, upper case and the
// special underline, which opens or closes at the pen.
void TksLinePainter::EnterStyle(const TksStyleRun& R) {
    TKestoMemo* M = fM;
    fStatic = R.Static;
    fDynRec = R.Dyn;
    fCombined = R.Style;
    fUpper = M->KeywordsUpperCase() && R.Keyword();
    const int32_t X = fC->PenPos().X;
    if (R.SpecialUnderline() && fWavyX == INT32_MIN)
        fWavyX = X;
    else if (!R.SpecialUnderline() && fWavyX != INT32_MIN)
        CloseWavy(X);
    if (fColorMode && fSelS >= 0) fInSel = InSelection(R.Start);
    const int32_t Key = fCombined.Bits() & 0x2F;
    if (Key != fFontKey) {
        fFontKey = Key;
        M->SetupFont(fC->Font(), TKestoFontStyles::FromBits(uint8_t(Key)));
    }
    SetColors();
}

// In colour mode, entering or leaving the selection changes the run colours.
void TksLinePainter::TrackSelection(int32_t i) {
    if (!fColorMode || fSelS < 0) return;
    const bool In = InSelection(i);
    if (In == fInSel) return;
    fInSel = In;
    SetColors();
}

// The text of one run: pieces cut at tabs and, in colour mode, at the selection's ends.
void TksLinePainter::PaintRunText(int32_t From, int32_t To) {
    for (int32_t i = From; i < To;) {
        TrackSelection(i);
        if (fT[i] == 9) {
            PaintTab();
            ++i;
            if (fJustOn && !fJustActive && i >= fLine.JustifyStart) {
                fC->SetTextJustification(fJustExtra, fLine.Spaces);
                fJustActive = true;
            }
            continue;
        }
        int32_t End = To;
        if (fSelS >= 0) {
            if (fSelS > i) End = std::min(End, fSelS);
            if (fSelE > i) End = std::min(End, fSelE);
        }
        int32_t j = i;
        while (j < End && fT[j] != 9) ++j;
        PutRun(i, j);
        i = j;
    }
}

// A tab: its mark when shown, the run background up to the next stop, the pen to the stop.
void TksLinePainter::PaintTab() {
    TCanvas* C = fC;
    const int32_t X = C->PenPos().X;
    if (fShow.Contains(ksNPTab)) {
        TPoint Pt = C->PenPos();
        PutText(C, Pt, &kTabMark, 1, 1, INT32_MAX, false, 0, false);
        C->MoveTo(Pt.X, Pt.Y);
    }
    const int32_t Next =
        fTabWidth <= 0 ? X : Clamp32((int64_t(X) - fX0) / fTabWidth * fTabWidth + fTabWidth + fX0);
    if (C->Brush()->Style() != bsClear && Next > X)
        C->FillRect(Rect16(TRect{X, fTop, std::min(Next, fTW + fBoxX), fTop + fLH}));
    C->MoveTo(Next, fBase);
}

// Draws the characters From to To - 1 at the pen position and leaves the pen where the run ends.
// All characters of the run must share one state, since nothing is looked up per character.
void TksLinePainter::PutRun(int32_t From, int32_t To) {
    if (To <= From) return;
    int32_t n = To - From;
    // Just the run that reaches the end of a wrapped line loses its trailing spaces. If it
    // consists of spaces alone, nothing is drawn and the pen stays where it is.
    if (fTrimTrailing && To == fLineStop)
        while (n > 0 && fT[From + n - 1] == u' ') --n;
    if (n <= 0) return;
    TPoint Pt = fC->PenPos();
    int32_t Extra = 0;
    if (fSpaces) {
        TSize Sz;
        static const Char Dot = 0x00B7;
        const int32_t Dw = fC->GetTextExtentPoint32(&Dot, 1, Sz) ? Sz.cx : 0;
        const int32_t Sw = fC->GetTextExtentPoint32(u" ", 1, Sz) ? Sz.cx : 0;
        // With a space 8 wide and a dot 5 wide Extra is 3, which keeps the text at the same x
        // whether spaces are shown or not.
        Extra = Sw - Dw;  // the dot advances as far as the space it stands for
    }
    PutText(fC, Pt, fT + From, n, fM->fMaxOneShotChars, fRight, fSpaces, Extra, fUpper);
    fC->MoveTo(Pt.X, Pt.Y);
}

void TksLinePainter::Prepare(int32_t ParNb, const ParInfo& P, int32_t Index, int32_t Top) {
    BeginLine(P, Index, Top);
    fIndex = Index;
    fSel = LineSelection(ParNb);
}

void TksLinePainter::Compose() {
    if (fWindow) PaintBackground();
    PlaceText();
    TLineSelection S = fSel;
    PrefillSelection(S);
    PaintRuns(fIndex);
    PaintParagraphMark(S);
    FinishSelection(S);
}

namespace {

template <class... T>
void Push(TksPaintKey& K, T... V) {
    (K.push_back(uint32_t(V)), ...);
}

void PushFont(TksPaintKey& K, const TFont* F) {
    const auto& N = F->Name();
    K.push_back(uint32_t(N.size()));
    for (auto c : N) K.push_back(uint32_t(c));
    Push(K, F->Height(), F->Style().Bits(), F->Color(), F->Charset(), F->Pitch(), F->Quality(), F->PixelsPerInch());
}

void PushRun(TksPaintKey& K, const TksStyleRun& R) {
    const DynInfoRec& D = *R.Dyn;
    Push(K, R.Start, R.Stop, R.Codes, R.Static.Bits(), R.Style.Bits(), D.IsActive(), D.Foregnd, D.Backgnd, R.Keyword());
}

}  // namespace

void TksLinePainter::LineKey(TksPaintKey& K) {
    const LineInfo& L = fLine;
    K.clear();
    Push(K, L.Start, L.Stop, L.LineWidth, L.TotalWidth, L.Spaces, L.JustifyStart, fLastLine, fParFore,
         kssGetParBackgnd(*fP));
    Push(K, fSel.L, fSel.R, fSel.ParEnd, fSelS, fSelE);
    for (int32_t i = L.Start; i < L.Stop; ++i) K.push_back(uint32_t(fT[i]));
    TksStyleRuns Runs = TksStyleRuns::Line(*fM, *fP, fIndex);
    for (TksStyleRun R; Runs.Next(R);) PushRun(K, R);
    PushRun(K, Runs.Here());
}

void TksLinePainter::LookKey(TksPaintKey& K) const {
    const TKestoMemo* M = fM;
    const TPen* U = M->fSpecUnderlinePen.get();
    K.clear();
    Push(K, fTW, fLH, M->fLineBase, fLeftOrigin, fBoxX, fSF, fShow.Bits(), fColorMode, fFullLine, fKeepParBack,
         fFocusSel, fBlock, M->Color(), M->fSelBackColor, M->fSelTextColor, M->fHTColor, M->fHBColor, M->fLeftMargin,
         M->fRightMargin, M->Alignment(), M->Justified(), M->TabStops(), M->fSpaceWidth, M->KeywordsUpperCase(),
         M->WordWrap(), M->fMaxOneShotChars, M->fShowEndParSelected, U->Color(), U->Style(), U->Width(), U->Mode(),
         M->fWavyLinePos, M->fWavyLineAmplitude);
    PushFont(K, const_cast<TKestoMemo*>(M)->Font());
    PushFont(K, M->fAltFont.get());
}

void TksLinePainter::BeginLine(const ParInfo& P, int32_t Index, int32_t Top) {
    fP = &P;
    fT = P.ParText;
    fLine = ksParLine(P, Index);
    fLastLine = Index == GetLineCount(P) - 1;
    fParLen = GetParLength(P);
    fTop = Top;
    fLineStop = fLine.Stop;
    fParFore = kssGetParForegnd(P);
    fSpaces = fShow.Contains(ksNPSpace);
    fTrimTrailing = !fLastLine && fM->WordWrap() && !fSpaces;
}

// The paragraph's own background colour, else the control's colour or picture.
void TksLinePainter::PaintBackground() {
    TKestoMemo* M = fM;
    const int32_t PB = kssGetParBackgnd(*fP);
    const bool Own = !NoColor(PB);
    const bool Pic = !Own && M->fBackground->Width() > 0 && M->fBackground->Height() > 0;
    M->BackgroundFill(fC, TRect{0, 0, fTW, fLH}, Pic, M->fFixedBMPBackground, fWinY, M->fBackground->Height(),
                      M->fBackground->Width(), Own ? TColor(PB) : M->Color());
}

// The pen at the aligned start of the text, justification on from the line's start when no
// tab comes first.
void TksLinePainter::PlaceText() {
    TKestoMemo* M = fM;
    TCanvas* C = fC;
    const LineInfo& L = fLine;
    // Output stops at the right edge of the line: a limit shifted by LeftOrigin would hide
    // the runs of a line scrolled sideways.
    fRight = Clamp32(int64_t(fTW) + fBoxX);
    fX0 = TextBegin(L) + fBoxX;
    fBase = fTop + M->fLineBase;
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(fX0, fBase);
    fJustOn = M->Justified() && L.Spaces > 0;
    fJustExtra = Clamp32(int64_t(fTW) - M->fLeftMargin - M->fRightMargin - L.LineWidth);
    fJustActive = false;
    if (fJustOn && L.JustifyStart <= L.Start) {
        C->SetTextJustification(fJustExtra, L.Spaces);
        fJustActive = true;
    } else {
        C->SetTextJustification(0, 0);
    }
}

// The selection's x range on this line and, in colour mode, its offsets (fSelS, fSelE).
TksLinePainter::TLineSelection TksLinePainter::LineSelection(int32_t ParNb) {
    TLineSelection S;
    fSelS = fSelE = -1;
    fInSel = false;
    if (fSelOn && ParNb >= fSelStartPar && ParNb <= fSelStopPar) {
        const int32_t s = ParNb == fSelStartPar ? fSelStartOff : -1;
        const int32_t e = ParNb == fSelStopPar ? fSelStopOff : kNoX;
        if (fBlock)
            BlockSelection(s, S);
        else if (e >= fLine.Start)
            PlainSelection(ParNb, s, e, S);
    }
    if (!fColorMode) fSelS = fSelE = -1;
    return S;
}

void TksLinePainter::BlockSelection(int32_t s, TLineSelection& S) {
    const LineInfo& L = fLine;
    if (L.Stop < s) return;
    S.L = fBlockL + fBoxX;
    S.R = fBlockR + fBoxX;
    if (!fColorMode) return;
    fSelS = std::max(L.Start, ColToOffset(fP, fBlockLCol, fM->TabStops(), fM->PassCodes()));
    fSelE = std::min(L.Stop, ColToOffset(fP, fBlockRCol, fM->TabStops(), fM->PassCodes()));
    if (fSelE <= fSelS) fSelS = fSelE = -1;
}

void TksLinePainter::PlainSelection(int32_t ParNb, int32_t s, int32_t e, TLineSelection& S) {
    const LineInfo& L = fLine;
    if (L.Start < s) {
        if (!(s < L.Stop || (s == L.Stop && s == fParLen && e == kNoX))) return;
        S.L = DisplayXAt(ParNb, s) + fBoxX;
    } else if (L.Stop >= s) {
        S.L = TextBegin(L) + fBoxX;
    } else {
        return;
    }
    if (e < L.Stop || (e == L.Stop && fLastLine))
        S.R = DisplayXAt(ParNb, e) + fBoxX;
    else if (fFullLine)
        S.R = kNoX - 1;
    else
        S.R = TextEnd(L, fLastLine) + fBoxX;
    if (S.R < S.L) S.R = S.L;
    fSelS = std::max(L.Start, s);
    fSelE = std::min(L.Stop, e == kNoX ? L.Stop + 1 : e);
    S.ParEnd = fLastLine && e > fParLen;
}

// In colour mode the selected range is filled before any text.
void TksLinePainter::PrefillSelection(const TLineSelection& S) {
    const int32_t Right = S.Right(fTW + fBoxX);
    if (!fColorMode || !S.Has() || Right <= S.L) return;
    FillSelBack(TRect{S.L, fTop, Right, fTop + fLH});
}

void TksLinePainter::FillSelBack(const TRect& R) {
    fC->Brush()->SetColor(fM->fSelBackColor);
    fC->Brush()->SetStyle(bsSolid);
    fC->FillRect(Rect16(R));
}

void TksLinePainter::PaintRuns(int32_t Index) {
    TKestoMemo* M = fM;
    fWavyX = INT32_MIN;
    fFontKey = -1;
    fTabWidth = [&] {
        const int32_t T = M->TabStops();
        if (T == 0) return 0;  // tabs take no room, as in layout and for the caret
        const int64_t W = T > 0 ? int64_t(T) * M->fSpaceWidth : -int64_t(T);
        return int32_t(std::clamp<int64_t>(W, 1, INT32_MAX));
    }();
    TksStyleRuns Runs = TksStyleRuns::Line(*M, *fP, Index);
    for (TksStyleRun R; Runs.Next(R);) {
        if (R.Codes) continue;
        EnterStyle(R);
        PaintRunText(R.Start, R.Stop);
    }
    // The paragraph mark is drawn in the style in force at the line's end.
    EnterStyle(Runs.Here());
    CloseWavy(fC->PenPos().X);
    fC->SetTextJustification(0, 0);
}

// The paragraph mark after the last line; a selected paragraph end covers it.
void TksLinePainter::PaintParagraphMark(TLineSelection& S) {
    TCanvas* C = fC;
    if (!fLastLine || !fShow.Contains(ksNPReturn)) return;
    const int32_t MarkL = C->PenPos().X;
    TPoint Pt = C->PenPos();
    PutText(C, Pt, &kParMark, 1, 1, INT32_MAX, false, 0, false);
    const int32_t MarkR = Pt.X;
    if (!S.ParEnd || fFullLine || !S.Has()) return;
    if (!fColorMode) {
        S.R = std::max(S.R, MarkR);
        return;
    }
    FillSelBack(TRect{MarkL, fTop, MarkR, fTop + fLH});
    C->Font()->SetColor(fM->fSelTextColor);
    C->Brush()->SetStyle(bsClear);
    C->SetBkMode(TRANSPARENT);
    TPoint Q{MarkL, fBase};
    PutText(C, Q, &kParMark, 1, 1, INT32_MAX, false, 0, false);
}

// Invert mode inverts the selected range now; a selected paragraph end may show its box.
void TksLinePainter::FinishSelection(const TLineSelection& S) {
    TKestoMemo* M = fM;
    TCanvas* C = fC;
    if (!S.Has()) return;
    const int32_t R = S.Right(fTW + fBoxX);
    if (!fColorMode && R > S.L) C->InvertRect(Rect16(TRect{S.L, fTop, R, fTop + fLH}));
    if (!M->fShowEndParSelected || fFullLine || fBlock || fShow.Contains(ksNPReturn) || !S.ParEnd) return;
    const int32_t W = M->fSpaceWidth / 2 + 1;
    const TRect Box{R, fTop + fLH / 3, R + W, fTop + 2 * (fLH / 3)};
    if (fColorMode)
        FillSelBack(Box);
    else
        C->InvertRect(Rect16(Box));
}

// ---- The paint message ---------------------------------------------------------------------

void TKestoMemo::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

namespace {

// The kept picture of the prepared line in Row, composed now when its key changed; null
// when no picture can be kept (the line is then composed in the line bitmap).
const TksKeptLine* KeptLine(TksLineImages& Images, TksLinePainter& Painter, TCanvas* LineCanvas, int64_t Row,
                            const TksPaintKey& Key, int32_t W, int32_t H) {
    if (const TksKeptLine* K = Images.Find(Row, Key)) return K;
    TBitmap* Fresh = Images.Open(Row, Key, W, H);
    Painter.SetCanvas(Fresh ? Fresh->Canvas() : LineCanvas);
    Painter.Compose();
    if (!Fresh) return nullptr;
    // The painter of a kept picture is closed until it is drawn again.
    Fresh->Canvas()->Flush();
    return Images.Done(Row);
}

// Copies a kept line to the window, its one-coloured end as a fill.
void CopyKeptLine(TCanvas* DC, const TksKeptLine& K, int32_t Y, int32_t W, int32_t H) {
    const int32_t Tail = std::min(K.Tail, W);
    if (Tail > 0) DC->BitBlt(0, Y, Tail, H, K.Image->Canvas(), 0, 0, SRCCOPY);
    if (Tail >= W) return;
    DC->Brush()->SetColor(K.TailColor);
    DC->Brush()->SetStyle(bsSolid);
    DC->FillRect(Rect16(TRect{Tail, Y, W, Y + H}));
}

}  // namespace

void TKestoMemo::RememberPaint(const TRect& R) {
    // Empty areas are dropped, because merging one would stretch the kept rectangle towards its
    // corner.
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    if (!fPaintPending) {
        fPendingPaint = R;
        fPaintPending = true;
        return;
    }
    // One bounding rectangle is kept instead of a list: (0,0,10,10) and (50,50,60,60) become
    // (0,0,60,60). More may be repainted than necessary, but nothing is lost.
    fPendingPaint.Left = std::min(fPendingPaint.Left, R.Left);
    fPendingPaint.Top = std::min(fPendingPaint.Top, R.Top);
    fPendingPaint.Right = std::max(fPendingPaint.Right, R.Right);
    fPendingPaint.Bottom = std::max(fPendingPaint.Bottom, R.Bottom);
}

void TKestoMemo::FlushPendingPaint() {
    // While painting is still blocked the area stays pending, so this can be called at any time.
    // It merely invalidates; the drawing itself follows with a later paint message.
    if (!fPaintPending || fNoPaint || fLockedCount > 0 || !WindowReady()) return;
    fPaintPending = false;
    // The client area may have shrunk meanwhile (a scroll bar came).
    const TRect C = ClientRect();
    TRect R{std::max(C.Left, fPendingPaint.Left), std::max(C.Top, fPendingPaint.Top),
            std::min(C.Right, fPendingPaint.Right), std::min(C.Bottom, fPendingPaint.Bottom)};
    if (R.Right > R.Left && R.Bottom > R.Top) InvalidateRect(Handle(), &R, false);
}

// Formats what the rows First..Last of Upd show (returned); formatting may move the first
// displayed line, so the painted range is taken again until nothing in it waits for
// formatting. Returns whether the caret's paragraph was formatted on the way.
bool TKestoMemo::FormatShown(const TRect& Upd, int64_t& First, int64_t& Last) {
    TParagraphsList* L = fParagraphs.get();
    const int64_t LH = std::max(1, fLineHeight);
    const int32_t CaretPar = fcp->GetParNb();
    bool CaretFormatted = false;
    ParseStartStopNow(fDisplayTop->GetParNb());
    const auto Ensure = [&](int32_t Par) {
        if (L->ParAt(Par)->ParState.Contains(kspFormatted)) return;
        if (Par == CaretPar) CaretFormatted = true;
        FormatNow(Par, Par, Par < L->fUpdateStartPar, false);
    };
    for (int Pass = 0; Pass < 8; ++Pass) {
        Ensure(std::min(fDisplayTop->GetParNb(), L->Count() - 1));
        First = std::max<int64_t>(0, (int64_t(Upd.Top) + fTopOrigin) / LH);
        Last = std::max<int64_t>(0, (int64_t(Upd.Bottom) + fTopOrigin - 1) / LH);
        bool Formatted = false;
        for (int32_t p = fDisplayTop->GetParNb(); p < L->Count(); ++p) {
            pParInfo P = L->ParAt(p);
            if (P->ParState.Contains(kspHidden)) continue;
            if (P->StartLine > Last) break;
            if (!P->ParState.Contains(kspFormatted)) {
                Ensure(p);
                Formatted = true;
            }
        }
        if (!Formatted) break;
    }
    return CaretFormatted;
}

// The end-of-text mark and the right line, over the painted rows First..Last.
void TKestoMemo::PaintMarks(HDC DC, const TRect& Upd, int64_t First, int64_t Last) {
    const int64_t LH = std::max(1, fLineHeight);
    const int64_t v = fParagraphs->fVisibleLineCount;
    // End-of-text mark.
    if (fEndOfTextPen->Color() != TColor(-1) && v >= First && v <= Last + 1) {
        const int64_t my = v * LH + fEndOfTextPen->Width() / 2 - fTopOrigin;
        if (my >= Upd.Top - fEndOfTextPen->Width() && my < Upd.Bottom + fEndOfTextPen->Width()) {
            DC->SetPen(fEndOfTextPen.get());
            DC->MoveTo(0, int32_t(my));
            DC->LineTo(Upd.Right, int32_t(my));
        }
    }
    // Right line.
    if (fRightLinePos != 0) {
        const int64_t x = fRightLinePos > 0 ? int64_t(fSpaceWidth) * fRightLinePos + fLeftMargin - fDisplayLeft
                                            : int64_t(fLeftMargin) - fDisplayLeft - fRightLinePos;
        const int32_t PW = std::max(1, fRightLinePen->Width());
        if (x + PW >= Upd.Left && x - PW < Upd.Right) {
            const int32_t p = PenPeriod(fRightLinePen->Style());
            const int64_t y0 = Upd.Top - (((int64_t(Upd.Top) + fTopOrigin) % p + p) % p);
            DC->SetPen(fRightLinePen.get());
            DC->MoveTo(int32_t(x), int32_t(y0));
            DC->LineTo(int32_t(x), Upd.Bottom);
        }
    }
}

void TKestoMemo::WMPaint(TMessage& Message) {
    if (!WindowReady()) {
        TksFormatMemo::WMPaint(Message);
        return;
    }
    PAINTSTRUCT PS;
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    const bool Own = DC == nullptr;
    TRect Upd;
    if (Own) {
        DC = BeginPaint(Handle(), PS);
        Upd = PS.rcPaint;
    } else {
        Upd = ClientRect();
    }
    struct TEnd {
        HWND W;
        PAINTSTRUCT* PS;
        void Done() {
            if (PS) EndPaint(W, *PS);
            PS = nullptr;
        }
        ~TEnd() { Done(); }
    } End{Handle(), Own ? &PS : nullptr};
    // Locked changes are painted after EndModifications; the area is kept, so that it is
    // painted when the lock goes even if nothing invalidates it again.
    if (fNoPaint || fLockedCount > 0) {
        RememberPaint(Upd);
        return;
    }
    if (!DC || Upd.Right <= Upd.Left || Upd.Bottom <= Upd.Top) return;
    // A kept area inside this one is painted now.
    if (fPaintPending && fPendingPaint.Left >= Upd.Left && fPendingPaint.Top >= Upd.Top &&
        fPendingPaint.Right <= Upd.Right && fPendingPaint.Bottom <= Upd.Bottom)
        fPaintPending = false;

    TParagraphsList* L = fParagraphs.get();
    const int64_t LH = std::max(1, fLineHeight);
    int64_t First = 0, Last = 0;
    const bool CaretFormatted = FormatShown(Upd, First, Last);

    TCanvas* B = fLineBmp->Canvas();
    const int32_t TW = fLineWidth;
    const bool Pic = fBackground->Width() > 0 && fBackground->Height() > 0;
    const int32_t PicW = fBackground->Width(), PicH = fBackground->Height();
    const int64_t v = L->fVisibleLineCount;
    int64_t y = First * LH - fTopOrigin;
    if (First == 0 && fTopOrigin < 0)
        BackgroundFill(
            DC, TRect{Upd.Left, Upd.Top, Upd.Right, int32_t(std::min<int64_t>(Upd.Bottom, -int64_t(fTopOrigin)))}, Pic,
            fFixedBMPBackground, Upd.Top, PicH, PicW, Color());
    if (First < v) {
        TksLinePainter Painter(this, B, TW, true);
        // Kept line pictures stand for lines drawn from the same keys; a background picture
        // (which moves with the window's rows) and collapse marks are always drawn anew.
        const bool Keep = !Pic && !fCollpsHandler;
        // Rows in a ring of slightly more than a window, so that lines keep their slots
        // while the text scrolls.
        const int64_t Ring = ClientHeight() / LH + 3;
        TksPaintKey Key;
        if (Keep) {
            Painter.LookKey(Key);
            fLineImages.BeginPaint(Key, Ring);
        }
        if (!fPaintNav) fPaintNav = new TKestoNavigator(this);
        fPaintNav->setVisibleLineNumber(int32_t(First));
        int32_t ParNb = fPaintNav->GetParNb();
        int32_t Index = fPaintNav->GetParLine();
        for (int64_t Line = First; Line <= Last && Line < v && ParNb < L->Count(); ++Line) {
            pParInfo P = L->ParAt(ParNb);
            Painter.fWinY = int32_t(y);
            Painter.Prepare(ParNb, *P, Index, 0);
            const TksKeptLine* Kept = nullptr;
            if (Keep) {
                Painter.LineKey(Key);
                Kept = KeptLine(fLineImages, Painter, B, Line % Ring, Key, TW, int32_t(LH));
            } else {
                Painter.Compose();
                if (fCollpsHandler)
                    fCollpsHandler->PaintLine(this, B, fDisplayLeft, int32_t(LH), *P, ksParLine(*P, Index));
            }
            // A failed copy leaves that line as it was; the lines below keep their places.
            if (Kept)
                CopyKeptLine(DC, *Kept, int32_t(y), TW, int32_t(LH));
            else
                DC->BitBlt(0, int32_t(y), TW, int32_t(LH), B, 0, 0, SRCCOPY);
            ++fPaintedLines;
            y += LH;
            if (++Index >= GetLineCount(*P)) {
                Index = 0;
                do ++ParNb;
                while (ParNb < L->Count() && L->ParAt(ParNb)->ParState.Contains(kspHidden));
            }
        }
        // Right of the text area (a window wider than the line bitmap).
        if (Upd.Right > TW) {
            const int32_t Top = int32_t(std::max<int64_t>(Upd.Top, First * LH - fTopOrigin));
            BackgroundFill(DC, TRect{std::max(TW, Upd.Left), Top, Upd.Right, int32_t(std::min<int64_t>(y, Upd.Bottom))},
                           Pic, fFixedBMPBackground, Top, PicH, PicW, Color());
        }
    }
    // Below the text.
    if (y < Upd.Bottom) {
        const int32_t Top = int32_t(std::max<int64_t>(y, Upd.Top));
        BackgroundFill(DC, TRect{Upd.Left, Top, Upd.Right, Upd.Bottom}, Pic, fFixedBMPBackground, Top, PicH, PicW,
                       Color());
    }
    PaintMarks(DC, Upd, First, Last);
    End.Done();
    if (CaretFormatted) UpdateCaret();
    FlushPendingPaint();
}

// ---- Outside canvas -------------------------------------------------------------------------

void TKestoMemo::DrawLines(int32_t StartLine, int32_t StopLine, TCanvas* Canvas, TPoint Pos, float VertSpacing) {
    if (!Canvas) return;
    TParagraphsList* L = fParagraphs.get();
    StartLine = std::max(StartLine, 0);
    StopLine = std::min(StopLine, L->fVisibleLineCount - 1);
    if (StopLine < StartLine) return;
    Canvas->SetFont(Font());
    TksLinePainter Painter(this, Canvas, fW > 0 ? fW : TextClientWidth(), false);
    Painter.fBoxX = Pos.X;
    Painter.fLeftOrigin = 0;
    if (!fPaintNav) fPaintNav = new TKestoNavigator(this);
    fPaintNav->setVisibleLineNumber(StartLine);
    int32_t ParNb = fPaintNav->GetParNb();
    int32_t Index = fPaintNav->GetParLine();
    for (int32_t j = StartLine; j <= StopLine && ParNb < L->Count(); ++j) {
        pParInfo P = L->ParAt(ParNb);
        const int32_t Top = Clamp32(int64_t(Pos.Y) + std::llround(double(j - StartLine) * VertSpacing));
        Painter.PaintLine(ParNb, *P, Index, Top);
        if (++Index >= GetLineCount(*P)) {
            Index = 0;
            do
                ++ParNb;
            while (ParNb < L->Count() && L->ParAt(ParNb)->ParState.Contains(kspHidden));
        }
    }
}

// ---- Backgrounds --------------------------------------------------------------------------------

void TKestoMemo::BackgroundFill(HDC DC, TRect R, bool UsePicture, bool Fixed, int32_t Y, int32_t PicHeight,
                                int32_t PicWidth, TColor Color) {
    if (!DC || R.Right <= R.Left || R.Bottom <= R.Top) return;
    ksRect16(R);
    TBitmap* Src = UsePicture && PicWidth > 0 && PicHeight > 0 ? fBackground->Bitmap() : nullptr;
    const auto Fill = [&] {
        DC->Brush()->SetColor(Color);
        DC->Brush()->SetStyle(bsSolid);
        DC->FillRect(R);
    };
    if (!Src) {
        Fill();
        return;
    }
    TCanvas* S = Src->Canvas();
    if (Fixed) {
        // The picture stays at the window's top-left whatever the scroll position.
        if (PicWidth < fLineWidth || PicHeight < ClientHeight()) Fill();
        // Rows of R above the window's top show nothing of the picture.
        int32_t Row = Y, Top = R.Top;
        // With Y at -8 the top moves down by 8 and copying starts at picture row 0.
        if (Row < 0) {
            Top -= Row;
            Row = 0;
        }
        // The picture is anchored at the window's left edge, so R.Left is also the source column.
        // The width turns negative when R begins right of the picture, and the copy is then
        // skipped.
        const int32_t W = std::min(R.Right - R.Left, PicWidth - R.Left);
        const int32_t H = std::min(R.Bottom - Top, PicHeight - Row);
        if (W > 0 && H > 0) DC->BitBlt(R.Left, Top, W, H, S, R.Left, Row, SRCCOPY);
        return;
    }
    // Scrolling with the text, tiled.
    int32_t Row = int32_t(((int64_t(Y) + fTopOrigin) % PicHeight + PicHeight) % PicHeight);
    // Column of the picture under R.Left: at scroll offset 130 with a picture 50 wide, an R.Left
    // of 0 shows column 30. The second modulo brings a negative remainder back into range.
    const int32_t Col0 = int32_t(((int64_t(R.Left) + fDisplayLeft) % PicWidth + PicWidth) % PicWidth);
    for (int32_t y = R.Top; y < R.Bottom;) {
        // The first tile may start in the middle of the picture; the following ones start at row
        // or column 0. Row stays below PicHeight, so H is at least 1 and the loop moves on.
        const int32_t H = std::min(PicHeight - Row, R.Bottom - y);
        int32_t Col = Col0;
        for (int32_t x = R.Left; x < R.Right;) {
            const int32_t W = std::min(PicWidth - Col, R.Right - x);
            DC->BitBlt(x, y, W, H, S, Col, Row, SRCCOPY);
            x += W;
            Col = 0;
        }
        y += H;
        Row = 0;
    }
}

}  // namespace kesto
