/*
 * Draws level bars and collapse signs in the left margin of the linked memos and turns clicks on
 * the signs into collapsing or expanding. After a mouse move, HitTest finds the sign under the
 * pointer, and its signed level is kept in the memo's MouseNav as Extra, with the row in fHitY.
 * The next button press acts on these two values, and the release runs the test again. One
 * navigator, fNav, serves all memos, so each use binds it through NavAtY and ends with Unbind.
 * Drawing and hit test must keep the same geometry.
 */
#include "companions/KestoCollapseHandler.h"

#include <algorithm>
#include <cstdlib>

#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/TypInfo.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

// Runs for every new handler, but loads a cursor only while its id is still unregistered.
void RegisterCursors() {
    if (!CursorExists(crKsExpand))
        RegisterCursor(crKsExpand, LoadCursorResource(u"KSEXPANDCURSOR"));
    if (!CursorExists(crKsCollapse))
        RegisterCursor(crKsCollapse, LoadCursorResource(u"KSCOLLAPSECURSOR"));
}

// A null component throws as well, because dynamic_cast turns it into null.
TKestoMemo* AsMemo(TComponent* C) {
    auto* M = dynamic_cast<TKestoMemo*>(C);
    if (!M) throw EKestoMemoError(String(ksNotAKestoMemoMsg));
    return M;
}

}  // namespace

TksCollapseHandler::TksCollapseHandler(TComponent* AOwner)
    : TkssCollapseHandler(AOwner),
      // The constructor's pens are the published defaults, so that a stream leaves out
      // only what a new handler already has (black bars 1 pixel wide come back).
      fBarPen(std::make_unique<TPen>(clSkyBlue, 7)),
      fCollapseSignPen(std::make_unique<TPen>(clBlack)),
      fNav(std::make_unique<TKestoNavigator>(nullptr)) {
    // The pens call back into this handler, so a change of colour or width repaints every linked
    // memo. The destructor clears both callbacks before the pens are freed.
    fBarPen->OnChange = [this](TObject*) { InvalidateMemos(); };
    fCollapseSignPen->OnChange = [this](TObject*) { InvalidateMemos(); };
    RegisterCursors();
}

// The loop below runs over a copy of the list, because LinkMemo erases from fMemoList and would
// invalidate the iterators.
TksCollapseHandler::~TksCollapseHandler() {
    // The controls drop their reference through the free notification; here the handler
    // only stops listening to them.
    for (TKestoMemo* M : std::vector<TKestoMemo*>(fMemoList)) LinkMemo(M, false);
    fBarPen->OnChange = nullptr;
    fCollapseSignPen->OnChange = nullptr;
}

void TksCollapseHandler::SetMaxLevels(int32_t Value) {
    // At least one column must remain: drawing and hit test use fMaxLevels - 1 as the last column.
    Value = std::max(Value, 1);
    if (Value == fMaxLevels) return;
    fMaxLevels = Value;
    InvalidateMemos();
}

void TksCollapseHandler::InvalidateMemos() {
    for (TKestoMemo* M : fMemoList)
        if (M->HandleAllocated()) M->Invalidate();
}

