// TKestoMemo and the input method: the composition follows the caret and the control's font,
// committed text arrives as typed characters, and the paragraph around the caret is offered
// as the surrounding text.

#include <algorithm>

#include "memo/Memo.h"
#include "platform/controls/WindowServices.h"

namespace kesto {

bool TKestoMemo::InputMethodState(TInputMethodState& State) {
    // Nothing is typed into a display-only control.
    if (fDisplayOnly || ParagraphCount() == 0) return false;
    const int32_t Par = SelPar();
    const int32_t ParStart = getParsOffset(Par);
    State.Surrounding = String(ParView(Par));
    const int32_t Len = int32_t(State.Surrounding.size());
    State.Cursor = std::clamp(SelStart() - ParStart, 0, Len);
    // The selection's other end, limited to the caret's paragraph.
    State.Anchor = std::clamp(SelStart() + fSelLen - ParStart, 0, Len);
    const int32_t H = std::max(1, fLineHeight);
    State.Caret = TRect{fCaretX, fCaretY, fCaretX + std::max(1, fCaretWidth), fCaretY + H};
    return true;
}

void TKestoMemo::WMChar(TMessage& Message) {
    TksFormatMemo::WMChar(Message);
    if (fInComposition && HandleAllocated()) ImmUpdateCompositionWindow(Handle());
}

void TKestoMemo::WMIMEStartComposition(TMessage& Message) {
    fInComposition = true;
    TksFormatMemo::WMIMEStartComposition(Message);
    if (HandleAllocated()) ImmUpdateCompositionWindow(Handle());
}

void TKestoMemo::WMIMEEndComposition(TMessage& Message) {
    fInComposition = false;
    TksFormatMemo::WMIMEEndComposition(Message);
}

}  // namespace kesto
