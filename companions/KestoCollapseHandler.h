// TksCollapseHandler: draws the collapse column beside the text of every linked control
// (one bar per nesting level, a sign where a block starts, a tick where one ends) and folds
// and unfolds blocks on a click on a sign. One handler serves several controls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "memo/Memo.h"
#include "platform/graphics/GraphicsObjects.h"

namespace kesto {

// The cursors over the sign of a collapsed block and of an expanded one.
inline constexpr TCursor crKsExpand = 32010;
inline constexpr TCursor crKsCollapse = 32011;

class TksCollapseHandler : public TkssCollapseHandler,
                           public IksCollapseHandler,
                           public IkssNotify {
  public:
    explicit TksCollapseHandler(TComponent* AOwner);
    // Unlinks every control still linked.
    ~TksCollapseHandler() override;

    // Pen of the level bars (sky blue, 7 wide); its width is the column unit. Copied in;
    // every change repaints the linked controls.
    TPen* BarPen() const { return fBarPen.get(); }
    void SetBarPen(TPen* Value) { fBarPen->Assign(Value); }
    // Pen of the signs and end ticks.
    TPen* CollapseSignPen() const { return fCollapseSignPen.get(); }
    void SetCollapseSignPen(TPen* Value) { fCollapseSignPen->Assign(Value); }
    // Hovering over a collapsed block's first line shows the hidden text as the hint.
    bool HintCollapsedText() const { return fHint; }
    void SetHintCollapsedText(bool Value) { fHint = Value; }
    // Number of bar columns; deeper levels share the last one.
    int32_t MaxLevels() const { return fMaxLevels; }
    void SetMaxLevels(int32_t Value);

    void InvalidateMemos();
    // The block under client point (X, Y) of Memo: +L for an expanded block of level L (a
    // click collapses it), -L for a collapsed one, 0 when no sign is there.
    int32_t HitTest(TKestoMemo* Memo, int32_t X, int32_t Y);
    // The hint for the line at Y: the hidden paragraphs after that line's paragraph, each
    // after a CR; at most ksHintParagraphs paragraphs or ksHintChars characters, then "…".
    String CollapsedText(TKestoMemo* Memo, int32_t Y);
    static constexpr int32_t ksHintParagraphs = 30;
    static constexpr int32_t ksHintChars = 4096;

    void LinkMemo(TComponent* Memo, bool Link) override;
    void PaintLine(TComponent* Memo, TCanvas* DC, int32_t LeftOffset, int32_t LineHeight,
                   const ParInfo& Par, const LineInfo& Line) override;
    void Notify(TComponent* Sender, TksEvents Events) override;
    void GetPublishedProperties(TPropList& List) override;

  private:
    void BeforeMessage(TKestoMemo* M, TMessage& Msg);
    void AfterMessage(TKestoMemo* M, TMessage& Msg);
    void ClickSign(TKestoMemo* M, int32_t Extra);
    void ShowCursor(TKestoMemo* M, int32_t Extra);
    void UpdateHint(TKestoMemo* M, int32_t Y);
    // Binds the scratch navigator to M at the line of client y (null when there is none).
    TKestoNavigator* NavAtY(TKestoMemo* M, int32_t Y);
    void Unbind() { fNav->SetKMemo(nullptr); }
    int32_t Pitch() const { return std::max(1, fBarPen->Width()) + 1; }

    std::unique_ptr<TPen> fBarPen;
    std::unique_ptr<TPen> fCollapseSignPen;
    int32_t fMaxLevels = 4;
    bool fHint = false;
    std::vector<TKestoMemo*> fMemoList;
    std::unique_ptr<TKestoNavigator> fNav;
    bool fMouseDown = false;
    // The line the block under the mouse was found on.
    int32_t fHitY = 0;
    // The cursor a control had before the handler showed its own over a sign.
    bool fCursorShown = false;
    TCursor fSavedCursor = crDefault;
    // The paragraph the hint was built for (-1: none), so it is built once per paragraph.
    TKestoMemo* fHintMemo = nullptr;
    int32_t fHintPar = -1;
};

}  // namespace kesto
