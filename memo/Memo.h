// TKestoMemo: the editing control. It owns the paragraph store, its own keyword and
// start-stop lists, the undo history and the navigators; every text change goes through
// SetSelTextBuf and is finished by the change pipeline (EndModifications), which formats
// what is visible, repaints and reports the change to the listeners and the events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "memo/CollapseHandler.h"
#include "memo/EditAction.h"
#include "memo/LineImages.h"
#include "memo/UndoRecords.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DragDrop.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UpdateGuard.h"
#include "support/format/FormatControl.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordList.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/Records.h"
#include "support/highlight/StartStopKeyList.h"
#include "support/format/StringsViews.h"

namespace kesto {

class TksCanvasMeasure;
class TPopupMenu;
class TMenuItem;

// Library version text (the read-only Version property).
inline constexpr const char16_t* ksMemoVersion = u"3.0.0";

// Messages of the self-test; each is followed directly by the version text.
namespace memomsg {
inline constexpr const char16_t* Error1 = u"Error 1 in ";
inline constexpr const char16_t* Error2 = u"Error 2 in ";
inline constexpr const char16_t* Error3 = u"Error 3 in ";
inline constexpr const char16_t* Error4 = u"Error 4 in ";
inline constexpr const char16_t* Error5 = u"Error 5 in ";
inline constexpr const char16_t* Error6 = u"Error 6 in ";
inline constexpr const char16_t* Error601 = u"Error 6.01 in ";
inline constexpr const char16_t* Error7 = u"Error 7 in ";
}  // namespace memomsg

enum TksNonPrintChar : uint8_t { ksNPSpace, ksNPTab, ksNPReturn };
using TksNonPrintChars = Set<TksNonPrintChar, uint8_t>;

enum TKestoLineBreak : uint8_t { kbCRLF, kbLFCR, kbCR, kbLF };

enum TMouseScrollType : uint8_t { msNoScroll, msUp, msDown, msLeft, msRight };

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// A listener that sets WinMsg.Result to this value during kseMessage swallows the message.
inline constexpr LRESULT ksSuppressMessage = 127;

// The cursor of the line-selection margin (the library's "KSRIGHTARROW"), registered by the
// first control.
inline constexpr TCursor crKsRightArrow = 32001;
// The cursor of a selection dragged with Ctrl (a copy; the library's "KMEMODRAGCOPY").
inline constexpr TCursor crKsDragCopy = 32002;

using TParseEvent = std::function<void(TObject* Sender, int32_t StartOffset, int32_t StopOffset)>;
using TContextEvent = std::function<void(TObject* Sender, int32_t Context, int32_t StartOffset, int32_t StopOffset)>;
// The handler may replace the text about to be inserted (it must stay valid for the call).
using TksBeforeChangeEvent = std::function<void(TObject* Sender, PCChar& Txt)>;

class TKestoMemo : public TksFormatMemo, public IksHighlightHost {
public:
    explicit TKestoMemo(TComponent* AOwner);
    ~TKestoMemo() override;

    // ---- Component life ------------------------------------------------------------------
    void Loaded() override;
    void GetPublishedProperties(TPropList& List) override;
    void DefineProperties(TFiler* Filer) override;
    // Releases the format thread and waits for it to end.
    void Finalize();

    // ---- Listeners and the change pipeline --------------------------------------------------
    TksNotifyList* NotifyList() const { return fNotifyList.get(); }
    TksNotifyList* MsgList() const { return fMsgList.get(); }
    void BeginUpdate() override;
    void EndUpdate() override;
    int32_t LockedCount() const { return fLockedCount; }
    // The second phase of a change: formats what is visible, leaves the rest to the
    // deferred formatter, repaints, reports the change.
    void EndModifications();
    virtual void Change();
    void DoSelMove();
    // Notifies every listener of List (null: nothing).
    void DoNotify(TksNotifyList* List, TksEvents Events);
    void ParseStartStopNow(int32_t ParNb);
    void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) override;
    void ReApplyKeywords() override;
    void ReApplyKeys() { ReApplyKeywords(); }
    // The structural self-test; raises EKestoMemoError with "Error 1 in " ... and the version.
    void CheckIntegrity();
    void WndProc(TMessage& Message) override;
    // The message being handled, readable and writable by message listeners.
    TMessage WinMsg{};
    int32_t LastContext = 0;

    // ---- Highlighting host ----------------------------------------------------------------
    TKeywordList* Keywords() override { return fKeywords.get(); }
    void SetKeywords(TKeywordList* Value);
    TStartStopKeyList* StartStopKeys() override { return fStartStopKeys.get(); }
    void SetStartStopKeys(TStartStopKeyList* Value);
    TKestoHighlighter* Highlighter() override { return fHighlighter; }
    void SetHighlighter(TKestoHighlighter* Value) override;
    void ExpandDynCode(TKestoNavigator* At) override;

