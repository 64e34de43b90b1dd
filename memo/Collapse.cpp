// The control's folding commands over static blocks (held by the store) and dynamic ranges
// (held by the dynamic codes, folded through navigators), and the collapse handler link.

#include <climits>

#include "memo/Memo.h"
#include "platform/rtl/UpdateGuard.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

bool TKestoMemo::CollapseBlock(int32_t ParNumber, int32_t Level) {
    TUpdateGuard Lock(this);
    const bool Changed = fParagraphs->CollapseExpandPar(ParNumber, Level, Level, true);
    if (Changed) CaretOutOfHidden();
    return Changed;
}

bool TKestoMemo::ExpandBlock(int32_t ParNumber, int32_t Level) {
    TUpdateGuard Lock(this);
    return fParagraphs->CollapseExpandPar(ParNumber, Level, Level, false);
}

bool TKestoMemo::CollapseSel() {
    const int32_t p = fcp->GetParNb();
    const int32_t Lv = GetParLevel(*fParagraphs->ParAt(p));
    if (Lv > 0) return CollapseBlock(p, Lv);
    TUpdateGuard Lock(this);
    const bool Changed = fcp->Collapse(true);
    if (Changed) CaretOutOfHidden();
    return Changed;
}

bool TKestoMemo::ExpandSel() {
    const int32_t p = fcp->GetParNb();
    const int32_t Lv = GetParLevel(*fParagraphs->ParAt(p));
    if (Lv > 0) return ExpandBlock(p, Lv);
    return fcp->Expand(true);
}

namespace {

// The dynamic pass: every attribute boundary where the collapse level rises opens a range;
// the store folds or unfolds them all in one walk over the codes. Folding needs one line
// per paragraph, as the navigator's Collapse does.
void FoldDynamicRanges(TKestoMemo* M, bool Inners, bool Collapse, int32_t c) {
    if (Collapse && (M->WordWrap() || M->Alignment() != taLeftJustify)) return;
    M->IParList()->FoldAllRanges(Collapse, Inners, c);
}

}  // namespace

void TKestoMemo::CollapseAll(bool CollapseInners, bool StaticBlocks, bool DynamicBlocks) {
    TUpdateGuard Lock(this);
    int32_t e = 0;
    if (StaticBlocks) e = fParagraphs->CollapseExpandAll(true, CollapseInners);
    if (DynamicBlocks) {
        DoDynParse(0, ParagraphCount() - 1, false);
        FoldDynamicRanges(this, CollapseInners, true, e);
    }
    CaretOutOfHidden();
}

void TKestoMemo::ExpandAll(bool ExpandInners, bool StaticBlocks, bool DynamicBlocks) {
    TUpdateGuard Lock(this);
    int32_t e = 0;
    if (StaticBlocks) e = fParagraphs->CollapseExpandAll(false, ExpandInners);
    if (DynamicBlocks) FoldDynamicRanges(this, ExpandInners, false, e);
}

void TKestoMemo::MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar) {
    TUpdateGuard Lock(this);
    fParagraphs->MakeCollapsibleBlock(StartPar, StopPar);
}

void TKestoMemo::MakeSelCollapsible() {
    MakeCollapsibleBlock(fSelStart->GetParNb(), fSelStop->GetParNb());
}

void TKestoMemo::RemoveCollapsibleBlock(int32_t ParNumber) {
    TUpdateGuard Lock(this);
    fParagraphs->RemoveCollapsibleBlock(ParNumber);
}

void TKestoMemo::RemoveSelCollapsible() {
    RemoveCollapsibleBlock(fcp->GetParNb());
}

std::vector<bool> TKestoMemo::GetBlocksStates(int32_t ParNumber) const {
    const ParInfo& P = *fParagraphs->getParPointers(ParNumber);
    std::vector<bool> r(size_t(GetParLevel(P)));
    for (size_t i = 0; i < r.size(); ++i) r[i] = kssGetParCollapsed(P, int32_t(i) + 1);
    return r;
}

// A caret in hidden text would unfold its fold again at the next scroll into view.
void TKestoMemo::CaretOutOfHidden() {
    if (fcp->IsVisible()) return;
    TParagraphsList* L = fParagraphs.get();
    int32_t p = fcp->GetParNb();
    while (p > 0 && L->ParAt(p)->ParState.Contains(kspHidden)) --p;
    const ParInfo& P = *L->ParAt(p);
    SetSelLength(0);
    SetSelStart(P.StartOffset + GetParLength(P));
}

void TKestoMemo::UnfoldAtCaret() {
    TUpdateGuard Lock(this);
    fcp->ExpandAllLevels();
    fParagraphs->CollapseExpandPar(fcp->GetParNb(), 0, INT32_MAX, false);
}

void TKestoMemo::SetCollapseHandler(TComponent* Value) {
    if (Value == fCollpsComp) return;
    if (fCollpsComp) {
        auto* Old = dynamic_cast<IksCollapseHandler*>(fCollpsComp);
        if (Old && Old == fCollpsHandler) {
            fCollpsHandler = nullptr;
            Old->LinkMemo(this, false);
        }
        fCollpsComp->RemoveFreeNotification(this);
    }
    fCollpsComp = Value;
    if (Value) {
        if (auto* H = dynamic_cast<IksCollapseHandler*>(Value)) {
            if (fCollpsHandler) fCollpsHandler->LinkMemo(this, false);
            fCollpsHandler = H;
            H->LinkMemo(this, true);
        }
        Value->FreeNotification(this);
    }
    if (HandleAllocated()) Invalidate();
}

}  // namespace kesto
