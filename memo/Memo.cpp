// TKestoMemo: construction and destruction, properties and their side effects, the
// selection model and the text interface.
#include "memo/Memo.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/TypInfo.h"
#include "support/format/Formatter.h"
#include "support/store/Collapse.h"

namespace kesto {

namespace {

// Raised once in the constructor and lowered once in the destructor. It is a plain integer without
// locking, so it is exact only while controls are made and destroyed on one thread.
int32_t gLiveControls = 0;

// The lower bound is tested first, and an empty range is not caught: Clamp(0, 0, -1) gives -1.
// Callers that pass a count minus one therefore need at least one line or paragraph, which
// LoadFromStream guarantees by adding an empty one.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Decides what TrimTrailingBlanksInPlace strips. Space and tab alone count, so a style code or a
// no-break space at the end of a paragraph stops the trimming.
bool IsBlank(Char c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

// ---- Construction and destruction --------------------------------------------------------------

TKestoMemo::TKestoMemo(TComponent* AOwner)
    : TksFormatMemo(AOwner), fAlive(std::make_shared<bool>(true)) {
    // Listener lists, background picture, navigators.
    fMsgList = std::make_unique<TksNotifyList>();
    fNotifyList = std::make_unique<TksNotifyList>();
    fBackground = std::make_unique<TPicture>();
    // The handler captures this, so the destructor has to unhook it before the picture goes.
    // BackgroundChanged also keeps fFixedBMPBackground in step with the picture's size.
    fBackground->OnChange = [this](TObject* Sender) { BackgroundChanged(Sender); };
    // The navigators are positions in the text. fDisplayTop sits at the first displayed line,
    // fSelStart and fSelStop are the lower and upper ends of the selection, and fIndependantCpNav
    // carries the current position when MoveCp takes it away from the selection.
    fDisplayTop = new TKestoNavigator(this);
    fSelStart = new TKestoNavigator(this);
    fSelStop = new TKestoNavigator(this);
    fIndependantCpNav = new TKestoNavigator(this);
    // Scratch positions shared by the whole class, const getters included. GetTextPart, getChar,
    // GetParFromOffset and others move ftmpnav1, so a position left in it does not survive a call
    // to one of them; read the result out first.
    ftmpnav1 = new TKestoNavigator(this);
    ftmpnav2 = new TKestoNavigator(this);
    fformnav1 = new TKestoNavigator(this);
    fformnav2 = new TKestoNavigator(this);
    fMouseNav = new TKestoNavigator(this);
    // fcp owns nothing. It points at whichever of fSelStart, fSelStop or fIndependantCpNav is the
    // current position, and SetSelStart, SetSelLength and MoveCp switch it.
    fcp = fSelStart;
    // No paragraph has the number -1, so the cache of fUpText counts as empty.
    fUpParNb = -1;
    // Instance count.
    ++gLiveControls;
    // Control style.
    fControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable,
                     csNeedsBorderPaint};
    // The cursor table outlives the control, so the test lets the first instance load the resource
    // and later ones reuse it.
    if (!CursorExists(crKsRightArrow))
        RegisterCursor(crKsRightArrow, LoadCursorResource(u"KSRIGHTARROW"));
    if (!CursorExists(crKsDragCopy)) RegisterCursor(crKsDragCopy, LoadCursorResource(u"KMEMODRAGCOPY"));
    // Lists, pens, scratch line table.
    fKeywords = std::make_unique<TKeywordList>();
    fStartStopKeys = std::make_unique<TStartStopKeyList>();
    fEndOfTextPen = std::make_unique<TPen>(clRed);
    fRightLinePen = std::make_unique<TPen>(clGray);
    fSpecUnderlinePen = std::make_unique<TPen>(clRed);
    for (TPen* P : {fEndOfTextPen.get(), fRightLinePen.get(), fSpecUnderlinePen.get()})
        P->OnChange = [this](TObject* Sender) { PenChanged(Sender); };
    fAltFont = std::make_unique<TFont>();
    fAltFont->OnChange = [this](TObject* Sender) { AltFontChanged(Sender); };
    fTmpLines = std::make_unique<TLinesList>();
    // Memo is set through the local pointer because Pars is null after the move. The same holds
    // for LinesView below.
    auto Pars = std::make_unique<TKestoParaStrings>();
    Pars->Memo = this;
    fPars = std::move(Pars);
    auto LinesView = std::make_unique<TKestoLinesStrings>();
    LinesView->Memo = this;
    fLines = std::move(LinesView);
    // Field defaults (the base holds Delimiters and Options).
    fSpaceWidth = 1;
    fVScrollBar = true;
    fHScrollBar = false;
    // INT32_MIN means that no horizontal caret position is remembered. SetSelStart, CreateHandle
    // and LoadFromStream put it back, because a remembered position is meaningless after the caret
    // has been placed anew.
    fXCaretRunningPos = INT32_MIN;
    fStartLineSelection = -1;
    fVScrollfact = 1;
    fHScrollFact = 1;
    fMaxOneShotChars = 4096;
    fAutoLineHeight = true;
    // Inherited properties.
    SetCursor(crIBeam);
    SetParentColor(false);
    SetParentFont(false);
    Font()->SetName(u"Arial");
    SetColor(clWindow);
    SetBounds(Left(), Top(), 100, 60);
    SetTabStop(true);
    TWinControl::SetBorderStyle(bsSingle);
    // Made after fAltFont, whose raw pointer it takes. The font calls above run while fMeasure is
    // still null, which is why UpdateFontDependantFields and AltFontChanged test it before use.
    fMeasure = std::make_unique<TksCanvasMeasure>(Canvas(), Font(), fAltFont.get());
    UpdateFontDependantFields();
}

// The teardown runs from the outside in: holders of fAlive see false first, then the window goes,
// then the collapse handler, the format thread and the caches, and last the links other objects
// have back to this control. Anything that can call into the control has to be cut off before the
// state it would use is gone.
TKestoMemo::~TKestoMemo() {
    *fAlive = false;
    // From here on ComponentState contains csDestroying, which SetHighlighter tests so as not to
    // parse the text of a control that is going away.
    Destroying();
    // The window goes while this class can still answer its destruction.
    if (HandleAllocated()) DestroyHandle();
    // The handler is unlinked, so that it forgets this control.
    SetCollapseHandler(nullptr);
    // DestroyWindowHandle releases the thread as well; this call covers a control that has no
    // window. It comes before CleanUpStore so that no formatting runs while the caches are
    // emptied.
    ReleaseFormatThread(false);
    CleanUpStore();
    if (fHighlighter) {
        // The list holds plain pointers of the host interface. With several base classes that
        // address can differ from this, so the cast must be the same one SetHighlighter used when
        // adding, or the entry is not found.
        fHighlighter->MemoList()->Remove(static_cast<IksHighlightHost*>(this));
        fHighlighter = nullptr;
    }
    // The pens, the font and the picture are members and are destroyed after this body. Their
    // handlers capture this, so a late OnChange would run in a half-destroyed control.
    for (TPen* P : {fEndOfTextPen.get(), fRightLinePen.get(), fSpecUnderlinePen.get()})
        P->OnChange = nullptr;
    fAltFont->OnChange = nullptr;
    fBackground->OnChange = nullptr;
    fLineBmp.reset();
    --gLiveControls;
    // The registered navigators are freed by the base.
}

// Undo records hold offsets and the cache holds a paragraph number, so neither outlives a
// wholesale replacement of the text. LoadFromStream and the destructor both come through here.
void TKestoMemo::CleanUpStore() {
    fUndo.Clear();
    ClearUpCache();
}

// Setting fUpParNb to -1 is what makes the cache invalid; shrink_to_fit merely asks for the memory
// back. It has to be called when the text changes in place or when the upper-case rule changes.
void TKestoMemo::ClearUpCache() {
    fUpText.clear();
    fUpText.shrink_to_fit();
    fUpParNb = -1;
    fUpOffset = 0;
    fUpLength = 0;
}

// While properties are being read, setters such as SetWordWrapChars and SetStaticFormat leave out
// their formatting, and so does LoadFromStream. It is made up for here once, with everything in
// place. The undo list is emptied so that the user cannot undo the loading itself.
void TKestoMemo::Loaded() {
    TksFormatMemo::Loaded();
    fUndo.Clear();
    // Parsing is worth its cost only when there is something to look for: keys that are both
    // present and switched on, or a highlighter. Otherwise laying the lines out is enough.
    if ((fApplyKeyWords && fKeywords->Count() > 0) ||
        (fApplyStartStopKeys && fStartStopKeys->Count() > 0) || fHighlighter)
        ReApplyKeywords();
    else
        Reformat();
}

// The component pointer is kept beside the interface so that the departing component can be
// recognised by its address alone. SetCollapseHandler is avoided here because it would talk to an
// object already being destroyed.
void TKestoMemo::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent && AComponent == fCollpsComp) {
        // The component goes away: drop the interface without calling it.
        fCollpsHandler = nullptr;
        fCollpsComp = nullptr;
    }
    TksFormatMemo::Notification(AComponent, Operation);
}