    // ---- Text ----------------------------------------------------------------------------
    String Text() const;
    void SetText(const String& Value) { SetTextBuf(Value.c_str()); }
    void SetTextBuf(PCChar t) override;
    // Copy at most BufSize - 1 characters and a terminator; nothing for a null buffer or
    // BufSize < 1 (then 0 is returned).
    int32_t GetTextBuf(PChar Buffer, int32_t BufSize) const;
    int32_t GetTextLen() const { return CharCount(); }
    int32_t GetSelTextBuf(PChar Buffer, int32_t BufSize);
    String GetTextPart(int32_t Start, int32_t Stop) const override;
    // A new zero-terminated buffer (free it with ksStrFree), or null when Stop < Start.
    PChar GetTextPartBuf(int32_t Start, int32_t Stop) const;
    void Clear() override;
    void LoadFromStream(TStream* Stream, bool Ascii) override;
    void SaveToStream(TStream* Stream, bool Ascii) override;
    bool Modified() const { return fModified; }
    void SetModified(bool Value) { fModified = Value; }
    int32_t LoadStreamSize() const { return fLoadStreamSize; }

    // ---- Selection -------------------------------------------------------------------------
    int32_t SelStart() const override;
    void SetSelStart(int32_t Value) override;
    int32_t SelLength() const override { return fSelLen; }
    void SetSelLength(int32_t Value) override;
    String SelText();
    void SetSelText(const String& Value);
    void SelectAll();
    void ClearSelection() override { SetSelText(String()); }
    int32_t SelPar() const;
    void SetSelPar(int32_t Value);
    int32_t SelLine() const;
    void SetSelLine(int32_t Value) override;
    int32_t SelCol() const;
    void SetSelCol(int32_t Value);
    TKestoFontStyles SelStyle();
    int32_t SelContext() const;
    void MoveCp(int32_t Position);
    TKestoNavigator* CurrentPosNav() const { return fcp; }
    TKestoNavigator* SelStartNav() const { return fSelStart; }
    TKestoNavigator* SelStopNav() const { return fSelStop; }
    TKestoNavigator* DisplayStartNav() const { return fDisplayTop; }
    TKestoNavigator* MouseNav() const { return fMouseNav; }
    String CurrentWord() const;
    const String& ExtraCols() const { return fExtraCols; }
    bool ColumnBlockSelection() const { return fBlockSelection; }
    TRect ColumnBlockXY() const;
    bool DraggingSelection() const { return fDragging; }
    bool MouseIsDown() const { return fMouseDown; }
    int32_t CaretX() const { return fCaretX; }
    int32_t CaretY() const { return fCaretY; }
    TRect EditRect() { return ClientRect(); }
    int32_t FirstVisibleLine() const;

    // ---- Indexed properties -------------------------------------------------------------------
    Char getChar(int32_t Offset) const;
    Char Chars(int32_t Offset) const { return getChar(Offset); }
    String getLineString(int32_t Line) const;
    String LinesArray(int32_t Line) const { return getLineString(Line); }
    PChar getLinesBuf(int32_t Line) const;
    PChar getParsBuf(int32_t Par) const;
    void setParsBuf(int32_t Par, PCChar Text) override;
    int32_t GetParFromOffset(int32_t Offset) const;
    int32_t PargrphNumber(int32_t Offset) const { return GetParFromOffset(Offset); }
    int32_t getParsOffset(int32_t Par) const;
    int32_t PargrphOffset(int32_t Par) const { return getParsOffset(Par); }
    String getParString(int32_t Par) const override;
    void setParString(int32_t Par, const String& Value) { setParsBuf(Par, Value.c_str()); }
    String ParsArray(int32_t Par) const { return getParString(Par); }
    void SetParsArray(int32_t Par, const String& Value) { setParString(Par, Value); }
    PChar getParBuffers(int32_t Par) const;
    TColor getParBackgnd(int32_t Par) const;
    void setParBackgnd(int32_t Par, TColor Value);
    TColor getParForegnd(int32_t Par) const;
    void setParForegnd(int32_t Par, TColor Value);
    bool getParWrapable(int32_t Par) const;
    void setParWrapable(int32_t Par, bool Value);
    TUndoRecord getUndoList(int32_t Index) const { return fUndo.Item(Index); }

