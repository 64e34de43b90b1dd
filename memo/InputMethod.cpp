// TKestoMemo and the input method: the composition follows the caret and the control's font,
// committed text arrives as typed characters, and the paragraph around the caret is offered
// as the surrounding text.

#include <algorithm>

#include "memo/Memo.h"
#include "platform/controls/WindowServices.h"
#include "support/store/TextHelpers.h"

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

void TKestoMemo::InputMethodReplace(int32_t From, int32_t Length, bool Commits) {
    if (!Editable() || ParagraphCount() == 0) return;
    // The range as offsets in the caret's paragraph, which is all the input method sees.
    const int32_t Par = SelPar();
    const int32_t ParStart = getParsOffset(Par);
    const StringView Text = ParView(Par);
    const int64_t Len = int64_t(Text.size());
    const int64_t Caret = std::clamp<int64_t>(SelStart() - ParStart, 0, Len);
    int64_t a = std::clamp<int64_t>(Caret + From, 0, Len);
    int64_t b = std::clamp<int64_t>(a + std::max(Length, 0), a, Len);
    // Never half a surrogate pair.
    if (a > 0 && a < Len && IsLowSurrogate(Text[size_t(a)]) && IsHighSurrogate(Text[size_t(a - 1)])) --a;
    if (b > 0 && b < Len && IsLowSurrogate(Text[size_t(b)]) && IsHighSurrogate(Text[size_t(b - 1)])) ++b;
    SetSelStart(ParStart + int32_t(a));
    if (b == a) return;
    SetSelLength(int32_t(b - a));
    // The commit types over the range as over any selection, which undoes both in one step;
    // without a commit, or when typing keeps blocks, the range goes now.
    if (!Commits || fOptions.Contains(ksoNoOverwriteBlocks)) SetSelText(String());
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