// Repeating a call changes nothing: a memo is listed and registered once, and unlinking one that
// is not listed is ignored.
void TksCollapseHandler::LinkMemo(TComponent* Memo, bool Link) {
    TKestoMemo* M = AsMemo(Memo);
    auto It = std::find(fMemoList.begin(), fMemoList.end(), M);
    if (Link && It == fMemoList.end()) {
        fMemoList.push_back(M);
        M->MsgList()->Register(this);
    } else if (!Link && It != fMemoList.end()) {
        fMemoList.erase(It);
        M->MsgList()->Unregister(this);
        // A remembered memo would make UpdateHint skip building the hint if the same pointer were
        // linked again.
        if (fHintMemo == M) fHintMemo = nullptr;
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void TksCollapseHandler::PaintLine(TComponent*, TCanvas* DC, int32_t LeftOffset, int32_t LineHeight,
                                   const ParInfo& Par, const LineInfo& Line) {
    int32_t StartLevel, EndLevel, BarLevel;
    bool Collapsed;
    kssGetParLevels(Par, Line, StartLevel, EndLevel, BarLevel, Collapsed);
    if (BarLevel <= 0) return;
    const int32_t w = std::max(1, fBarPen->Width());
    // Bars: the mask mode keeps the text under a bar readable.
    DC->SetPen(fBarPen.get());
    const int32_t OldMode = DC->SetROP2(R2_MASKPEN);
    for (int32_t v = 0; v < BarLevel && v < fMaxLevels; ++v) {
        // Columns are w + 1 pixels apart and the bar runs down the middle of its column. With w =
        // 7 and no offset the bars are at x = 3, 11, 19.
        const int32_t x = (w + 1) * v + w / 2 - LeftOffset;
        DC->MoveTo(x, 0);
        // A level that does not continue below this line has its bar end w pixels short of the
        // bottom.
        DC->LineTo(x, v >= EndLevel ? LineHeight - w : LineHeight);
    }
    // The mask mode is for the bars only; signs and ticks are drawn in the canvas's previous mode.
    DC->SetROP2(OldMode);
    if (StartLevel == EndLevel) return;
    // Signs where blocks start, ticks where they end; deeper levels share the last column.
    DC->SetPen(fCollapseSignPen.get());
    // The sign is a square as wide as the pen but never taller than the line, centred in both
    // directions.
    const int32_t s = std::min(w, LineHeight);
    const int32_t y0 = (LineHeight - s) / 2;
    auto X = [&](int32_t v) {
        // With fMaxLevels = 4 and w = 7, level index 5 goes to column 3, at x = 24 for a sign as
        // wide as the pen.
        return std::min(v, fMaxLevels - 1) * (w + 1) + (w - s) / 2 - LeftOffset;
    };
    for (int32_t v = StartLevel; v < EndLevel; ++v) {
        const int32_t x = X(v);
        DC->Rectangle(x, y0, x + s, y0 + s);
        DC->MoveTo(x, y0 + s / 2);
        DC->LineTo(x + s, y0 + s / 2);
        // The upright stroke turns the minus into a plus. Only the deepest level opened on the
        // line gets it.
        if (Collapsed && v + 1 == EndLevel) {
            DC->MoveTo(x + s / 2, y0);
            DC->LineTo(x + s / 2, y0 + s);
        }
    }
    // Blocks that end here run from StartLevel - 1 down to EndLevel: from 3 to 1 gives ticks for
    // indexes 2 and 1.
    for (int32_t v = StartLevel - 1; v >= EndLevel; --v) {
        const int32_t x = X(v);
        DC->MoveTo(x, y0 + s);
        DC->LineTo(x + s, y0 + s);
    }
}

// ---- Hit test -------------------------------------------------------------------------------

TKestoNavigator* TksCollapseHandler::NavAtY(TKestoMemo* M, int32_t Y) {
    // Binds the shared navigator to M. After a non-null result the caller must call Unbind; before
    // returning null it is already unbound.
    fNav->SetKMemo(M);
    const int64_t Line = (int64_t(Y) + M->TopOrigin()) / std::max(1, M->LineHeightRT());
    // The sum is tested for its sign separately because division truncates towards zero: -5 / 16
    // is 0 and would pass for the first line.
    if (Y + int64_t(M->TopOrigin()) < 0 || Line >= M->IParList()->fVisibleLineCount) {
        Unbind();
        return nullptr;
    }
    // The row counts visible lines only, so collapsed paragraphs above are skipped.
    fNav->setVisibleLineNumber(int32_t(Line));
    return fNav.get();
}

// The column pitch and the sign size are those of the drawing, so that a pen wider than
// the line height still hits the sign that is drawn.
int32_t TksCollapseHandler::HitTest(TKestoMemo* M, int32_t X, int32_t Y) {
    // The result is the level counted from 1: positive if a click collapses it, negative if it
    // expands it, 0 if there is no sign. Plain arithmetic rules out most places before the
    // navigator is moved.
    const int32_t LH = std::max(1, M->LineHeightRT());
    const int32_t w = std::max(1, fBarPen->Width());
    const int32_t s = std::min(w, LH);
    const int32_t c = X + M->LeftOrigin();
    if (c < 0 || c >= M->LeftMargin() || c >= fMaxLevels * Pitch()) return 0;
    // Adding LH keeps the remainder in 0 to LH - 1 even above the text: -5 with LH 16 gives 11.
    const int32_t e = int32_t(((int64_t(Y) + M->TopOrigin()) % LH + LH) % LH);
    const int32_t off = (LH - s) / 2;
    if (e < off || e >= off + s) return 0;
    int32_t v = c / Pitch();
    const int32_t InColumn = c - v * Pitch() - (w - s) / 2;
    // The pixel at s still counts, which closes the one-pixel gap between columns when the sign
    // fills the pen width.
    if (InColumn < 0 || InColumn > s) return 0;
    TKestoNavigator* N = NavAtY(M, Y);
    if (!N) return 0;
    int32_t StartLevel, EndLevel, BarLevel;
    const bool LineCollapsed = N->GetCollapseLevels(StartLevel, EndLevel, BarLevel);
    int32_t Result = 0;
    if (BarLevel > 0) {
        // The last column stands for all deeper levels, so a hit there means the first level
        // opened on this line. With 4 columns and StartLevel 5, v goes from 3 to 5 and L is 6.
        if (v == fMaxLevels - 1 && v < StartLevel) v = StartLevel;
        if (StartLevel <= v && v < BarLevel) {
            const int32_t L = v + 1;
            // The line's own state is that of its deepest level. For an outer level the state is
            // looked up separately below.
            bool Collapsed = LineCollapsed;
            if (L < BarLevel) {
                const ParInfo& P = *N->Par();
                if (GetParLevel(P) > 0) {
                    Collapsed = kssGetParCollapsed(P, L);
                } else {
                    // Without a paragraph level the blocks come from dynamic codes. The search
                    // starts at the line's first code, limited to the count so that subspan stays
                    // in range, and the first code of level L decides; if there is none, the level
                    // counts as expanded.
                    Collapsed = false;
                    for (const DynInfoRec& d :
                         GetDynArray(P).subspan(size_t(std::min(N->GetDynNb(), GetDynCount(P)))))
                        if (DynToCollapseLevel(d) == L) {
                            Collapsed = d.CollpsState.Contains(ksdCollapsed);
                            break;
                        }
                }
            }
            Result = Collapsed ? -L : L;
        }
    }
    Unbind();
    return Result;
}

// ---- Mouse ----------------------------------------------------------------------------------

void TksCollapseHandler::Notify(TComponent* Sender, TksEvents Events) {
    if (ComponentState().Contains(csDesigning)) return;
    auto* M = dynamic_cast<TKestoMemo*>(Sender);
    // Only linked memos are served; LinkMemo decides which these are.
    if (!M || std::find(fMemoList.begin(), fMemoList.end(), M) == fMemoList.end()) return;
    if (Events.Contains(kseMessage)) BeforeMessage(M, M->WinMsg);
    if (Events.Contains(kseAfterMessage)) AfterMessage(M, M->WinMsg);
}

void TksCollapseHandler::BeforeMessage(TKestoMemo* M, TMessage& Msg) {
    // Extra still holds the result of the last hit test, so a press acts on the sign the pointer
    // was last seen over.
    const int32_t Extra = M->MouseNav() ? M->MouseNav()->Extra() : 0;
    switch (Msg.Msg) {
        case WM_MOUSEMOVE:
            // While a press on a sign is held, the memo gets no moves and cannot start a selection
            // drag.
            if (fMouseDown) Msg.Result = ksSuppressMessage;
            break;
        case WM_LBUTTONDOWN:
            if (Extra == 0) break;
            ClickSign(M, Extra);
            fMouseDown = true;
            Msg.Result = ksSuppressMessage;
            break;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            // Release and double click over a sign are kept from the memo. A double click does not
            // call ClickSign, so it toggles nothing by itself.
            if (Extra != 0) Msg.Result = ksSuppressMessage;
            break;
        default:
            break;
    }
}

void TksCollapseHandler::ClickSign(TKestoMemo* M, int32_t Extra) {
    // Uses the row stored with Extra, so that line and level come from the same hit test.
    TKestoNavigator* N = NavAtY(M, fHitY);
    if (!N) return;
    const int32_t Par = N->GetParNb();
    const int32_t L = std::abs(Extra);
    if (GetParLevel(*N->Par()) > 0) {
        // Paragraph and level are already copied, so the navigator can be released before the memo
        // changes its blocks.
        Unbind();
        if (Extra < 0)
            M->ExpandBlock(Par, L);
        else
            M->CollapseBlock(Par, L);
        return;
    }
    // Dynamic ranges: the code of that level on the line opens the range.
    const int32_t n = GetDynCount(*N->Par());
    // The search begins at the line's first code and stops at the last one even without a match.
    // With codes of levels 1, 2, 3 and L = 2, k becomes 1 and the navigator moves to 2, just
    // behind the opening code.
    int32_t k = std::min(N->GetDynNb(), n);
    while (k < n - 1 && DynToCollapseLevel(GetDynArray(*N->Par())[size_t(k)]) != L) ++k;
    if (n > 0) N->setDynNb(k + 1);
    if (Extra < 0)
        N->Expand(false);
    else
        N->Collapse(false);
    Unbind();
    if (M->HandleAllocated()) M->Invalidate();
}

void TksCollapseHandler::AfterMessage(TKestoMemo* M, TMessage& Msg) {
    const bool Move = Msg.Msg == WM_MOUSEMOVE && !fMouseDown;
    // After the release the test must run again, since the click may have turned the sign under
    // the pointer into its opposite.
    const bool Up = Msg.Msg == WM_LBUTTONUP && fMouseDown;
    if (!Move && !Up) return;
    // Cleared before the next check, so that no old level remains while the memo itself is
    // tracking a pressed button.
    if (M->MouseNav()) M->MouseNav()->SetExtra(0);
    fMouseDown = false;
    if (M->MouseIsDown()) return;
    const int32_t X = Msg.LParamLo(), Y = LOWORD(static_cast<uintptr_t>(Msg.LParam) >> 16);
    fHitY = Y;
    const int32_t Extra = HitTest(M, X, Y);
    if (M->MouseNav()) M->MouseNav()->SetExtra(Extra);
    ShowCursor(M, Extra);
    if (fHint) UpdateHint(M, Y);
}

void TksCollapseHandler::ShowCursor(TKestoMemo* M, int32_t Extra) {
    if (Extra != 0) {
        // Saved only when the sign cursor first appears; on later moves M->Cursor() would return
        // the sign cursor itself.
        if (!fCursorShown) fSavedCursor = M->Cursor();
        fCursorShown = true;
        M->SetCursor(Extra < 0 ? crKsExpand : crKsCollapse);
    } else if (fCursorShown) {
        fCursorShown = false;
        M->SetCursor(fSavedCursor);
    }
}

// ---- Hint -----------------------------------------------------------------------------------

String TksCollapseHandler::CollapsedText(TKestoMemo* M, int32_t Y) {
    TKestoNavigator* N = NavAtY(M, Y);
    if (!N) return String();
    TParagraphsList* L = M->IParList();
    String r;
    int32_t Taken = 0;
    // Collects the run of hidden paragraphs right after the line's own; the first visible one ends
    // it. If none is hidden, the text is empty.
    for (int32_t p = N->GetParNb() + 1; p < L->Count() && L->ParAt(p)->ParState.Contains(kspHidden);
         ++p) {
        if (Taken == ksHintParagraphs || int32_t(r.size()) >= ksHintChars) {
            r += u"\r…";
            break;
        }
        const ParInfo& P = *L->ParAt(p);
        // One character is set aside for the separator. The check above ensures that Room is never
        // negative; with a single character left it is 0 and only the separator is added.
        const int32_t Room = ksHintChars - int32_t(r.size()) - 1;
        r += u'\r';
        r.append(P.ParText, size_t(std::min(GetParLength(P), Room)));
        ++Taken;
    }
    Unbind();
    return r;
}

void TksCollapseHandler::UpdateHint(TKestoMemo* M, int32_t Y) {
    // Only the paragraph number is needed here, -1 outside the text. The navigator is released
    // because CollapsedText binds it anew.
    TKestoNavigator* N = NavAtY(M, Y);
    const int32_t Par = N ? N->GetParNb() : -1;
    Unbind();
    // Built once per paragraph: a block of many paragraphs makes a long text.
    if (M == fHintMemo && Par == fHintPar) return;
    fHintMemo = M;
    fHintPar = Par;
    const String Text = CollapsedText(M, Y);
    // Moving between paragraphs with equal text leaves a displayed hint alone.
    if (Text != M->Hint()) {
        M->SetHint(Text);
        Application->CancelHint();
    }
}

void TksCollapseHandler::GetPublishedProperties(TPropList& List) {
    TkssCollapseHandler::GetPublishedProperties(List);
    using H = TksCollapseHandler;
    // The pens have only a getter here: changes made inside them reach the memos through OnChange,
    // while MaxLevels passes through its setter, which limits the value and repaints.
    List.AddPersistent<H>(u"BarPen", &H::BarPen);
    List.AddPersistent<H>(u"CollapseSignPen", &H::CollapseSignPen);
    List.AddBool(u"HintCollapsedText", &H::HintCollapsedText, &H::SetHintCollapsedText, false);
    List.AddInteger<H>(u"MaxLevels", &H::MaxLevels, &H::SetMaxLevels, 4);
}

}  // namespace kesto