void TKestoMemo::Finalize() {
    ReleaseFormatThread(true);
}

// ---- Window -------------------------------------------------------------------------------------

void TKestoMemo::CreateParams(TCreateParams& Params) {
    // Windows takes the scroll bar styles from here when the window is made, which is why
    // SetScrollBars recreates the window instead of changing a flag.
    TksFormatMemo::CreateParams(Params);
    if (fVScrollBar) Params.Style |= WS_VSCROLL;
    if (fHScrollBar) Params.Style |= WS_HSCROLL;
}

// The order matters. fLineBmp has to exist before UpdateFontDependantFields, which sets its height
// once the window is ready; Reformat has to come before the scroll ranges, which depend on the
// number of lines. The view starts at the top left, so a recreated window loses its scroll
// position.
void TKestoMemo::CreateHandle() {
    TksFormatMemo::CreateHandle();
    SetDropTarget(Handle(), true);
    fExtraCols.clear();
    fXCaretRunningPos = INT32_MIN;
    fLineBmp = std::make_unique<TBitmap>();
    // The client area can be empty, for instance in a minimised window, so both sides are held at
    // one pixel or more.
    fLineBmp->SetSize(std::max<int32_t>(1, ClientWidth()), std::max<int32_t>(1, fLineHeight));
    fLineWidth = ClientWidth();
    UpdateFontDependantFields();
    if (UpdateMode() == umBackground && !Designing()) CreateFormatThread();
    Reformat();
    fDisplayLeft = 0;
    fTopOrigin = 0;
    fDisplayTop->SetPos(0);
    UpdateVScrollRange();
    UpdateHScroll();
    UpdateVScrollPos();
    if (OnVScroll) OnVScroll(this);
}

// Everything tied to the window is given up while the window still exists: caret, focus flag, line
// pictures and format thread. The inherited call comes last because it destroys the handle.
// CreateHandle builds the bitmap and the thread again.
void TKestoMemo::DestroyWindowHandle() {
    // The caret and the focus belong to the window that goes.
    DropCaret();
    fFocused = false;
    fLineBmp.reset();
    fLineImages.Release();
    ReleaseFormatThread(false);
    TksFormatMemo::DestroyWindowHandle();
}

void TKestoMemo::SendUpdateBkg() {
    Perform(KS_UPDATEBKG, 0, 0);
}

// Formats the waiting paragraphs up to and including ToPar. With ten paragraphs and
// fUpdateStartPar at 4, ToPar 6 formats 4 to 6, ToPar 100 is cut to 9, and ToPar 3 returns at once
// because those paragraphs are already laid out.
void TKestoMemo::FormatPendingNow(int32_t ToPar) {
    TParagraphsList* L = IParList();
    const int32_t To = std::min(ToPar, L->Count() - 1);
    if (L->fUpdateStartPar > To) return;
    FormatNow(L->fUpdateStartPar, To, false, false);
}

// ---- Measuring ----------------------------------------------------------------------------------

IksTextMeasure* TKestoMemo::MeasureCanvas() {
    return fMeasure.get();
}

// The mask carries over the low four bits of the font's style set and leaves every higher bit of
// the result clear.
TKestoFontStyles TKestoMemo::ControlFontStyle() const {
    return TKestoFontStyles::FromBits(uint8_t(Font()->Style().Bits() & 0x0F));
}

// fLineWidth is the client width noted in CreateHandle. Without a window there is no client area
// to ask, so the full width of the control serves for wrapping.
int32_t TKestoMemo::TextClientWidth() const {
    return WindowReady() ? fLineWidth : Width();
}

// Derives line height, baseline, underline positions and space width from the current font. It
// runs with or without a window; only the number of displayed lines and the bitmap height need
// one. Call it whenever the font or the line height changes, and before Reformat, which relies on
// the result.
void TKestoMemo::UpdateFontDependantFields() {
    // While the control draws on a canvas given to it, that canvas is measured instead of the
    // window's own, so that the metrics match the output device.
    TCanvas* C = fCanvas ? fCanvas : Canvas();
    C->SetFont(Font());
    TTextMetric tm;
    if (!C->GetTextMetrics(tm)) tm = TTextMetric{};
    int32_t LH = fLineHeight;
    if (fAutoLineHeight) LH = CappedLineHeight(tm.tmHeight + 1, fParagraphs->fVisibleLineCount);
    if (LH < 1) LH = 1;
    const int32_t Leading = std::max<int32_t>(0, tm.tmInternalLeading);
    // Centres the font in the line. With height 16, descent 3 and leading 3, the automatic height
    // 17 gives 17 - 3 - 1 = 13. A line forced to 10 gives 9, less than the 10 the glyphs need
    // above the baseline; 10 - 3 = 7 is too small as well, so the baseline ends up at 10, the
    // bottom of the line.
    int32_t Base = LH - tm.tmDescent - (LH - tm.tmHeight + 1) / 2;
    if (Base < tm.tmHeight - Leading - tm.tmDescent) {
        Base = LH - Leading;
        if (Base < tm.tmHeight - tm.tmDescent - Leading) Base = LH;
    }
    // A position counted from the top of the line, not the descent of the font: baseline 13 and
    // descent 3 give 16.
    fLineDescent = Base + tm.tmDescent;
    if (WindowReady()) {
        // The extra line is the one cut off at the bottom: a client height of 100 with lines of 17
        // holds 5 whole lines and part of a sixth.
        fDisplayLines = ClientHeight() / LH + 1;
        fLineBmp->SetHeight(LH);
    }
    TSize sz{};
    int32_t Space = C->GetTextExtentPoint32(u" ", 1, sz) ? sz.cx : 1;
    // A font without a measurable space still advances: a zero space width would divide.
    if (Space < 1) Space = 1;
    SetFontMetrics(LH, Base, Space, ksMaxOneShotChars(tm.tmMaxCharWidth));
    // A pen of width 1 gives 1 * 3 / 2 + 1 = 2, one of width 2 gives 4. The position below is then
    // limited so that the wave stays inside the row: in a line of 17 with amplitude 2 it lies at
    // 14 at the most.
    fWavyLineAmplitude = fSpecUnderlinePen->Width() * 3 / 2 + 1;
    fWavyLinePos = std::min(fLineDescent, LH - fWavyLineAmplitude - 1);
    if (fMeasure) fMeasure->FontsChanged();
}

// The new metrics come first, then the layout, then the scroll ranges computed from it. The view
// returns to the top left because the old pixel offsets belong to the old line height. Listeners
// are told last, with or without a window, so they see the finished state.
void TKestoMemo::CMFontChanged(TMessage& Message) {
    TksFormatMemo::CMFontChanged(Message);
    UpdateFontDependantFields();
    if (WindowReady()) {
        Invalidate();
        Reformat();
        fDisplayLeft = 0;
        fTopOrigin = 0;
        fDisplayTop->SetPos(0);
        UpdateVScrollRange();
        UpdateHScroll();
        UpdateVScrollPos();
        if (OnVScroll) OnVScroll(this);
        UpdateCaret();
    }
    DoNotify(fNotifyList.get(), {kseFontChanged});
}

// The measure is told first, because Reformat breaks lines by the widths it reports. Without word
// wrap no line break depends on the font, and a repaint is enough.
void TKestoMemo::AltFontChanged(TObject*) {
    if (fMeasure) fMeasure->FontsChanged();
    if (fWordWrap) Reformat();
    RefreshDisplay();
}

void TKestoMemo::PenChanged(TObject*) {
    if (WindowReady()) Invalidate();
}

// fFixedBMPBackground depends on both the option and the picture having a size, so it is worked
// out here and again in SetOptions. A change to the condition has to be made in both places.
void TKestoMemo::BackgroundChanged(TObject*) {
    fFixedBMPBackground = fOptions.Contains(ksoFixedBackground) && fBackground->Width() > 0 &&
                          fBackground->Height() > 0;
    if (WindowReady()) Invalidate();
}

