// The buffer copy of TKestoMemoPrinter: the control's paragraphs (all, or those of the
// selection cut to it) in a hidden control of their own, with their static and dynamic
// styles and colours, form feeds taken out and remembered as page breaks. The control's
// own text is never changed.
#include <algorithm>

#include "print/KestoMemoPrinter.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

constexpr Char kFormFeed = 0x0C;

// What one buffer paragraph takes from its source.
struct TCopiedPar {
    int32_t Source = 0;
    int32_t From = 0;  // first source offset copied (the selection start, a form feed passed)
    int32_t To = 0;    // one past the last
};

// The control's update mode, switched for a scope and given back however it ends.
class TUpdateModeScope {
public:
    TUpdateModeScope(TKestoMemo* M, TksUpdateMode Mode) : fM(M), fOld(M->UpdateMode()) { fM->SetUpdateMode(Mode); }
    ~TUpdateModeScope() { fM->SetUpdateMode(fOld); }
    TUpdateModeScope(const TUpdateModeScope&) = delete;
    TUpdateModeScope& operator=(const TUpdateModeScope&) = delete;

private:
    TKestoMemo* fM;
    TksUpdateMode fOld;
};

// The dynamic codes of Src for the copied stretch From..To, moved back by From; the
// attribute in force at From becomes Start.
TDynInfoArray CutDynCodes(const ParInfo& Src, int32_t From, int32_t To, pDynInfoRec& Start) {
    TDynInfoArray Out;
    Start = GetStartDynAttrib(Src);
    for (const DynInfoRec& D : GetDynArray(Src)) {
        if (D.DynOffset <= From && From > 0) {
            Start = const_cast<pDynInfoRec>(&D);
            continue;
        }
        if (D.DynOffset > To) break;
        DynInfoRec C = D;
        C.DynOffset = std::max(0, D.DynOffset - From);
        Out.push_back(C);
    }
    return Out;
}

}  // namespace

void TKestoMemoPrinter::BuildBuffer() {
    fBreakPars.clear();
    fPageBreaks.clear();
    fBufMemoFormatted = false;
    fPagesCalculated = false;
    auto B = std::make_unique<TKestoMemo>(nullptr);
    B->SetApplyKeyWords(false);
    B->SetApplyStartStopKeys(false);
    B->SetUpdateMode(umOnNeed);
    B->SetScrollBars(ssNone);
    B->SetLeftMargin(0);
    B->SetRightMargin(0);
    B->SetWordWrap(fWordWrap);
    if (TKestoMemo* M = fKestoMemo) {
        B->SetAlignment(M->Alignment());
        B->SetAltFont(M->AltFont());
        B->SetDelimiters(M->Delimiters());
        B->SetJustified(M->Justified());
        B->SetFont(M->Font());
        B->SetTabStops(M->TabStops());
        B->SetStaticFormat(M->StaticFormat());
        B->SetHighlightColor(M->HighlightColor());
        B->SetHighlightBackgnd(M->HighlightBackgnd());
    }
    fBufferMemo = std::move(B);
    if (!fKestoMemo) {
        fStartingParNumber = 0;
        return;
    }
    TKestoMemo* M = fKestoMemo;
    bool& Building = fBuilding;
    Building = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{Building};
    TUpdateModeScope Immediate(M, umImmediate);
    int32_t First = 0, Last = M->ParagraphCount() - 1;
    if (fSelection) {
        First = M->SelStartNav()->GetParNb();
        Last = M->SelStopNav()->GetParNb();
    }
    fStartingParNumber = First;
    // Sections are parsed lazily; what is printed must be parsed first.
    M->DoDynParse(First, Last, false);
    CopyParagraphs(First, Last);
    M->NotifyList()->Register(this);
}

void TKestoMemoPrinter::CopyParagraphs(int32_t First, int32_t Last) {
    TKestoMemo* M = fKestoMemo;
    const TParagraphsList* Src = M->IParList();
    const int32_t SelFrom = fSelection ? M->SelStartNav()->GetOffset() : 0;
    const int32_t SelTo = fSelection ? M->SelStopNav()->GetOffset() : INT32_MAX;
    std::vector<TCopiedPar> Pars;
    Pars.reserve(size_t(Last - First + 1));
    String Text;
    for (int32_t i = First; i <= Last; ++i) {
        const ParInfo& P = *Src->getParPointers(i);
        const int32_t Len = GetParLength(P);
        TCopiedPar C{i, i == First ? std::min(SelFrom, Len) : 0, i == Last ? std::min(SelTo, Len) : Len};
        C.To = std::max(C.From, C.To);
        if (C.From < C.To && P.ParText[C.From] == kFormFeed) {
            fBreakPars.push_back(i - First);
            ++C.From;
        }
        if (i > First) Text += u"\r\n";
        Text.append(P.ParText + C.From, size_t(C.To - C.From));
        Pars.push_back(C);
    }
    TKestoMemo* B = fBufferMemo.get();
    B->SetTextBuf(Text.c_str());
    TParagraphsList* Dst = B->IParList();
    const TKestoFontStyles FirstStyle = fSelection ? M->SelStartNav()->Style() : TKestoFontStyles();
    for (size_t j = 0; j < Pars.size() && int32_t(j) < Dst->Count(); ++j) {
        const TCopiedPar& C = Pars[j];
        const ParInfo& S = *Src->getParPointers(C.Source);
        ParInfo& D = *Dst->getParPointers(int32_t(j));
        // No parsing in the buffer, and nothing collapsed: collapsed text is printed.
        D.ParState.Include(kspSSDone);
        D.ParState.Include(kspKeywDone);
        D.ParState.Exclude(kspHidden);
        D.BlockState = TBlockStates();
        SetStartAttrib(D, j == 0 && fSelection ? FirstStyle : GetStartAttrib(S));
        kssSetParForegnd(D, kssGetParForegnd(S));
        kssSetParBackgnd(D, kssGetParBackgnd(S));
        pDynInfoRec Start = GetStartDynAttrib(S);
        TDynInfoArray Codes = CutDynCodes(S, C.From, C.To, Start);
        SetStartDynAttrib(D, Start, true);
        if (!fPlainText) SetParDyns(D, std::move(Codes));
    }
    // Everything copied counts as parsed: the buffer has no keys to parse with.
    Dst->fLastStartStopParsed = Dst->Count() - 1;
    Dst->MarkUnformatted();
}

}  // namespace kesto
