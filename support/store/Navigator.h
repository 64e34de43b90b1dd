// TKestoNavigator: a cursor into the text of one control. Its only authoritative datum is a
// position (every paragraph break counts two positions); paragraph, offset, dynamic-code
// number and display line are caches, computed on demand (-1 while unknown) and kept up to
// date incrementally when the cursor moves forward inside a paragraph.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/Component.h"
#include "platform/rtl/Types.h"
#include "support/store/MemoBase.h"
#include "support/store/Records.h"

namespace kesto {

class TParagraphsList;

class TKestoNavigator : public TObject {
public:
    // A non-null AKestoMemo must be a TKestoMemoBase (else "Internal error: component is not
    // a TKestoMemo"); the navigator registers in its INavigators. Null makes an unbound,
    // unregistered navigator.
    explicit TKestoNavigator(TComponent* AKestoMemo);
    // Unregisters (when bound), then calls OnFree with itself as sender.
    ~TKestoNavigator() override;

    // Copies position and location; not the control, AdjustRight, FreeOnDelete or OnFree.
    void Assign(const TKestoNavigator* Source);
    // Forgets the location; Pos stays.
    void Invalidate();

    // The control walked; null for an unbound navigator. Setting it neither registers nor
    // unregisters: it binds scratch navigators for one call, and detaches navigators that the
    // control frees. The location is forgotten.
    TKestoMemoBase* KMemo() const { return fKMemo; }
    void SetKMemo(TKestoMemoBase* Value);

    int32_t Pos() const { return fPos; }
    void SetPos(int32_t Value);

    // Paragraph number (locates). Writing: paragraph n, offset 0, DynNb 0, ParLine 0.
    int32_t ParNumber() { return GetParNb(); }
    int32_t GetParNb();
    void setParNb(int32_t Value);
    void SetParNumber(int32_t Value) { setParNb(Value); }

    // Offset in the paragraph (0 .. length + 1). Writing clamps to the length.
    int32_t ParOffset() { return GetOffset(); }
    int32_t GetOffset();
    void setParOffset(int32_t Value);
    void SetParOffset(int32_t Value) { setParOffset(Value); }

    // Display line in the paragraph.
    int32_t ParLine() { return GetParLine(); }
    int32_t GetParLine();
    void SetParLine(int32_t Value);

    // Column in the display line.
    int32_t Col() { return GetColNb(); }
    int32_t GetColNb();
    void SetColNb(int32_t Value);
    void SetCol(int32_t Value) { SetColNb(Value); }

    int32_t TrueLineNumber() { return GetLineNb(); }
    int32_t GetLineNb();
    void SetLineNb(int32_t Value);
    void SetTrueLineNumber(int32_t Value) { SetLineNb(Value); }

    int32_t VisibleLineNumber() { return getVisibleLineNumber(); }
    int32_t getVisibleLineNumber();
    void setVisibleLineNumber(int32_t Value);
    void SetVisibleLineNumber(int32_t Value) { setVisibleLineNumber(Value); }

    // The paragraph is not inside a collapsed range.
    bool IsVisible();

    // Number of the paragraph's dynamic codes considered to lie before the navigator.
    int32_t DynNb() { return GetDynNb(); }
    int32_t GetDynNb();
    void setDynNb(int32_t Value);
    void SetDynNb(int32_t Value) { setDynNb(Value); }

    // The paragraph record (locates).
    pParInfo Par();
    // The dynamic attribute in force: a copy, and its address.
    DynInfoRec DynAttr() { return GetDynInfo(); }
    DynInfoRec GetDynInfo();
    pDynInfoRec pDynAttr() { return GetpDynInfo(); }
    pDynInfoRec GetpDynInfo();
    // Context of the attribute in force when its style byte is not 0, else 0.
    int32_t Context();
    // Static style at the navigator (empty without StaticFormat).
    TKestoFontStyles Style() { return GetStyle(); }
    TKestoFontStyles GetStyle();
    // Character at the navigator: CR at offset = length, LF at length + 1.
    Char Text();
    uint8_t AnsiText();
    // Text of the current display line.
    String Line();
    // The word at the navigator.
    String Word() { return GetWord(); }
    String GetWord();
    // The owned line list, created on first use, pointed at the current paragraph.
    TLinesList* NavLines();

    // Client x of the navigator on its display line; writing moves to the nearest column.
    int32_t DisplayX() { return GetDisplayX(); }
    int32_t GetDisplayX();
    void SetDisplayX(int32_t X);
    // Base line of the navigator's line in client coordinates; writing picks the line.
    int32_t DisplayY() { return GetDisplayY(); }
    int32_t GetDisplayY();
    void setDisplayY(int32_t Y);
    void SetDisplayY(int32_t Y) { setDisplayY(Y); }
    TPoint DisplayPos();
    void SetDisplayPos(TPoint P);
    // Width of the character at the navigator (0 at the end of a paragraph).
    int32_t DisplayWidth();