void TKestoMemo::RefreshAll() {
    if (WindowReady()) {
        Invalidate();
        UpdateCaret();
    }
}

// ---- Window text messages -----------------------------------------------------------------------

void TKestoMemo::WMGetText(TMessage& Message) {
    // WParam is the size of the buffer in characters including the terminator, as Windows defines
    // it; the result is the number of characters copied without it.
    Message.Result = GetTextBuf(reinterpret_cast<PChar>(Message.LParam), int32_t(Message.WParam));
}

void TKestoMemo::WMGetTextLength(TMessage& Message) {
    Message.Result = CharCount();
}

// A null text pointer is taken as an empty text, so the message clears the control.
void TKestoMemo::WMSetText(TMessage& Message) {
    PCChar t = reinterpret_cast<PCChar>(Message.LParam);
    SetTextBuf(t ? t : u"");
    Message.Result = 1;
}

// ---- Text ---------------------------------------------------------------------------------------

StringView TKestoMemo::ParView(int32_t Par) const {
    // The view points into the paragraph's own buffer and is good only until that paragraph is
    // changed; copy it, or take its length, before an edit. A paragraph without a buffer gives an
    // empty view.
    pParInfo p = fParagraphs->getParPointers(Par);
    return p->ParText ? StringView(p->ParText, size_t(GetParLength(*p))) : StringView();
}

// Paragraphs are always joined by CR LF, whatever LineBreakKind says, and nothing follows the last
// one: "ab" and "c" give "ab", CR LF, "c".
String TKestoMemo::Text() const {
    String R;
    R.reserve(size_t(CharCount()));
    const int32_t n = ParagraphCount();
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) R += u"\r\n";
        R += ParView(i);
    }
    return R;
}

// Replaces the text as an edit of the whole selection, not as a load, and so does not pass through
// the resets of LoadFromStream. While the control is locked the scroll position is left alone.
void TKestoMemo::SetTextBuf(PCChar t) {
    SelectAll();
    SetSelTextBuf(t);
    SetSelStart(0);
    if (fLockedCount == 0) SetTopOrigin(0);
}

// BufSize includes the terminator, so a buffer of 10 takes at most 9 characters. A null buffer or
// a size below 1 copies nothing and returns 0.
int32_t TKestoMemo::GetTextBuf(PChar Buffer, int32_t BufSize) const {
    if (!Buffer || BufSize < 1) return 0;
    const int32_t n = std::min(CharCount(), BufSize - 1);
    ftmpnav1->SetPos(0);
    return ftmpnav1->GetTextBuf(Buffer, n);
}

// fSelLen is negative for a selection made backwards, hence the absolute value. Reading starts at
// fSelStart, which is the lower end in either direction.
int32_t TKestoMemo::GetSelTextBuf(PChar Buffer, int32_t BufSize) {
    if (!Buffer || BufSize < 1) return 0;
    const int32_t n = std::min(std::abs(fSelLen), BufSize - 1);
    ftmpnav1->SetPos(fSelStart->Pos());
    return ftmpnav1->GetTextBuf(Buffer, n);
}

// Both ends are brought into the text first, and an empty or reversed range gives an empty string.
// The string is made one character longer to leave room for a terminator, then cut to the number
// of characters really copied.
String TKestoMemo::GetTextPart(int32_t Start, int32_t Stop) const {
    Start = std::max(Start, 0);
    Stop = std::min(Stop, CharCount());
    if (Start >= Stop) return String();
    String R(size_t(Stop - Start) + 1, u'\0');
    ftmpnav1->SetPos(Start);
    const int32_t n = ftmpnav1->GetTextBuf(R.data(), Stop - Start);
    R.resize(size_t(n));
    return R;
}

// The caller owns the returned buffer. After clamping, an empty range gives an empty string but a
// reversed one gives null: in a text of 10 characters, 10 to 20 yields an empty string, while 12
// to 20 becomes 12 to 10 and yields null.
PChar TKestoMemo::GetTextPartBuf(int32_t Start, int32_t Stop) const {
    Start = std::max(Start, 0);
    Stop = std::min(Stop, CharCount());
    if (Stop < Start) return nullptr;
    PChar Buf = ksStrAlloc(Stop - Start + 1);
    Buf[0] = 0;
    if (Stop > Start) {
        ftmpnav1->SetPos(Start);
        ftmpnav1->GetTextBuf(Buf, Stop - Start);
    }
    return Buf;
}

void TKestoMemo::Clear() {
    TMemoryStream Empty;
    LoadFromStream(&Empty, false);
}

// Replaces the whole content. An exception from the store or a handler is held in Failure, the
// first one winning, until the lock is released, the positions are reset and the lines are
// formatted; only then is it thrown on. A failed load thus leaves a usable control but skips
// Change and the kseNewContent notice.
void TKestoMemo::LoadFromStream(TStream* Stream, bool Ascii) {
    // Prepare.
    fModified = true;
    ++fLockedCount;
    const int32_t OldLines = LineCount();
    fParagraphs->CleanUp();
    CleanUpStore();
    fLoadingContent = true;
    fLoadStreamSize = int32_t(std::min<int64_t>(Stream ? Stream->Size() : 0, INT32_MAX));
    std::exception_ptr Failure;
    try {
        // Load through the store.
        TkssLineBreak Found = TkssLineBreak(LineBreakKind());
        fParagraphs->LoadFromStream(Stream, Ascii, NullReplacement(),
                                    fOptions.Contains(ksoDiscardTrailingSpaces), Found, OnProgress,
                                    fProgressInterval);
        if (fOptions.Contains(ksoAutoLineBreak)) SetLineBreakKind(uint8_t(Found));
    } catch (...) {
        Failure = std::current_exception();
    }
    // Whatever happened, a consistent state.
    if (fParagraphs->Count() == 0) {
        // An empty stream or an early failure leaves no paragraph at all, while the rest of the
        // class counts on at least one. The totals are set by hand to match a single empty
        // paragraph: no characters, one line.
        ParInfo EmptyPar;
        EmptyPar.ParState = {kspOwnTextBuffer};
        fParagraphs->Add(&EmptyPar);
        fParagraphs->fTextLen = 0;
        fParagraphs->fTrueLineCount = 1;
        fParagraphs->fVisibleLineCount = 1;
    }
    fLoadingContent = false;
    // The widest line belonged to the old text; -1 says that none is known yet.
    fMaxLineWidth = 0;
    fMaxLineNumber = -1;
    fStartLineSelection = -1;
    fSelLen = 0;
    fBlockSelection = false;
    fExtraCols.clear();
    fcp = fSelStart;
    fXCaretRunningPos = INT32_MIN;
    InvalidateNavigators(0);
    // The whole text now waits for formatting. FormatPendingNow and SetSelLine read this range,
    // and a start beyond the stop means that nothing is waiting.
    fParagraphs->fUpdateStartPar = 0;
    fParagraphs->fUpdateStopPar = fParagraphs->Count() - 1;
    fParagraphs->fLastStartStopParsed = -1;
    // The handler parses the new text while it is still locked; the lock goes afterwards
    // however the handler ends.
    try {
        if (OnParse) OnParse(this, 0, CharCount());
    } catch (...) {
        if (!Failure) Failure = std::current_exception();
    }
    --fLockedCount;
    try {
        fTopOrigin = 0;
        fDisplayLeft = 0;
        if (OnProgress) OnProgress(this);
    } catch (...) {
        if (!Failure) Failure = std::current_exception();
    }
    if (fLockedCount > 0) {
        // An outer lock is still held, so the change is only noted: the whole text as modified,
        // and the difference in lines, for instance 3 - 10 = -7. Without one the notes are
        // dropped, since the refresh follows right here.
        fParagraphs->ExtendMods(0, 0, fParagraphs->Count() - 1);
        fParagraphs->fModLinesOffset += LineCount() - OldLines;
    } else {
        fParagraphs->ResetMods();
    }
    // Formatting.
    if (!Reading() && fLockedCount == 0) {
        // Drawing on a foreign canvas and the designer need the finished layout at once. A normal
        // window follows the update mode: umImmediate formats now, umBackground wakes the thread,
        // and umOnNeed does neither and leaves the paragraphs waiting.
        if (fCanvas || (Designing() && WindowReady())) {
            FormatPendingNow();
        } else if (WindowReady()) {
            Invalidate();
            if (fUpdateMode == umImmediate)
                FormatPendingNow();
            else if (fUpdateMode == umBackground)
                SignalFormatThread();
        }
        if (WindowReady()) {
            {
                // The inner block ends the raised lock straight after the range is updated, so
                // that UpdateVScrollPos and UpdateHScroll run without it.
                TLockRaise Raise(this);
                UpdateVScrollRange();
            }
            UpdateVScrollPos();
            UpdateHScroll();
        }
        UpdateCaret();
    }
    if (Failure) std::rethrow_exception(Failure);
    // Report the new content.
    fParagraphs->fModified = false;
    Change();
    DoNotify(fNotifyList.get(), {kseNewContent});
}