    // ---- Undo history (memo/Undo.cpp) -----------------------------------------------------------
    // One step back or forward: one record, or every neighbouring record made at the same
    // lock depth inside update locks.
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The history as a stream (level, count, then each record's size and buffer); LoadUndo
    // checks the whole stream against the current text before it replaces the history.
    void SaveUndo(TStream* Stream);
    void LoadUndo(TStream* Stream);
    TksUndoHistory* UndoHistory() { return &fUndo; }
    int32_t UndoCount() const { return fUndo.Count(); }
    int32_t UndoLevel() const { return fUndo.Level(); }
    bool UndoBreak() const { return fUndo.Break(); }
    void SetUndoBreak(bool Value) { fUndo.SetBreak(Value); }
    int32_t UndoMaxLevel() const { return fUndo.MaxLevel(); }
    void SetUndoMaxLevel(int32_t Value) { fUndo.SetMaxLevel(Value); }
    int32_t UndoMaxSpace() const { return fUndo.MaxSpace(); }
    void SetUndoMaxSpace(int32_t Value) { fUndo.SetMaxSpace(Value); }
    void ClearUndo() { fUndo.Clear(); }

    // ---- Find (memo/Find.cpp) -------------------------------------------------------------------
    // Selects the next match from the caret (or from the text's start or end with Global);
    // false, the selection unchanged, when there is none.
    bool FindTxt(const String& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly, bool Global);

    // ---- Edit-action interface, popup menu and edit messages (memo/EditActions.cpp) ----------
    bool CanCut() const { return Editable() && fSelLen != 0; }
    bool CanCopy() const { return !fDisplayOnly && fSelLen != 0; }
    // The clipboard is not looked at.
    bool CanPaste() const { return Editable(); }
    bool CanSelectAll() const { return !fDisplayOnly && CharCount() != 0; }
    bool CanDelete() const { return Editable() && fSelLen != 0; }
    bool Editable() const { return !fReadOnly && !fDisplayOnly; }
    IksEditAction* EditAction() { return &fEditAction; }
    // The built-in context menu, made on first need.
    TPopupMenu* InternalPopup();

    // ---- Clipboard (memo/Clipboard.cpp) --------------------------------------------------------
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // ---- Properties ----------------------------------------------------------------------------
    void SetAlignment(TAlignment Value) override;
    void SetBorderStyle(TBorderStyle Value);
    bool HideSelection() const { return fHideSelection; }
    void SetHideSelection(bool Value);
    TStrings* Lines() const { return fLines.get(); }
    void SetLines(TStrings* Value);
    TStrings* Paragraphs() const { return fPars.get(); }
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle Value);
    bool WantTabs() const { return fWantTabs; }
    void SetWantTabs(bool Value) { fWantTabs = Value; }
    void SetWordWrap(bool Value) override;
    TFont* AltFont() override { return fAltFont.get(); }
    void SetAltFont(TFont* Value);
    void SetApplyKeyWords(bool Value) override;
    void SetApplyStartStopKeys(bool Value) override;
    TPicture* BackgroundBmp() const { return fBackground.get(); }
    void SetBackgroundBmp(TPicture* Value);
    int32_t CaretWidth() const { return fCaretWidth; }
    void SetCaretWidth(int32_t Value);
    TComponent* CollapseHandler() const { return fCollpsComp; }
    void SetCollapseHandler(TComponent* Value);
    // Folding (Collapse.cpp). None of these is recorded for undo; each runs inside one
    // update lock, so the display is reformatted and repainted once. A fold that would hide
    // the caret moves it to the end of the fold's first paragraph.
    // The static block of Level that contains ParNumber; true if visibility changed.
    bool CollapseBlock(int32_t ParNumber, int32_t Level);
    bool ExpandBlock(int32_t ParNumber, int32_t Level);
    // The caret's innermost static block, else the dynamic range around the caret.
    bool CollapseSel();
    bool ExpandSel();
    // Every block that starts somewhere (only the outermost without Inners), static ones
    // and/or dynamic ones (those are parsed first when collapsing).
    void CollapseAll(bool CollapseInners, bool StaticBlocks, bool DynamicBlocks);
    void ExpandAll(bool ExpandInners, bool StaticBlocks, bool DynamicBlocks);
    void MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar);
    void MakeSelCollapsible();
    void RemoveCollapsibleBlock(int32_t ParNumber);
    void RemoveSelCollapsible();
    // One element per block level of the paragraph: whether the block of level i + 1 is
    // collapsed.
    std::vector<bool> GetBlocksStates(int32_t ParNumber) const;
    void SetColumnWrap(int32_t Value) override;
    bool DisplayOnly() const { return fDisplayOnly; }
    void SetDisplayOnly(bool Value);
    bool EnableHotKeys() const { return fEnableHotKeys; }
    void SetEnableHotKeys(bool Value) { fEnableHotKeys = Value; }
    TPen* EndOfTextMark() const { return fEndOfTextPen.get(); }
    void SetEndOfTextMark(TPen* Value) { fEndOfTextPen->Assign(Value); }
    TColor HighlightBackgnd() const { return fHBColor; }
    void SetHighlightBackgnd(TColor Value);
    TColor HighlightColor() const { return fHTColor; }
    void SetHighlightColor(TColor Value);
    void SetJustified(bool Value) override;
    void SetLeftMargin(int32_t Value) override;
    void SetRightMargin(int32_t Value) override;
    TKestoLineBreak LineBreak() const { return TKestoLineBreak(LineBreakKind()); }
    void SetLineBreak(TKestoLineBreak Value) { SetLineBreakKind(uint8_t(Value)); }
    // 0 at design time with the automatic height (so forms store 0).
    int32_t LineHeight() const;
    void SetLineHeight(int32_t Value);
    bool AutoLineHeight() const { return fAutoLineHeight; }
    int32_t MouseWheelFactor() const { return fMouseWheelFact; }
    void SetMouseWheelFactor(int32_t Value) { fMouseWheelFact = Value; }
    void SetOptions(TKestoMemoOptions Value) override;
    bool Overwrite() const { return fOverWrite; }
    void SetOverwrite(bool Value);
    bool PassOverCodes() const { return fPassOver; }
    void SetPassOverCodes(bool Value) { fPassOver = Value; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool Value) { fReadOnly = Value; }
    TPen* RightLinePen() const { return fRightLinePen.get(); }
    void SetRightLinePen(TPen* Value) { fRightLinePen->Assign(Value); }
    int32_t RightLinePos() const { return fRightLinePos; }
    void SetRightLinePos(int32_t Value);
    int32_t ScrollTime() const { return fScrollTime; }
    void SetScrollTime(int32_t Value) { fScrollTime = Value; }
    TColor SelBackColor() const { return fSelBackColor; }
    void SetSelBackColor(TColor Value);
    TColor SelTextColor() const { return fSelTextColor; }
    void SetSelTextColor(TColor Value);
    void SetDelimiters(const TksCharSet& Value) override;
    // Delimiters as 8-bit characters in ascending order (one UTF-16 unit each).
    String Separators() const;
    void SetSeparators(const String& Value);
    bool ShowEndParSelected() const { return fShowEndParSelected; }
    void SetShowEndParSelected(bool Value);
    TksNonPrintChars ShowNonPrintChars() const { return fShowNonPrintChars; }
    void SetShowNonPrintChars(TksNonPrintChars Value);
    TPen* SpecUnderline() const { return fSpecUnderlinePen.get(); }
    void SetSpecUnderline(TPen* Value) { fSpecUnderlinePen->Assign(Value); }
    void SetStaticFormat(bool Value) override;
    void SetTabStops(int32_t Value) override;
    TksUpperCase UpperCaseType() const { return fUpperCaseType; }
    void SetUpperCaseType(TksUpperCase Value);
    String Version() const { return ksMemoVersion; }
    void SetVersion(const String&) {}
    void SetWordWrapChars(const String& Value) override;
    void SetLeftOrigin(int32_t Value) override;
    void SetTopOrigin(int32_t Value) override;
    void SetFirstVisibleLine(int32_t Value);

    // ---- Measuring ----------------------------------------------------------------------------
    IksTextMeasure* MeasureCanvas() override;
    TKestoFontStyles ControlFontStyle() const override;
    int32_t TextClientWidth() const override;
    // The outside canvas set by FormatText; null: the control canvas.
    TCanvas* OutsideCanvas() const { return fCanvas; }
    // The window is ready: the control has a window and its line bitmap.
    bool WindowReady() const { return fLineBmp != nullptr; }

    // ---- Events ---------------------------------------------------------------------------------
    TNotifyEvent OnChange;
    TNotifyEvent OnStyleChange;
    TNotifyEvent OnSelMove;
    TNotifyEvent OnHScroll;
    TNotifyEvent OnVScroll;
    TParseEvent OnParse;
    TContextEvent OnContext;
    TksBeforeChangeEvent OnBeforeChange;
    TMouseEvent OnAfterMouseDown;
    TNotifyEvent OnInternalPopup;

    // ---- Editing operations and inline styles -------------------------------------------------
    // (Editing.cpp and its siblings; this block and its protected counterpart grow with them.)
    // Replaces the selection (or column block) by t; null or empty deletes.
    void SetSelTextBuf(PCChar t) override;
    void InsertBlock(const String& Block);
    void SetBold();
    void SetItalic();
    void SetUnderline();
    void SetHighlight();
    void SetAltFont();
    void SetSelAttrib(Char Code);
    void SetDynStyle(int32_t Start, int32_t Stop, TKestoFontStyles Style, bool ContentDependant, int32_t Context,
                     TCursor Cursor, TColor Backgnd, TColor Foregnd, bool Collapsible);
    void SetDynStyle(TKestoNavigator* Start, TKestoNavigator* Stop, TKestoFontStyles Style, bool ContentDependant,
                     int32_t Context, TCursor Cursor, TColor Backgnd, TColor Foregnd, bool Collapsible);
    void ClearStyle(int32_t Pos);
    void ClearStyleRange(int32_t FromRange, int32_t ToRange);
    String DynText(int32_t Start, int32_t Stop);
    void SetDynText(int32_t Start, int32_t Stop, const String& DText);
    virtual void SetupFont(TFont* AFont, TKestoFontStyles Style);
    // The upper-case cache of keyword matching.
    PCChar GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) override;

