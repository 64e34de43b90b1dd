// The formatting control of the editor: when paragraphs are laid out (at once, on need, or
// in background slices paced by the format thread), over the whole text or a range, on the
// control's canvas or on an outside one. The editor control derives from TksFormatMemo and
// completes the parts that need its window through the virtual hooks below; without them
// (no window) formatting still works on the measuring canvas or on an outside canvas.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Canvas.h"
#include "support/format/Formatter.h"
#include "support/store/MemoBase.h"

namespace kesto {

class TksFormatThread;
class TKestoNavigator;

// The control's private background-update message (the first after WM_USER).
inline constexpr uint32_t KS_UPDATEBKG = 0x0400 + 1;

// Time budget of one background slice. Short enough that typing and painting between
// slices never feel held up; long enough that waking the thread costs little against it.
inline constexpr uint64_t ksFormatSliceMs = 25;

class TksFormatMemo : public TKestoMemoBase {
public:
    explicit TksFormatMemo(TComponent* AOwner);
    // Releases the format thread without waiting for it.
    ~TksFormatMemo() override;

    // Formats paragraphs FromPar..ToPar now. Force: also paragraphs marked formatted, and
    // from FromPar even before the update start. Progress: report through OnProgress.
    void FormatNow(int32_t FromPar, int32_t ToPar, bool Force, bool Progress);
    // The layout changed: everything is formatted again according to the update mode.
    void Reformat();
    // Lays the text out for an outside canvas and width; null returns to the control's own.
    void FormatText(TCanvas* Canvas, int32_t Width);
    // Load position while loading, save position while saving, else the number of
    // paragraphs formatted from the start in the background.
    int32_t FormatCompleted() const;
    void SetUpdateMode(TksUpdateMode Value) override;

    // Handler of KS_UPDATEBKG: formats one slice of at most ksFormatSliceMs.
    void KSUpdateBkg();

    // The thread exists in umBackground while the window exists (not at design time).
    TksFormatThread* FormatThread() const { return fFormatThread; }
    // The control calls these when its window is created / destroyed and in Finalize.
    void CreateFormatThread();
    void ReleaseFormatThread(bool Final);
    // The control's outermost EndUpdate calls this once fLockedCount is back to 0: a slice
    // that arrived while locked is re-armed.
    void FormatLockReleased();

    // Painting is suppressed while FormatNow runs.
    bool NoPaint() const { return fNoPaint; }
    // The canvas and width formatting uses now.
    IksTextMeasure* FormatMeasure(int32_t& Width);

    TNotifyEvent OnProgress;

    // Hooks completed by the control. The window and its line bitmap exist.
    virtual bool WindowExists() const { return false; }
    // Sends KS_UPDATEBKG to the window (the control routes it through its message handling).
    virtual void SendUpdateBkg() { KSUpdateBkg(); }

    // Set by the text loader and saver for FormatCompleted.
    bool fLoadingContent = false;
    bool fSavingContent = false;
    // Modification brackets of the control: formatting is deferred while above 0.
    int32_t fLockedCount = 0;
    // Visible line where a line selection started, -1 when none runs.
    int32_t fStartLineSelection = -1;

protected:
    // Width of the line bitmap (the text area).
    virtual int32_t LineBmpWidth() const { return TextClientWidth(); }
    // Fonts for measuring on an outside canvas (null: the canvas's own font).
    virtual TFont* ControlFont() { return nullptr; }
    virtual TFont* AltFont() { return nullptr; }
    // Refreshes the font-dependent measures (line height, space width, MaxOneShotChars).
    virtual void UpdateFontDependantFields() {}
    // The caret and the first displayed line, null while the control has none.
    virtual TKestoNavigator* CaretNav() { return nullptr; }
    virtual TKestoNavigator* DisplayTopNav() { return nullptr; }
    // Vertical scroll range after the line count changed; true when that changed the text
    // width (a scroll bar appeared or went), which has the text formatted again.
    virtual bool UpdateVScrollRange() { return false; }
    virtual void UpdateVScrollPos() {}
    virtual void UpdateHScroll() {}
    virtual void UpdateCaret() {}
    // Brings start-stop parsing up to paragraph ParNb.
    virtual void ParseStartStopUpTo(int32_t ParNb);
    virtual bool ApplicationTerminating() const { return false; }

    void SignalFormatThread();
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    TCanvas* fCanvas = nullptr;
    int32_t fW = 0;
    bool fNoPaint = false;
    uint64_t fLastProgress = 0;
    int32_t fSpaceWidthRun = 1;
    int32_t fSpaceKern = 0;

private:
    bool Pending() const;
    void AfterBusy();
    void KeepTopOrigin(TKestoNavigator* Top);
    void AccountForSlice(int32_t First, int32_t Next, int32_t Running, int32_t Total,
                         int32_t Visible, bool CaretLaid, int32_t OldMaxWidth);

    TksFormatThread* fFormatThread = nullptr;
    std::unique_ptr<TksCanvasMeasure> fOutsideMeasure;
    bool fBusy = false;          // FormatNow or a slice is running
    bool fSliceRearm = false;    // a slice arrived while busy
    bool fSliceSkipped = false;  // a slice arrived while locked
};

}  // namespace kesto