void TKestoMemo::SaveToStream(TStream* Stream, bool Ascii) {
    fSavingContent = true;
    try {
        fParagraphs->SaveToStream(Stream, Ascii, StripStrayCtrlCodes(),
                                  fOptions.Contains(ksoDiscardTrailingSpaces),
                                  TkssLineBreak(LineBreakKind()), OnProgress, fProgressInterval);
    } catch (...) {
        fSavingContent = false;
        throw;
    }
    fSavingContent = false;
}

// ---- Selection ----------------------------------------------------------------------------------

int32_t TKestoMemo::SelStart() const {
    // The offset of the current position, not necessarily the lower end of the selection. With a
    // current position of 10 and a length of -3 the selected text runs from 7 to 10, and this
    // returns 10.
    return fcp->Pos();
}

// Collapses the selection first, so that the lines that showed it are repainted, then puts both
// ends and fcp on the new offset. This also ends a separation made by MoveCp and drops the virtual
// columns in fExtraCols.
void TKestoMemo::SetSelStart(int32_t Value) {
    SetSelLength(0);
    fExtraCols.clear();
    fXCaretRunningPos = INT32_MIN;
    Value = Clamp(Value, 0, CharCount());
    fSelStart->SetPos(Value);
    fSelStop->SetPos(Value);
    fcp = fSelStart;
    fUndo.SetBreak(true);
    UpdateCaret();
}

// Value is signed and counts from the current position, which stays where it is: a positive length
// makes fcp the lower end, a negative one the upper end. The length is cut at the text: in 20
// characters, 10 from position 15 becomes 5, and -5 from position 3 becomes -3. The sum is formed
// in 64 bits because a huge Value would overflow.
void TKestoMemo::SetSelLength(int32_t Value) {
    fBlockSelection = false;
    if (Value == fSelLen) return;
    fsSelLenDirty = true;
    fUndo.SetBreak(true);
    const int32_t p = fcp->Pos();
    const int64_t End = int64_t(p) + Value;
    if (End < 0) Value = -p;
    if (End > CharCount()) Value = CharCount() - p;
    const int32_t OldStart = fSelStart->Pos(), OldStop = fSelStop->Pos();
    if (Value <= 0) {
        fSelStart->SetPos(p + Value);
        fSelStop->SetPos(p);
        fcp = fSelStop;
    } else {
        fSelStart->SetPos(p);
        fSelStop->SetPos(p + Value);
        fcp = fSelStart;
    }
    fSelLen = Value;
    if (WindowReady() && !fNoPaint) {
        // The lines of the old and the new selection are repainted together, since the text may
        // lose its highlight in one and gain it in the other: 5 to 10 followed by 10 to 14
        // repaints 5 to 14.
        const int32_t From = std::min(OldStart, fSelStart->Pos()),
                      To = std::max(OldStop, fSelStop->Pos());
        if (fLockedCount > 0) {
            // The lines may still move before the lock goes: repaint them then.
            RememberSelectionRepaint(From, To);
        } else {
            ftmpnav1->SetPos(From);
            ftmpnav2->SetPos(To);
            InvalidateLines(ftmpnav1->getVisibleLineNumber(), ftmpnav2->getVisibleLineNumber());
        }
    }
    DoSelMove();
}

// A Stop before Start selects backwards: from 10 to 7 the current position is 10 and the length
// -3.
void TKestoMemo::SelectRange(int32_t Start, int32_t Stop) {
    SetSelStart(Start);
    SetSelLength(Stop - Start);
}

// Selects backwards from the end, so the current position is the end of the text. The counter is
// raised around the intermediate step only, and lowered again if it throws, so that SetSelLength
// runs with the count as it was.
void TKestoMemo::SelectAll() {
    ++fSelMoveUpdateCount;
    try {
        SetSelStart(CharCount());
    } catch (...) {
        --fSelMoveUpdateCount;
        throw;
    }
    --fSelMoveUpdateCount;
    SetSelLength(-CharCount());
}

String TKestoMemo::SelText() {
    if (fSelLen == 0) return String();
    if (!fBlockSelection) return GetTextPart(fSelStart->Pos(), fSelStop->Pos());
    // A column block: the cells of its rows, joined by CR LF.
    const int32_t Left = std::min(fBlockStartCol, fBlockStopCol),
                  Right = std::max(fBlockStartCol, fBlockStopCol);
    // The rows of a block are paragraphs. Columns are turned into offsets for each one separately,
    // because a tab covers several columns but is one character. A row that has nothing between
    // the two columns still adds its CR LF, so the result has as many lines as the block.
    const int32_t P0 = fSelStart->GetParNb(), P1 = fSelStop->GetParNb();
    String R;
    for (int32_t i = P0; i <= P1; ++i) {
        pParInfo p = fParagraphs->getParPointers(i);
        const int32_t a = ColToOffset(p, Left, fTabStops, fPassOver && StaticFormat());
        const int32_t b = ColToOffset(p, Right, fTabStops, fPassOver && StaticFormat());
        if (i > P0) R += u"\r\n";
        if (b > a) R += ParView(i).substr(size_t(a), size_t(b - a));
    }
    return R;
}

void TKestoMemo::SetSelText(const String& Value) {
    // fExtraCols holds the spaces between the end of the line and a caret placed beyond it. With
    // the option set they become real text: "x" typed three columns past the end of "ab" is
    // inserted as three spaces and "x". When a column block is being replaced they are left out.
    if (!fExtraCols.empty() && fOptions.Contains(ksoPutExtraSpaces) &&
        !(fBlockSelection && fSelLen != 0)) {
        const String t = fExtraCols + Value;
        SetSelTextBuf(t.c_str());
    } else {
        SetSelTextBuf(Value.c_str());
    }
}

int32_t TKestoMemo::SelPar() const {
    return fcp->GetParNb();
}

void TKestoMemo::SetSelPar(int32_t Value) {
    Value = Clamp(Value, 0, ParagraphCount() - 1);
    SetSelStart(getParsOffset(Value));
}

int32_t TKestoMemo::SelLine() const {
    return fcp->GetLineNb();
}

// Line numbers depend on the wrapping, and the wrapping on the window's width, so the window is
// made first if the control has a parent. Without word wrap a line is a paragraph and its offset
// is known at once.
void TKestoMemo::SetSelLine(int32_t Value) {
    if (Parent() || ParentWindow()) HandleNeeded();
    if (fWordWrap) {
        // Line numbers beyond the formatted paragraphs are not known yet: format on until
        // the line lies among formatted paragraphs.
        for (;;) {
            // Looked up again on each pass, because formatting more paragraphs can change the
            // number of lines before the target and so put Value in another paragraph.
            ftmpnav1->SetTrueLineNumber(Clamp(Value, 0, LineCount() - 1));
            const int32_t Par = ftmpnav1->GetParNb();
            if (Par < fParagraphs->fUpdateStartPar ||
                fParagraphs->fUpdateStartPar > fParagraphs->fUpdateStopPar)
                break;
            const int32_t Before = fParagraphs->fUpdateStartPar;
            FormatPendingNow(Par);
            // Formatting that makes no headway would repeat this loop forever; the position found
            // so far is then accepted.
            if (fParagraphs->fUpdateStartPar == Before) break;
        }
        SetSelStart(ftmpnav1->Pos());
    } else {
        SetSelStart(getParsOffset(Clamp(Value, 0, ParagraphCount() - 1)));
    }
}

int32_t TKestoMemo::SelCol() const {
    return fcp->GetColNb() + int32_t(fExtraCols.size());
}