protected:
    // ---- Editing operations and inline styles (continued) ---------------------------------------
    void KeyPress(Char& Key) override;
    String SmartTabText();
    void PrepareKeepBlock(TKestoNavigator*& Nav1, TKestoNavigator*& Nav2, TPoint& Cols);
    void EndKeepBlock(TKestoNavigator* Nav1, TKestoNavigator* Nav2, TPoint Cols);
    // After a failed edit: forgets the kept block's navigators (null: none was kept).
    void AbandonKeepBlock(TKestoNavigator* Nav1, TKestoNavigator* Nav2);
    // Removes pairs of equal style codes with only codes between them, in paragraphs
    // FromPar .. ToPar.
    void StripStrayCodes(int32_t FromPar, int32_t ToPar);
    // Repairs the dynamic attributes around the text just inserted (fformnav1 .. fformnav2)
    // and widens that range as far as it must be parsed again; true when it must be.
    bool RepairDynAttributes(DynInfoRec D, bool RemovedDyn);
    // Start-stop and keyword passes over fformnav1 .. fformnav2 after a change.
    void ParseChangedRange();
    // Deletes the one character at Pos as a code-stripping change.
    void DeleteStrayCode(int32_t Pos);
    void AutoIndentBreak();
    bool CaretAtParEnd();
    // Style codes and smart tabs on a column block: one step per row, the block kept.
    void SetBlockAttrib(Char Code);
    void SmartTabBlock();
    void ReselectColumnBlock(int32_t StartPar, int32_t StopPar, int32_t StartCol, int32_t StopCol, bool Negative);
    // Clears the collapsed mark of every dynamic code from From through To.
    void ExpandCodesIn(int32_t From, int32_t To);
    bool PassCodes() const { return fPassOver && StaticFormat(); }
    // The selection Backspace (Forward false) and Delete make from the caret: one character,
    // a surrogate pair counting as one.
    void SelectCharForDelete(bool Forward);
    // The high half of a surrogate pair typed as its own character, waiting for its low half.
    Char fPendingHighSurrogate = 0;
    // Sets a guard flag for a scope and gives back its old value however the scope ends.
    class TFlagGuard {
    public:
        TFlagGuard(bool& Flag, bool Value) : fFlag(Flag), fOld(Flag) { fFlag = Value; }
        ~TFlagGuard() { fFlag = fOld; }
        TFlagGuard(const TFlagGuard&) = delete;
        TFlagGuard& operator=(const TFlagGuard&) = delete;

    private:
        bool& fFlag;
        bool fOld;
    };

    // ---- Undo and clipboard internals ------------------------------------------------------------
    void RemoveUndo(int32_t Index) { fUndo.RemoveUndo(Index); }
    // Applies the record at Index and leaves its inverse in its place.
    void ApplyUndoRecord(int32_t Index);
    // The rows of the column block, each followed by CR LF; empty without a column block.
    String SelectedBlockText();
    // The text a copy puts on the clipboard.
    String ClipboardText();

    // ---- Edit messages and the built-in popup (memo/EditActions.cpp) ---------------------------
    void WMCut(TMessage& Message) override;
    void WMCopy(TMessage& Message) override;
    void WMPaste(TMessage& Message) override;
    void WMClear(TMessage& Message) override;
    void WMUndo(TMessage& Message) override;
    // Enables the items (the menu's popup event) or runs the clicked one (its tag).
    void InternalPopupEvent(TObject* Sender);
    // Pops the assigned menu, else the built-in one unless ksoNoDefaultPopup; false: none.
    bool ShowContextMenu(TPoint ScreenPos, bool AssignedToo);
    TksMemoEditAction fEditAction{this};

    // ---- Input method (memo/InputMethod.cpp) ----------------------------------------------------
    bool InputMethodState(TInputMethodState& State) override;
    void InputMethodReplace(int32_t From, int32_t Length, bool Commits) override;
    void WMChar(TMessage& Message) override;
    void WMIMEStartComposition(TMessage& Message) override;
    void WMIMEEndComposition(TMessage& Message) override;

    // ---- Window ----------------------------------------------------------------------------------
    void CreateHandle() override;
    void DestroyWindowHandle() override;
    void CreateParams(TCreateParams& Params) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WMGetText(TMessage& Message) override;
    void WMGetTextLength(TMessage& Message) override;
    void WMSetText(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    // Focus (memo/Focus.cpp): the system caret exists only while the control has the focus
    // and is not DisplayOnly.
    void WMSetFocus(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    // Creates the system caret Height pixels high, puts it at the caret and shows it.
    void MakeCaret(int32_t Height);
    // Destroys the system caret when this control owns it.
    void DropCaret();
    // With HideSelection the selection shows only while focused: repaints it on a change.
    void RepaintSelectionForFocus();
    // A selection changed inside an update lock is repainted when the lock goes; the
    // navigators span the old and new ends (and move with edits made meanwhile).
    void RememberSelectionRepaint(int32_t From, int32_t To);
    void FlushSelectionRepaint();
    TKestoNavigator* fLockSelFrom = nullptr;
    TKestoNavigator* fLockSelTo = nullptr;
    bool fLockSelPending = false;
    bool ApplicationTerminating() const override;

    // ---- Formatting hooks ----------------------------------------------------------------------
    bool WindowExists() const override { return WindowReady(); }
    void SendUpdateBkg() override;
    int32_t LineBmpWidth() const override { return fLineWidth; }
    TFont* ControlFont() override { return Font(); }
    void UpdateFontDependantFields() override;
    TKestoNavigator* CaretNav() override { return fcp; }
    TKestoNavigator* DisplayTopNav() override { return fDisplayTop; }
    void ParseStartStopUpTo(int32_t ParNb) override { ParseStartStopNow(ParNb); }

    // ---- Internals shared by the parts of the control --------------------------------------------
    // Raises the lock by one for a scope without running the pipeline at its end.
    class TLockRaise {
    public:
        explicit TLockRaise(TKestoMemo* M) : fM(M) { ++fM->fLockedCount; }
        ~TLockRaise() { --fM->fLockedCount; }
        TLockRaise(const TLockRaise&) = delete;
        TLockRaise& operator=(const TLockRaise&) = delete;

    private:
        TKestoMemo* fM;
    };
    // BeginUpdate for a scope. The normal end runs EndUpdate; when an exception leaves the
    // scope EndUpdate only gives the lock back, so the depth is as it was and the exception
    // reaches the caller (the pending change completes with the next one).
    using TUpdateGuard = kesto::TUpdateGuard<TKestoMemo>;

    // Selects Start .. Stop with the caret at Stop's side as SelLength sets it.
    void SelectRange(int32_t Start, int32_t Stop);
    // Deletes the cells of the column block row by row, inside one update; the block is
    // no longer selected.
    void DeleteBlockCells();
    // Updates the caret when the window is ready, then reports caret and style moves.
    void UpdateCaret() override;
    void ReportCaretMove();
    void InvalidateLines(int32_t FromLine, int32_t ToLine);
    void InvalidateSelection();
    // Formats the pending paragraphs up to ToPar now.
    void FormatPendingNow(int32_t ToPar = INT32_MAX);
    // Changes the store in place after ksoDiscardTrailingSpaces was switched on: trailing
    // blanks of every paragraph go; everything else stays.
    void TrimTrailingBlanksInPlace();
    // Re-reads the start styles of every paragraph after StaticFormat changed.
    void RereadStartStyles();
    void CleanUpStore();
    void ClearUpCache();
    bool Reading() const { return ComponentState().Contains(csReading); }
    bool Loading() const { return ComponentState().Contains(csLoading); }
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    void BackgroundChanged(TObject* Sender);
    void PenChanged(TObject* Sender);
    void AltFontChanged(TObject* Sender);
    // The text of paragraph Par as a view (inline codes included).
    StringView ParView(int32_t Par) const;
    void RefreshAll();

    // ---- Fields (declaration order of the control's data model) -----------------------------------
    std::unique_ptr<TStrings> fPars;
    std::unique_ptr<TStrings> fLines;
    bool fHScrollBar = false;
    bool fVScrollBar = true;
    TksUpperCase fUpperCaseType = ksuAscii;
    int32_t fSelLen = 0;
    TKestoNavigator* fcp = nullptr;
    TKestoNavigator* fDisplayTop = nullptr;
    TKestoNavigator* fMouseNav = nullptr;
    bool fAutoLineHeight = true;
    bool fModified = false;
    bool fReadOnly = false;
    bool fWantTabs = true;
    bool fHideSelection = true;
    bool fShowEndParSelected = true;
    bool fEnableHotKeys = true;
    bool fPassOver = true;
    bool fDisplayOnly = false;
    std::unique_ptr<TFont> fAltFont;
    TColor fHTColor = clRed;
    TColor fHBColor = clWindow;
    int32_t fCaretWidth = 1;
    std::unique_ptr<TKeywordList> fKeywords;
    std::unique_ptr<TStartStopKeyList> fStartStopKeys;
    std::unique_ptr<TPen> fEndOfTextPen;
    int32_t fScrollTime = 300;
    std::unique_ptr<TPen> fRightLinePen;
    int32_t fRightLinePos = 0;
    std::unique_ptr<TPen> fSpecUnderlinePen;
    bool fOverWrite = false;
    bool fFixedBMPBackground = false;
    TksUndoHistory fUndo;
    TKestoHighlighter* fHighlighter = nullptr;
    int32_t fMouseWheelFact = -1;
    std::unique_ptr<TPicture> fBackground;
    TColor fSelBackColor = clHighlight;
    TColor fSelTextColor = clHighlightText;
    TKestoNavigator* fSelStart = nullptr;
    TKestoNavigator* fSelStop = nullptr;
    TksNonPrintChars fShowNonPrintChars;
    IksCollapseHandler* fCollpsHandler = nullptr;
    TComponent* fCollpsComp = nullptr;
    TPopupMenu* fInternalPopup = nullptr;
    std::vector<TMenuItem*> fInternalPopupItems;
    int32_t fLineDescent = 0;
    int32_t fWavyLinePos = 0;
    int32_t fWavyLineAmplitude = 0;
    TKestoNavigator* fIndependantCpNav = nullptr;
    uint32_t fLastScrollTime = 0;
    bool fInternalScroll = false;
    int32_t fDisplayLines = 1;
    bool fFocused = false;
    TKestoNavigator* ftmpnav1 = nullptr;
    TKestoNavigator* ftmpnav2 = nullptr;
    TKestoNavigator* fformnav1 = nullptr;
    TKestoNavigator* fformnav2 = nullptr;
    int32_t fMouseDownPos = 0;
    int32_t fMouseWheelAcc = 0;
    bool fDragging = false;
    bool fDraggingOutside = false;
    bool fMouseDown = false;
    bool fDblClick = false;
    bool fMouseInContext = false;
    bool fMouseInSel = false;
    TMouseScrollType fMouseScroll = msNoScroll;
    int32_t fScrollRate = 0;
    bool fBlockSelection = false;
    int32_t fBlockStartCol = 0;
    int32_t fBlockStopCol = 0;
    bool fBlockOperation = false;
    TCursor fCursor = 0;
    TKestoFontStyles fsStyle;
    int32_t fsPos = 0;
    String fsExtraCols;
    bool fsSelLenDirty = false;
    bool fsPosDirty = false;
    int32_t fSelMoveUpdateCount = 0;
    int32_t fCaretX = 0;
    int32_t fCaretY = 0;
    bool fNoCheckFormat = false;
    bool fInSetScroll = false;
    int32_t fVScrollfact = 1;
    int32_t fHScrollFact = 1;
    bool fAutoCaretWidth = false;
    std::unique_ptr<TBitmap> fLineBmp;
    TksLineImages fLineImages;  // the window's lines as last painted
    int32_t fLineWidth = 0;
    bool fReceivedKeyUp = false;
    bool fInStripCodes = false;
    std::unique_ptr<TLinesList> fTmpLines;
    int32_t fLoadStreamSize = 0;
    String fExtraCols;
    int32_t fXCaretRunningPos = INT32_MIN;
    bool fInUndo = false;
    DynInfoRec fOldFinalDyn;
    int32_t fWndProcLevel = 0;
    bool fInComposition = false;
    String fUpText;
    int32_t fUpParNb = -1;
    int32_t fUpOffset = 0;
    int32_t fUpLength = 0;
    std::unique_ptr<TksNotifyList> fMsgList;
    std::unique_ptr<TksNotifyList> fNotifyList;
    int32_t fParseDepth = 0;

    // ==== Keyboard commands (memo/Keys.cpp) ====================================================
protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void WMGetDlgCode(TMessage& Message) override;
    // What a key of the editing table asks of the common tail.
    enum class TKeyOutcome : uint8_t { Move, Tail, Done, GiveBack };
    bool DisplayOnlyKey(uint16_t Key, bool Ctrl);
    bool HotKey(uint16_t Key, bool Shift);
    void ContextMenuKey();
    void EditingKey(uint16_t& Key, TShiftState Shift);
    TKeyOutcome RunEditingKey(uint16_t Key, bool Shift, bool Ctrl, bool Alt, TKestoNavigator* T);
    TKeyOutcome KeyLeft(bool Shift, bool Ctrl, TKestoNavigator* T);
    TKeyOutcome KeyRight(bool Shift, bool Ctrl, TKestoNavigator* T);
    TKeyOutcome KeyVertical(uint16_t Key, bool Shift, bool Ctrl, TKestoNavigator* T);
    TKeyOutcome KeyHomeEnd(bool End, bool Shift, bool Ctrl, TKestoNavigator* T);
    TKeyOutcome KeyBackspace(bool Ctrl);
    TKeyOutcome KeyDelete(bool Shift, bool Ctrl);
    TKeyOutcome KeyInsert(bool Shift, bool Ctrl);
    // Unless Shift is held or blocks persist: no selection and no column block.
    void CollapseUnlessKept(bool Shift);
    // The vertical move onto T's line at the remembered caret x.
    void VerticalMove(bool Shift, TKestoNavigator* T);
    // Moves the caret to T, extending the selection (keeping its anchor) or collapsing it.
    void ApplyMove(bool Extend, TKestoNavigator* T);
    // Selects from the caret to Pos, the caret staying where it is.
    void SelectFromCaret(int32_t Pos);
    void SelectBackIndent();
    void DeleteSelectionKeepingColumn();
    // The caret's x in client pixels, its extra columns included (with or without a window).
    int32_t CaretDisplayX();
    // The column of a new or extended column block at the caret, in space widths.
    int32_t CaretBlockColumn();
    // ==== end of keyboard commands =============================================================

    // ==== Mouse, selection and drag (memo/Mouse.cpp) ===========================================
public:
    // Widens the selection to word boundaries (the stop end only with Extend).
    void SelectWords(bool Extend);
    // Selects a column block (lines are paragraph numbers); nothing with word wrap.
    void SelectBlock(int32_t StartCol, int32_t StartLine, int32_t StopCol, int32_t StopLine);
    // The wait between two automatic scrolling steps at a rate (milliseconds).
    static uint32_t AutoScrollWait(int32_t Rate);
    TMouseScrollType MouseScroll() const { return fMouseScroll; }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DblClick() override;
    void WMSetCursor(TMessage& Message) override;
    void WMTimer(TMessage& Message) override;
    // Shift+wheel and the horizontal wheel scroll sideways.
    void WMMouseWheel(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void ScrollSideways(int32_t WheelDelta);
    int32_t fHWheelAcc = 0;
    void PlaceMouseNav(int32_t X, int32_t Y);
    void HoverMouse(int32_t X);
    void ButtonMove(TShiftState Shift, int32_t X, int32_t Y);
    void SetAutoScroll(TMouseScrollType Dir, int32_t Rate);
    void AutoScrollStep();
    void LineSelectionMove();
    void SelectingMove(int32_t X);
    void WordwiseMove();
    void PressSelect(TShiftState Shift, int32_t X, int32_t Y);
    void SelectMarginLine();
    void EndDrag(TShiftState Shift, int32_t X, int32_t Y);
    // A press and release at one place, or a right click, on an attribute with a context.
    bool ContextClick(TMouseButton Button);
    void RestoreHoverCursor();
    int32_t TextBottom() const;
    TPoint fLastMousePt{};
    bool fAutoScrollArmed = false;
    // ---- Drag and drop with other controls and programs (memo/DragDrop.cpp)
    // Moves (or with Copy copies) the selection to the mouse navigator as one undo step.
    void MoveSelectionToMouse(bool Copy);
    // Carries the dragged selection out of the window; true when the drag ended there.
    bool DragOutside();
    void DragDropRequest(TDropRequest& R);
    void InsertDropped(const String& Text, bool Block);
    bool CanTakeDrops() const;
    bool fDropCaretShown = false;
    // ==== end of mouse, selection and drag =====================================================

    // ==== Painting, scrolling and caret (memo/Paint.cpp, memo/Scroll.cpp) =====================
public:
    // Draws visible lines StartLine..StopLine on Canvas after FormatText laid the text out
    // for it: the first line's text box at Pos, each further line VertSpacing lower.
    void DrawLines(int32_t StartLine, int32_t StopLine, TCanvas* Canvas, TPoint Pos, float VertSpacing);
    // Scrolls to the given origins, smoothly over ScTime milliseconds (0: at once; negative:
    // at constant speed).
    void SetTopLeft(int32_t NewTopOrigin, int32_t NewLeftOrigin, int32_t ScTime);
    void ScrollInView() override;
    // Puts the system caret at the caret position.
    void PlaceCaret();
    int32_t GetCaretWidth();
    // After layout changes: keeps the first displayed line in range and repaints at once.
    void RefreshDisplay();
    int32_t DisplayLines() const { return fDisplayLines; }
    int32_t VScrollFactor() const { return fVScrollfact; }
    int32_t HScrollFactor() const { return fHScrollFact; }
    // The automatic line height for VisibleLines lines: never so high that the column of
    // lines (VisibleLines x height) leaves the 32-bit range of TopOrigin.
    static int32_t CappedLineHeight(int32_t LineHeight, int64_t VisibleLines);
    // Lines copied to the window by paint messages since the window was made (for tests
    // and diagnostics: painting costs what it shows).
    int64_t PaintedLineCount() const { return fPaintedLines; }

protected:
    friend class TksLinePainter;
    void WMPaint(TMessage& Message) override;
    bool FormatShown(const TRect& Upd, int64_t& First, int64_t& Last);
    void PaintMarks(HDC DC, const TRect& Upd, int64_t First, int64_t Last);
    void WMEraseBkgnd(TMessage& Message) override;
    void WMVScroll(TMessage& Message) override;
    void WMHScroll(TMessage& Message) override;
    bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
    // Every change of the client size (SetBounds, the host's layout, scroll bars) ends here.
    void Resize() override;
    bool UpdateVScrollRange() override;
    void UpdateVScrollPos() override;
    void UpdateHScroll() override;
    // Fills R of DC with Color, or with the background picture (fixed at the window's
    // top-left, or scrolling with the text and tiled); Y is R's y in the window.
    void BackgroundFill(HDC DC, TRect R, bool UsePicture, bool Fixed, int32_t Y, int32_t PicHeight, int32_t PicWidth,
                        TColor Color);
    // The window part of UpdateCaret: computes CaretX/CaretY and places the system caret;
    // false when the caret's paragraph had to be formatted first (which updates it again).
    bool PositionCaret(bool NewCaret);
    // Moves the window contents by (Dx, Dy), or repaints all when that cannot be done.
    void ScrollContents(int32_t Dx, int32_t Dy);
    bool HasFocusNow();
    // An area that had to be painted while painting was suppressed or locked; it is
    // invalidated again as soon as the lock is gone, so it never stays stale.
    void RememberPaint(const TRect& R);
    void FlushPendingPaint();
    TRect fPendingPaint{};
    bool fPaintPending = false;
    TKestoNavigator* fPaintNav = nullptr;
    bool fCaretCreated = false;
    int32_t fCaretMadeWidth = 0;
    int32_t fCaretMadeHeight = 0;
    int64_t fPaintedLines = 0;
    int32_t fKnownClientHeight = 0;
    // ==== end of painting, scrolling and caret ===============================================

private:
    // Folding (Collapse.cpp): moves a caret left in hidden text to the end of the nearest
    // visible paragraph before it; unfolds around a hidden caret paragraph.
    void CaretOutOfHidden();
    void UnfoldAtCaret();
    // After a change that touched the widest line (ChangePipeline.cpp): whether a
    // reformatted paragraph S .. E still is as wide, which saves the search of every line.
    bool KeepEditedWidest(int32_t S, int32_t E);
    std::unique_ptr<TksCanvasMeasure> fMeasure;
    // Shared with WndProc frames, so that a frame can tell that the control was destroyed
    // under it without touching the freed object.
    std::shared_ptr<bool> fAlive;
};

}  // namespace kesto