    bool AdjustRight() const { return fAdjustRight; }
    void SetAdjustRight(bool Value) { fAdjustRight = Value; }
    bool FreeOnDelete() const { return fFreeOnDelete; }
    void SetFreeOnDelete(bool Value) { fFreeOnDelete = Value; }
    int32_t Extra() const { return fExtra; }
    void SetExtra(int32_t Value) { fExtra = Value; }
    TNotifyEvent OnFree;

    // Dynamic codes.
    void AddDyn(const DynInfoRec& Dyn);
    void RemoveDyn();
    void RightOfDyn();
    bool AdvanceDyn();
    bool ForwardToDyn(int32_t Max);
    bool BackToDyn(int32_t Min);
    bool NextDyn();
    bool PreviousDyn();

    // Word motion; Dels holds the delimiters (characters above 254 are tested as 255).
    void ToNextWord(const TksCharSet& Dels);
    void ToPreviousWord(const TksCharSet& Dels);
    void ToEndOfWord(const TksCharSet& Dels);
    void ToStartOfWord(const TksCharSet& Dels);

    // Fold data of the navigator's display line (static block levels, or the collapse levels
    // of its dynamic codes); true when a collapsed range starts on the line.
    bool GetCollapseLevels(int32_t& StartLevel, int32_t& EndLevel, int32_t& BarLevel);
    // Folds the collapsible dynamic range at the navigator (Collapse.cpp). Without
    // DoOuterSection the navigator must stand right after the code that opens it; with it,
    // anywhere inside. False with word wrap or an alignment other than left, or when no
    // collapsible range is there.
    bool Collapse(bool DoOuterSection);
    // Unfolds the collapsed dynamic range at the navigator (same rule for DoOuterSection).
    bool Expand(bool DoOuterSection);
    // Unfolds the range containing the navigator and every range enclosing it.
    bool ExpandAllLevels();

    // Copies up to Len characters from the navigator into Buffer (which holds Len + 1),
    // each paragraph break as CR LF, and a terminating NUL. Len is clamped to the text left;
    // returns the number of characters copied.
    int32_t GetTextBuf(PChar Buffer, int32_t Len);

    // For the store and the control, which move navigators when the text changes.
    // Whether the navigator is located, and the cached values without computing them.
    bool IsLocated() const { return fPar != nullptr; }
    int32_t CachedParNb() const { return fParNb; }
    int32_t CachedOffset() const { return fOffset; }
    int32_t CachedDynNb() const { return fDynNb; }
    int32_t CachedParLine() const { return fParLine; }
    // Drops the cached dynamic-code number and display line.
    void InvalidateDynAndLine();
    // Sets position and location at once (DynNb and ParLine may be -1).
    void SetLocation(pParInfo APar, int32_t ParNb, int32_t Offset, int32_t Pos, int32_t DynNb, int32_t ParLine);

private:
    friend class TParagraphsList;

    TKestoMemoBase* Memo() const;  // raises "Internal KestoMemo error" when unbound
    TParagraphsList* Store() const;
    void Locate() {
        if (!fPar) LocatePos();
    }
    void LocatePos();
    void GoToLine(int32_t ParNb, int32_t LineIndex);
    void RepointLines();
    int32_t DynCountHere() const;
    // fDynNb clamped to the paragraph's code count (line records may lag behind codes).
    int32_t ClampedDynNb();
    void MoveToCode(pParInfo APar, int32_t ParNb, int32_t Index);
    int32_t MeasureRun(IksTextMeasure* M, PCChar Text, int32_t Len) const;
    int32_t TabStopWidth() const;

    bool fAdjustRight = false;
    TKestoMemoBase* fKMemo = nullptr;
    TKestoMemoBase* fRegistry = nullptr;  // the control whose list holds this navigator
    int32_t fPos = 0;
    pParInfo fPar = nullptr;
    int32_t fParNb = -1;
    int32_t fOffset = -1;
    int32_t fDynNb = -1;
    int32_t fParLine = -1;
    std::unique_ptr<TLinesList> fNavLines;
    bool fFreeOnDelete = false;
    int32_t fExtra = 0;
};

// The module's five scratch navigators: unbound, created together on first use, destroyed
// at exit. The formatter and the highlighting engine bind them to one control for the
// duration of one call; they are shared, so that work is not reentrant.
inline constexpr int kssScratchNavCount = 5;
TKestoNavigator* kssScratchNav(int Index);  // 0 .. 4

// Binds the five scratch navigators to a control for a scope; at its end they return to the
// control they had before (none, outside any other binding).
class TksScratchNavBinding {
public:
    explicit TksScratchNavBinding(TKestoMemoBase* Memo);
    ~TksScratchNavBinding();
    TksScratchNavBinding(const TksScratchNavBinding&) = delete;
    TksScratchNavBinding& operator=(const TksScratchNavBinding&) = delete;
    TKestoNavigator* operator[](int Index) const { return kssScratchNav(Index); }

private:
    TKestoMemoBase* fPrevious;
};

}  // namespace kesto