// Places the caret by column. If the line ends earlier and ksoKeepColumnPos is set without word
// wrap, the gap is kept as virtual spaces: column 7 in a line that ends at 4 gives three, and
// SelCol adds them again to report 7.
void TKestoMemo::SetSelCol(int32_t Value) {
    SetSelLength(0);
    fExtraCols.clear();
    const int32_t c = std::max(Value, 0);
    fcp->SetColNb(c);
    // A current position detached by MoveCp moves alone; otherwise both ends of the selection
    // follow it, so that the selection stays empty.
    if (fcp != fIndependantCpNav) {
        fSelStart->Assign(fcp);
        fSelStop->Assign(fcp);
    }
    const int32_t Got = fcp->GetColNb();
    if (fOptions.Contains(ksoKeepColumnPos) && !fWordWrap && Got < c)
        fExtraCols.assign(size_t(c - Got), u' ');
    UpdateCaret();
}

// Start-stop keys are parsed up to this paragraph first; until then the dynamic style of the
// position is not settled.
TKestoFontStyles TKestoMemo::SelStyle() {
    ParseStartStopNow(fcp->GetParNb());
    return AttrToExtFontStyles(fcp->GetStyle(), fcp->GetDynInfo().DynStyle);
}

int32_t TKestoMemo::SelContext() const {
    return fcp->Context();
}

// Detaches the current position from the selection, whose ends and length stay as they are.
// SelStart, SelPar, SelLine and CurrentWord then answer for this position until SetSelStart, or a
// SetSelLength that changes the length, ties fcp to the selection again.
void TKestoMemo::MoveCp(int32_t Position) {
    fIndependantCpNav->SetPos(Clamp(Position, 0, CharCount()));
    fcp = fIndependantCpNav;
    UpdateCaret();
}

String TKestoMemo::CurrentWord() const {
    return fcp->GetWord();
}

// Left and right are columns, top and bottom are line numbers, and the bottom line belongs to the
// block. The columns are sorted because a block can be drawn from right to left.
TRect TKestoMemo::ColumnBlockXY() const {
    if (!fBlockSelection) return TRect{0, 0, 0, 0};
    return TRect{std::min(fBlockStartCol, fBlockStopCol), fSelStart->GetLineNb(),
                 std::max(fBlockStartCol, fBlockStopCol), fSelStop->GetLineNb()};
}

int32_t TKestoMemo::FirstVisibleLine() const {
    return fDisplayTop->GetLineNb();
}

void TKestoMemo::SetFirstVisibleLine(int32_t Value) {
    ftmpnav1->SetTrueLineNumber(Clamp(Value, 0, LineCount() - 1));
    SetTopOrigin(int32_t(
        std::min<int64_t>(INT32_MAX, int64_t(ftmpnav1->getVisibleLineNumber()) * fLineHeight)));
}

void TKestoMemo::SetLeftOrigin(int32_t Value) {
    if (Value < 0) Value = 0;
    if (Value == fDisplayLeft) return;
    // With a window the scroll moves the window contents, smoothly over ScrollTime.
    if (WindowReady()) return SetTopLeft(fTopOrigin, Value, fScrollTime);
    // Without a window nothing scrolls, so nothing is reported.
    fDisplayLeft = Value;
}

void TKestoMemo::SetTopOrigin(int32_t Value) {
    if (Value < 0) Value = 0;
    if (Value == fTopOrigin) return;
    if (WindowReady()) return SetTopLeft(Value, fDisplayLeft, fScrollTime);
    fTopOrigin = Value;
    if (fLineHeight > 0) {
        ftmpnav1->SetVisibleLineNumber(std::min(
            Value / fLineHeight, std::max<int32_t>(0, fParagraphs->fVisibleLineCount - 1)));
        fDisplayTop->SetPos(ftmpnav1->Pos());
    }
}

// ---- Indexed properties -------------------------------------------------------------------------

Char TKestoMemo::getChar(int32_t Offset) const {
    ftmpnav1->SetPos(Clamp(Offset, 0, CharCount()));
    return ftmpnav1->Text();
}

String TKestoMemo::getLineString(int32_t Line) const {
    if (Line < 0 || Line >= LineCount()) return String();
    ftmpnav1->SetTrueLineNumber(Line);
    return ftmpnav1->Line();
}

// The caller owns the buffer. The range is tested here as well, because getLineString answers a
// bad index with an empty string, and here null has to tell that apart from an empty line.
PChar TKestoMemo::getLinesBuf(int32_t Line) const {
    if (Line < 0 || Line >= LineCount()) return nullptr;
    const String s = getLineString(Line);
    PChar Buf = ksStrAlloc(int32_t(s.size()) + 1);
    std::memcpy(Buf, s.data(), s.size() * sizeof(Char));
    Buf[s.size()] = 0;
    return Buf;
}

PChar TKestoMemo::getParsBuf(int32_t Par) const {
    const StringView v = ParView(Par);
    PChar Buf = ksStrAlloc(int32_t(v.size()) + 1);
    if (!v.empty()) std::memcpy(Buf, v.data(), v.size() * sizeof(Char));
    Buf[v.size()] = 0;
    return Buf;
}

// Replaces one paragraph and puts the selection back. The work goes through the normal selection
// and insertion, so the old position, length and text size are noted first and restored after the
// update bracket has closed.
void TKestoMemo::setParsBuf(int32_t Par, PCChar Text) {
    // One paragraph may be appended; a larger or negative index is an error, as everywhere.
    if (Par < 0 || Par > ParagraphCount()) RaiseListIndexError();
    const bool CaretPar = Par == fcp->GetParNb();
    // If the current position lies in the replaced paragraph, its old column may not exist in the
    // new text, so it goes to the paragraph's start and the selection is given up.
    if (CaretPar) SetSelStart(getParsOffset(Par));
    const int32_t Caret = SelStart(), Len = fSelLen, CaretParNb = fcp->GetParNb();
    const int32_t OldCount = CharCount();
    {
        TUpdateGuard Lock(this);
        // The index just past the end appends: a line break at the end of the text creates the
        // paragraph that is then filled like any other.
        if (Par >= ParagraphCount()) {
            SetSelStart(CharCount());
            SetSelTextBuf(u"\r\n");
        }
        const int32_t Start = getParsOffset(Par);
        SelectRange(Start, Start + int32_t(ParView(Par).size()));
        SetSelTextBuf(Text);
    }
    // Text in front of the current position changed its length. If an earlier paragraph grows from
    // 5 to 8 characters, offset 40 becomes 43; a change further down shifts nothing.
    const int32_t Shift = Par < CaretParNb ? CharCount() - OldCount : 0;
    SetSelStart(Caret + Shift);
    if (!CaretPar) SetSelLength(Len);
}

int32_t TKestoMemo::GetParFromOffset(int32_t Offset) const {
    ftmpnav1->SetPos(Clamp(Offset, 0, CharCount()));
    return ftmpnav1->GetParNb();
}

int32_t TKestoMemo::getParsOffset(int32_t Par) const {
    return fParagraphs->getParPointers(Par)->StartOffset;
}

String TKestoMemo::getParString(int32_t Par) const {
    return String(ParView(Par));
}

PChar TKestoMemo::getParBuffers(int32_t Par) const {
    return fParagraphs->getParPointers(Par)->ParText;
}

TColor TKestoMemo::getParBackgnd(int32_t Par) const {
    return kssGetParBackgnd(*fParagraphs->getParPointers(Par));
}

TColor TKestoMemo::getParForegnd(int32_t Par) const {
    return kssGetParForegnd(*fParagraphs->getParPointers(Par));
}

void TKestoMemo::setParBackgnd(int32_t Par, TColor Value) {
    pParInfo p = fParagraphs->getParPointers(Par);
    kssSetParBackgnd(*p, Value);
    if (WindowReady()) InvalidateLines(p->StartLine, p->StartLine + GetLineCount(*p) - 1);
}

void TKestoMemo::setParForegnd(int32_t Par, TColor Value) {
    pParInfo p = fParagraphs->getParPointers(Par);
    kssSetParForegnd(*p, Value);
    if (WindowReady()) InvalidateLines(p->StartLine, p->StartLine + GetLineCount(*p) - 1);
}

bool TKestoMemo::getParWrapable(int32_t Par) const {
    return !fParagraphs->getParPointers(Par)->ParState.Contains(kspNoWrap);
}

// The flag is stored the other way round, as kspNoWrap. Clearing kspFormatted and extending the
// modified range cause this one paragraph to be laid out again, at once with word wrap and no
// lock, otherwise when the modifications are next ended.
void TKestoMemo::setParWrapable(int32_t Par, bool Value) {
    pParInfo p = fParagraphs->getParPointers(Par);
    if (getParWrapable(Par) == Value) return;
    if (Value)
        p->ParState.Exclude(kspNoWrap);
    else
        p->ParState.Include(kspNoWrap);
    p->ParState.Exclude(kspFormatted);
    fParagraphs->ExtendMods(Par, p->StartLine, Par);
    if (fWordWrap && fLockedCount == 0) EndModifications();
}

