// Helpers of the editing tests: a control without a window, typing through WM_CHAR, and
// readers of the dynamic codes of a paragraph.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/controls/Messages.h"
#include "support/format/Formatter.h"

namespace kesto::edittest {

// The control with a column block made as the mouse would make one.
class TEditMemo : public TKestoMemo {
  public:
    TEditMemo() : TKestoMemo(nullptr) {}
    void SelectColumnBlock(int32_t StartPar, int32_t StartCol, int32_t StopPar, int32_t StopCol) {
        pParInfo a = IParList()->getParPointers(StartPar);
        pParInfo b = IParList()->getParPointers(StopPar);
        SetSelStart(a->StartOffset + ColToOffset(a, StartCol, TabStops(), PassCodes()));
        SetSelLength(b->StartOffset + ColToOffset(b, StopCol, TabStops(), PassCodes()) -
                     SelStart());
        fBlockStartCol = StartCol;
        fBlockStopCol = StopCol;
        fBlockSelection = true;
    }
    // As the undo commands run their replacements.
    void SetInUndo(bool Value) { fInUndo = Value; }
    using TKestoMemo::SelectCharForDelete;
    using TKestoMemo::SelectRange;
};

inline std::unique_ptr<TEditMemo> NewMemo(const String& Text = String()) {
    auto m = std::make_unique<TEditMemo>();
    if (!Text.empty()) m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

// Each code unit as one WM_CHAR, as the window delivers them.
inline void Type(TKestoMemo& m, const String& Keys) {
    for (Char c : Keys) m.Perform(WM_CHAR, WPARAM(c), 0);
}

inline std::vector<DynInfoRec> Codes(TKestoMemo& m, int32_t Par) {
    pParInfo p = m.IParList()->getParPointers(Par);
    auto c = GetDynArray(*p);
    return std::vector<DynInfoRec>(c.begin(), c.end());
}

// The attribute in force at Pos, codes at Pos included.
inline DynInfoRec AttrAt(TKestoMemo& m, int32_t Pos) {
    TKestoNavigator n(&m);
    n.SetPos(Pos);
    n.RightOfDyn();
    return n.GetDynInfo();
}

inline int32_t ContextAt(TKestoMemo& m, int32_t Pos) {
    return DynToContext(AttrAt(m, Pos));
}

inline void AddCRules(TKestoMemo& m) {
    TStartStopKeyList* ss = m.StartStopKeys();
    ss->AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, clNone, 0x008000, true);
    ss->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, clNone, 0x008000, false);
    ss->AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, clNone, 0x000080, true);
    TKeywordList* k = m.Keywords();
    k->BeginUpdate();
    for (const char16_t* w : {u"int", u"return", u"if", u"while"})
        k->AddKeyWord(w, {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, clNone, 0x800000);
    k->EndUpdate();
}

}  // namespace kesto::edittest