// ---- Properties ---------------------------------------------------------------------------------

void TKestoMemo::SetAlignment(TAlignment Value) {
    if (Value == fAlignment) return;
    const TAlignment Old = fAlignment;
    fAlignment = Value;
    fDisplayLeft = 0;
    if (!fWordWrap && (Old != taLeftJustify || Value != taLeftJustify)) Reformat();
    RefreshAll();
}

void TKestoMemo::SetBorderStyle(TBorderStyle Value) {
    TWinControl::SetBorderStyle(Value);
}

// The setting shows only while the control lacks the focus, so with the focus there is nothing to
// repaint.
void TKestoMemo::SetHideSelection(bool Value) {
    if (Value == fHideSelection) return;
    fHideSelection = Value;
    if (!fFocused) InvalidateSelection();
}

void TKestoMemo::SetLines(TStrings* Value) {
    if (fLines && Value) fLines->Assign(Value);
}

// Bit 0 is the horizontal bar and bit 1 the vertical one, giving 0 for none and 3 for both.
// SetScrollBars takes the value apart in the same way.
TScrollStyle TKestoMemo::ScrollBars() const {
    return TScrollStyle((fHScrollBar ? 1 : 0) | (fVScrollBar ? 2 : 0));
}

void TKestoMemo::SetScrollBars(TScrollStyle Value) {
    const bool H = (Value & 1) != 0, V = (Value & 2) != 0;
    if (H == fHScrollBar && V == fVScrollBar) return;
    const bool VChanged = V != fVScrollBar;
    fHScrollBar = H;
    fVScrollBar = V;
    if (HandleAllocated()) RecreateWnd();
    // The vertical bar takes width from the text, so wrapped lines break elsewhere; the horizontal
    // one has no effect on that.
    if (VChanged && fWordWrap) Reformat();
}

void TKestoMemo::SetWordWrap(bool Value) {
    if (Value == fWordWrap) return;
    fWordWrap = Value;
    Reformat();
    RefreshDisplay();
}

void TKestoMemo::SetAltFont(TFont* Value) {
    if (Value) fAltFont->Assign(Value);
}

// The designer shows the effect at once. At run time only the switch is stored, and styles already
// laid in the text stay until it is parsed again. SetApplyStartStopKeys follows the same rule.
void TKestoMemo::SetApplyKeyWords(bool Value) {
    fApplyKeyWords = Value;
    if (Designing()) ReApplyKeywords();
}

void TKestoMemo::SetApplyStartStopKeys(bool Value) {
    fApplyStartStopKeys = Value;
    if (Designing()) ReApplyKeywords();
}

void TKestoMemo::SetBackgroundBmp(TPicture* Value) {
    fBackground->Assign(Value);
}

// A width of 0 selects the automatic one. The caret is made anew only if there can be one, that
// is, with the focus and not in display-only mode.
void TKestoMemo::SetCaretWidth(int32_t Value) {
    fCaretWidth = Value;
    fAutoCaretWidth = Value == 0;
    if (fFocused && !fDisplayOnly) MakeCaret(fLineHeight - 1);
}

void TKestoMemo::SetColumnWrap(int32_t Value) {
    if (Value == fColumnWrap) return;
    fColumnWrap = Value;
    if (fWordWrap) {
        Reformat();
        RefreshDisplay();
    }
}

void TKestoMemo::SetDisplayOnly(bool Value) {
    if (Value == fDisplayOnly) return;
    fDisplayOnly = Value;
    if (Value) {
        DropCaret();
    } else if (fFocused) {
        MakeCaret(fLineHeight);
        UpdateCaret();
    }
}

void TKestoMemo::SetHighlightBackgnd(TColor Value) {
    if (Value == fHBColor) return;
    fHBColor = Value;
    if (WindowReady()) Invalidate();
}

void TKestoMemo::SetHighlightColor(TColor Value) {
    if (Value == fHTColor) return;
    fHTColor = Value;
    if (WindowReady()) Invalidate();
}

void TKestoMemo::SetJustified(bool Value) {
    if (Value == fJustified) return;
    fJustified = Value;
    fDisplayLeft = 0;
    RefreshAll();
}

void TKestoMemo::SetLeftMargin(int32_t Value) {
    if (Value == fLeftMargin) return;
    fLeftMargin = Value;
    if (fWordWrap) Reformat();
    RefreshDisplay();
}

void TKestoMemo::SetRightMargin(int32_t Value) {
    if (Value == fRightMargin) return;
    fRightMargin = Value;
    if (fWordWrap) Reformat();
    RefreshDisplay();
}

// In the designer an automatic height reads as 0, so code that needs pixels has to use
// fLineHeight.
int32_t TKestoMemo::LineHeight() const {
    if (Designing() && fAutoLineHeight) return 0;
    return fLineHeight;
}

// A value below 1 switches to the automatic height taken from the font; larger values are fixed
// and end at 65535.
void TKestoMemo::SetLineHeight(int32_t Value) {
    if (Value > 65535) Value = 65535;
    const int32_t Old = fLineHeight;
    if (Value < 1) {
        fAutoLineHeight = true;
    } else {
        fAutoLineHeight = false;
        fLineHeight = Value;
    }
    UpdateFontDependantFields();
    if (!fAutoLineHeight) fLineHeight = Value;
    if (fLineHeight != Old && Old > 0) {
        // Keeps the same text at the top: whole lines are converted to the new height and the odd
        // pixels are carried over. At origin 515 with height 17 that is 30 lines and 5 pixels, so
        // height 20 gives 605.
        fTopOrigin = int32_t(std::min<int64_t>(
            INT32_MAX, int64_t(fTopOrigin / Old) * fLineHeight + fTopOrigin % Old));
        if (WindowReady()) {
            UpdateVScrollRange();
            UpdateVScrollPos();
            Invalidate();
            UpdateCaret();
            if (OnVScroll) OnVScroll(this);
        }
    }
}

void TKestoMemo::SetOverwrite(bool Value) {
    if (Value == fOverWrite) return;
    fOverWrite = Value;
    if (fFocused && !fDisplayOnly) UpdateCaret();
}

void TKestoMemo::SetRightLinePos(int32_t Value) {
    if (Value == fRightLinePos) return;
    fRightLinePos = Value;
    if (WindowReady()) Invalidate();
}

void TKestoMemo::SetSelBackColor(TColor Value) {
    if (Value == fSelBackColor) return;
    fSelBackColor = Value;
    InvalidateSelection();
}

void TKestoMemo::SetSelTextColor(TColor Value) {
    if (Value == fSelTextColor) return;
    fSelTextColor = Value;
    InvalidateSelection();
}

void TKestoMemo::SetDelimiters(const TksCharSet& Value) {
    TksFormatMemo::SetDelimiters(Value);
    // The earlier check of the start-stop keys was made against the old delimiters and has to be
    // repeated.
    fStartStopKeys->SetDelChecked(false);
    if (Designing()) ReApplyKeywords();
}

// Built from the set in code order, so reading does not return the string as it was written:
// semicolon, space, comma comes back as space, comma, semicolon.
String TKestoMemo::Separators() const {
    String R;
    for (int c = 0; c < 256; ++c)
        if (fDelimiters.test(size_t(c))) R += Char(c);
    return R;
}

void TKestoMemo::SetSeparators(const String& Value) {
    SetDelimiters(ksCharSet(Value));
}

void TKestoMemo::SetShowEndParSelected(bool Value) {
    if (Value == fShowEndParSelected) return;
    fShowEndParSelected = Value;
    InvalidateSelection();
}

void TKestoMemo::SetShowNonPrintChars(TksNonPrintChars Value) {
    if (Value == fShowNonPrintChars) return;
    fShowNonPrintChars = Value;
    if (WindowReady()) Invalidate();
}

void TKestoMemo::SetTabStops(int32_t Value) {
    if (Value == fTabStops) return;
    fTabStops = Value;
    if (fWordWrap) Reformat();
    RefreshDisplay();
}

// Both key lists and the cached text must be folded by the same rule, or comparisons between them
// miss. The cache still holds text folded by the old one, hence the reset.
void TKestoMemo::SetUpperCaseType(TksUpperCase Value) {
    fUpperCaseType = Value;
    fKeywords->setUpperCaseType(Value);
    fStartStopKeys->setUpperCaseType(Value);
    ClearUpCache();
    if (Designing()) ReApplyKeywords();
}

void TKestoMemo::SetWordWrapChars(const String& Value) {
    if (Value == fWWChars) return;
    fWWChars = Value;
    if (fWordWrap && !Reading()) {
        Reformat();
        RefreshDisplay();
    }
}

// Copies the contents into the control's own list. The caller keeps its list, pointers to the
// control's list stay good, and null is ignored.
void TKestoMemo::SetKeywords(TKeywordList* Value) {
    if (Value) fKeywords->Assign(Value);
}

void TKestoMemo::SetStartStopKeys(TStartStopKeyList* Value) {
    if (Value) fStartStopKeys->Assign(Value);
}

// Leaves the old highlighter's list before joining the new one. While the control is loading, the
// parse is left to Loaded. At run time, setting a first highlighter does not parse the text here;
// replacing or removing one does.
void TKestoMemo::SetHighlighter(TKestoHighlighter* Value) {
    if (Value == fHighlighter) return;
    TKestoHighlighter* Old = fHighlighter;
    if (fHighlighter) fHighlighter->MemoList()->Remove(static_cast<IksHighlightHost*>(this));
    fHighlighter = Value;
    if (fHighlighter) fHighlighter->MemoList()->Add(static_cast<IksHighlightHost*>(this));
    if (Loading() || ComponentState().Contains(csDestroying)) return;
    // The codes a highlighter laid mean nothing once it is gone (it may be being destroyed):
    // they are thrown away at run time too.
    if (Designing() || Old) ReApplyKeywords();
}

void TKestoMemo::ExpandDynCode(TKestoNavigator* At) {
    // The parser calls this in the middle of its work: unfold through the store's own step,
    // which has no update brackets, so the change is finished once the parse is over.
    ksExpandDynRange(this, At->GetParNb(), At->DynNb());
}

// ---- Options and in-place changes of the store --------------------------------------------------

void TKestoMemo::SetOptions(TKestoMemoOptions Value) {
    const TKestoMemoOptions Old = fOptions;
    fFixedBMPBackground =
        Value.Contains(ksoFixedBackground) && fBackground->Width() > 0 && fBackground->Height() > 0;
    fOptions = Value;
    // Only switching the option on edits the text; switching it off cannot bring blanks back.
    // While properties are being read the text is left alone.
    if (!Reading() && Value.Contains(ksoDiscardTrailingSpaces) &&
        !Old.Contains(ksoDiscardTrailingSpaces)) {
        TrimTrailingBlanksInPlace();
        return;
    }
    if (!WindowReady()) return;
    // Each change gets its own refresh, also when several options change at once.
    const TKestoMemoOptions Changed = (Value - Old) + (Old - Value);
    if (Changed.Contains(ksoAutoScrollBars)) {
        // The ranges end at the content or one unit beyond it: recompute them now.
        UpdateVScrollRange();
        UpdateHScroll();
        if (Designing()) ReApplyKeywords();
    }
    if (Changed.Contains(ksoKeepParBackgnd) || Changed.Contains(ksoFixedBackground)) Invalidate();
    if ((Changed.Contains(ksoWindowsSelColors) || Changed.Contains(ksoFullLineSelect)) &&
        fSelLen != 0)
        InvalidateSelection();
}

// Deletes directly in the store instead of through the selection, so nothing is recorded for undo
// and the control does not count as modified by the user. The selection is carried along and its
// length worked out afresh at the end.
void TKestoMemo::TrimTrailingBlanksInPlace() {
    const bool WasModified = fModified;
    const int32_t Sign = fSelLen < 0 ? -1 : 1;
    const bool CaretAtStart = fcp == fSelStart;
    {
        TUpdateGuard Lock(this);
        // Goes from the last paragraph to the first, so a deletion never shifts the paragraphs
        // still to be done.
        for (int32_t i = ParagraphCount() - 1; i >= 0; --i) {
            const StringView v = ParView(i);
            size_t k = v.size();
            while (k > 0 && IsBlank(v[k - 1])) --k;
            if (k == v.size()) continue;
            const int32_t Start = getParsOffset(i);
            // For "ab" followed by two spaces and a tab the size is 5 and k is 2, so offsets 2 to
            // 5 of the paragraph go.
            const int32_t From = Start + int32_t(k), To = Start + int32_t(v.size());
            ftmpnav1->SetPos(From);
            ftmpnav2->SetPos(To);
            int32_t LengthChange = 0, LinesChange = 0;
            bool RemovedDyn = false;
            fParagraphs->InsertBuf(nullptr, ftmpnav1, ftmpnav2, false, false, LengthChange,
                                   LinesChange, RemovedDyn);
            // Carries the other positions over the deletion, among them the two ends of the
            // selection that are read after the loop.
            AdjustNavigators(ftmpnav1, ftmpnav2, From, To, i, LengthChange, 0);
            pParInfo p = fParagraphs->getParPointers(i);
            p->ParState.Exclude(kspFormatted);
            fParagraphs->ExtendMods(i, p->StartLine, i);
        }
        // The offsets of the recorded changes no longer fit the text.
        fUndo.Clear();
        ClearUpCache();
        const int32_t a = fSelStart->Pos(), b = fSelStop->Pos();
        // The sign is taken from before, since the navigators tell only the distance: a selection
        // of -6 that lost two blanks becomes -4.
        fSelLen = (b - a) * Sign;
        if (fcp != fIndependantCpNav) fcp = (CaretAtStart || fSelLen == 0) ? fSelStart : fSelStop;
        fExtraCols.clear();
        fParagraphs->fModified = false;
    }
    // Restored after the guard has ended, so that nothing done on its release leaves the text
    // marked as changed.
    fModified = WasModified;
}

void TKestoMemo::SetStaticFormat(bool Value) {
    if (Value == StaticFormat()) return;
    TksFormatMemo::SetStaticFormat(Value);
    if (Reading()) return;
    RereadStartStyles();
}

// Walks the whole text once, carrying the style in s from paragraph to paragraph. Each code
// toggles its style, so one left open in a paragraph makes the next start with it, until a second
// code of the same kind turns it off.
void TKestoMemo::RereadStartStyles() {
    // Each paragraph starts in the style its predecessors' codes leave; without static
    // formatting every paragraph starts plain. Only the layout changes.
    const bool Codes = StaticFormat();
    TKestoFontStyles s;
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        pParInfo p = fParagraphs->getParPointers(i);
        // A plain paragraph without an extra record needs none. One that has a record is written
        // even with an empty style, because it may still hold the style of an earlier pass.
        if (p->HasExtra() || !s.Empty()) SetStartAttrib(*p, s);
        p->ParState.Exclude(kspFormatted);
        if (!Codes) continue;
        for (Char c : ParView(i)) XORStyleCode(s, c);
    }
    InvalidateNavs(&fNavigators, 0, ParagraphCount() - 1);
    Reformat();
    RefreshAll();
}

// ---- Published properties -----------------------------------------------------------------------

namespace {
// In this and the following tables the position of a name is the value it stands for, so the order
// has to follow the enumeration; inserting a name in the middle renames every later value in
// stored forms.
const std::vector<String> kAlignNames{u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"};
const std::vector<String> kAlignmentNames{u"taLeftJustify", u"taRightJustify", u"taCenter"};
const std::vector<String> kScrollBarNames{u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"};
const std::vector<String> kOptionNames{
    u"ksoKeepColumnPos", u"ksoPutExtraSpaces", u"ksoWrapCaret", u"ksoInsertKeyActive",
    u"ksoWideOverwriteCaret", u"ksoLargeWordSelect", u"ksoAutoScrollBars", u"ksoNoDragnDrop",
    u"ksoAutoIndent", u"ksoBackIndent", u"ksoWindowsSelColors", u"ksoFullLineSelect",
    u"ksoDiscardTrailingSpaces", u"ksoNoFineScroll", u"ksoNoLineSelection", u"ksoNoDefaultPopup",
    u"ksoBlockSelection", u"ksoAutoLineBreak", u"ksoPlainClipboard", u"ksoPersistentBlocks",
    u"ksoNoOverwriteBlocks", u"ksoSmartTabs", u"ksoKeepParBackgnd", u"ksoFixedBackground"};
}  // namespace

// The last argument is the default, and a property equal to its default is left out of a stored
// form. The defaults therefore have to match what the constructor sets, such as the vertical
// scroll bar alone, clWindow and crIBeam; if one is changed without the other, forms load with the
// wrong value.
void TKestoMemo::GetPublishedProperties(TPropList& List) {
    TksFormatMemo::GetPublishedProperties(List);
    using M = TKestoMemo;
    // Inherited properties of the control.
    List.AddInteger<M>(u"Left", &M::Left, &M::SetLeft, 0);
    List.AddInteger<M>(u"Top", &M::Top, &M::SetTop, 0);
    List.AddInteger<M>(u"Width", &M::Width, &M::SetWidth);
    List.AddInteger<M>(u"Height", &M::Height, &M::SetHeight);
    List.AddColor<M>(u"Color", &M::Color, &M::SetColor, clWindow);
    List.AddBool<M>(u"ParentColor", &M::ParentColor, &M::SetParentColor, false);
    List.AddPersistent<M>(u"Font", &M::Font);
    List.AddBool<M>(u"ParentFont", &M::ParentFont, &M::SetParentFont, false);
    List.AddInteger<M>(u"Cursor", &M::Cursor, &M::SetCursor, int32_t(crIBeam));
    List.AddBool<M>(u"TabStop", &M::TabStop, &M::SetTabStop, true);
    List.AddBool<M>(u"Visible", &M::Visible, &M::SetVisible, true);
    List.AddBool<M>(u"Enabled", &M::Enabled, &M::SetEnabled, true);
    List.AddEnum<M>(u"Align", &M::Align, &M::SetAlign, kAlignNames, alNone);
    List.AddBool<M>(u"Ctl3D", &M::Ctl3D, &M::SetCtl3D, true);
    // The control's own.
    List.AddEnum<M>(u"Alignment", &M::Alignment, &M::SetAlignment, kAlignmentNames, taLeftJustify);
    List.AddEnum<M>(u"BorderStyle", &M::BorderStyle, &M::SetBorderStyle, {u"bsNone", u"bsSingle"}, bsSingle);
    List.AddBool<M>(u"HideSelection", &M::HideSelection, &M::SetHideSelection, true);
    List.AddPersistent<M>(u"Lines", &M::Lines);
    List.AddEnum<M>(u"ScrollBars", &M::ScrollBars, &M::SetScrollBars, kScrollBarNames, ssVertical);
    List.AddBool<M>(u"WantTabs", &M::WantTabs, &M::SetWantTabs, true);
    List.AddBool<M>(u"WordWrap", &M::WordWrap, &M::SetWordWrap, true);
    List.AddPersistent<M>(u"AltFont", &M::AltFont);
    List.AddBool<M>(u"ApplyKeyWords", &M::ApplyKeyWords, &M::SetApplyKeyWords, true);
    List.AddBool<M>(u"ApplyStartStopKeys", &M::ApplyStartStopKeys, &M::SetApplyStartStopKeys, true);
    List.AddPersistent<M>(u"BackgroundBmp", &M::BackgroundBmp);
    List.AddInteger<M>(u"CaretWidth", &M::CaretWidth, &M::SetCaretWidth, 1);
    List.AddComponent<M>(u"CollapseHandler", &M::CollapseHandler, &M::SetCollapseHandler);
    List.AddInteger<M>(u"ColumnWrap", &M::ColumnWrap, &M::SetColumnWrap, 0);
    List.AddBool<M>(u"DisplayOnly", &M::DisplayOnly, &M::SetDisplayOnly, false);
    List.AddBool<M>(u"EnableHotKeys", &M::EnableHotKeys, &M::SetEnableHotKeys, true);
    List.AddPersistent<M>(u"EndOfTextMark", &M::EndOfTextMark);
    List.AddColor<M>(u"HighlightBackgnd", &M::HighlightBackgnd, &M::SetHighlightBackgnd, clWindow);
    List.AddColor<M>(u"HighlightColor", &M::HighlightColor, &M::SetHighlightColor, clRed);
    List.AddComponent<M>(u"Highlighter", &M::Highlighter, &M::SetHighlighter);
    List.AddBool<M>(u"Justified", &M::Justified, &M::SetJustified, false);
    List.AddPersistent<M>(u"Keywords", &M::Keywords);
    List.AddInteger<M>(u"LeftMargin", &M::LeftMargin, &M::SetLeftMargin, 8);
    List.AddEnum<M>(u"LineBreak", &M::LineBreak, &M::SetLineBreak, {u"kbCRLF", u"kbLFCR", u"kbCR", u"kbLF"}, kbCRLF);
    // Stored as 0 for the automatic height.
    List.AddInteger<M>(u"LineHeight", [](M* m) { return m->fAutoLineHeight ? 0 : m->LineHeight(); }, &M::SetLineHeight, 0);
    List.AddInteger<M>(u"MouseWheelFactor", &M::MouseWheelFactor, &M::SetMouseWheelFactor, -1);
    List.AddChar<M>(u"NullReplacement", &M::NullReplacement, &M::SetNullReplacement, 0);
    List.AddSet<M>(u"Options", &M::Options, &M::SetOptions, kOptionNames);
    List.AddBool<M>(u"Overwrite", &M::Overwrite, &M::SetOverwrite, false);
    List.AddBool<M>(u"PassOverCodes", &M::PassOverCodes, &M::SetPassOverCodes, true);
    List.AddInteger<M>(u"ProgressInterval", &M::ProgressInterval, &M::SetProgressInterval, 300);
    List.AddBool<M>(u"ReadOnly", &M::ReadOnly, &M::SetReadOnly, false);
    List.AddPersistent<M>(u"RightLinePen", &M::RightLinePen);
    List.AddInteger<M>(u"RightLinePos", &M::RightLinePos, &M::SetRightLinePos, 0);
    List.AddInteger<M>(u"RightMargin", &M::RightMargin, &M::SetRightMargin, 8);
    List.AddInteger<M>(u"ScrollTime", &M::ScrollTime, &M::SetScrollTime, 300);
    List.AddColor<M>(u"SelBackColor", &M::SelBackColor, &M::SetSelBackColor);
    List.AddColor<M>(u"SelTextColor", &M::SelTextColor, &M::SetSelTextColor);
    List.AddString<M>(u"Separators", &M::Separators, &M::SetSeparators, NoDefault);
    List.AddBool<M>(u"ShowEndParSelected", &M::ShowEndParSelected, &M::SetShowEndParSelected, true);
    List.AddSet<M>(u"ShowNonPrintChars", &M::ShowNonPrintChars, &M::SetShowNonPrintChars,
                   {u"ksNPSpace", u"ksNPTab", u"ksNPReturn"}, TksNonPrintChars());
    List.AddPersistent<M>(u"SpecUnderline", &M::SpecUnderline);
    List.AddPersistent<M>(u"StartStopKeys", &M::StartStopKeys);
    List.AddBool<M>(u"StaticFormat", &M::StaticFormat, &M::SetStaticFormat, false);
    List.AddInteger<M>(u"TabStops", &M::TabStops, &M::SetTabStops, 8);
    List.AddInteger<M>(u"UndoMaxSpace", &M::UndoMaxSpace, &M::SetUndoMaxSpace, 4194304);
    List.AddInteger<M>(u"UndoMaxLevel", &M::UndoMaxLevel, &M::SetUndoMaxLevel, 65536);
    List.AddEnum<M>(u"UpperCaseType", &M::UpperCaseType, &M::SetUpperCaseType,
                    {u"ksuAscii", u"ksuAnsi", u"ksuUserDefined"}, ksuAscii);
    List.AddEnum<M>(u"UpdateMode", &M::UpdateMode, &M::SetUpdateMode, {u"umImmediate", u"umOnNeed", u"umBackground"},
                    umBackground);
    List.AddString<M>(u"Version", &M::Version, &M::SetVersion, NoDefault);
    List.AddString<M>(u"WordWrapChars", &M::WordWrapChars, &M::SetWordWrapChars);
    // Events are registered by name alone, without accessors or a default.
    for (const char16_t* E : {u"OnChange", u"OnStyleChange", u"OnSelMove", u"OnHScroll", u"OnVScroll", u"OnProgress",
                              u"OnParse", u"OnContext", u"OnBeforeChange", u"OnAfterMouseDown", u"OnInternalPopup"})
        List.AddMethod(E);
}

void TKestoMemo::DefineProperties(TFiler* Filer) {
    TksFormatMemo::DefineProperties(Filer);
}

}  // namespace kesto
