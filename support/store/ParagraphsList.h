// TParagraphsList: the text store of one editor control. A TDynArray2 of ParInfo records
// with the one replace operation (InsertBuf) and the bookkeeping that lets the control
// repaint and reformat only what changed: the modification window (consumed by the
// control's EndModifications) and the update window (consumed by the deferred formatter).
#pragma once

#include <cstdint>
#include <vector>

#include "support/store/Records.h"

namespace kesto {

class TKestoNavigator;
class TStream;

// Line break between paragraphs in a plain-text stream (the control's TKestoLineBreak has
// the same members in the same order).
enum TkssLineBreak : uint8_t { ksbCRLF, ksbLFCR, ksbCR, ksbLF };

class TParagraphsList : public TDynArray2 {
public:
    TParagraphsList();
    // Releases everything the records own (the control normally calls CleanUp first).
    ~TParagraphsList() override;

    // Lowering the count releases what the dropped records own; new records are zeroed.
    void SetCount(int32_t n) override;

    // A copy of record i / copies Item into slot i / the address of record i.
    // All three raise "List index out of bounds" for a bad index.
    ParInfo GetItem(int32_t i) const;
    void SetItem(int32_t i, const ParInfo& Item);
    pParInfo getParPointers(int32_t i) const { return static_cast<pParInfo>(GetPointer(i)); }

    bool StaticFormat() const { return fStaticFormat; }
    void SetStaticFormat(bool Value) { fStaticFormat = Value; }

    // Replaces the text from Nav1 to Nav2 (Nav1.Pos <= Nav2.Pos, two distinct navigators
    // of the same control) by the NUL-terminated text t (null = empty), which may hold
    // CR, LF, CR LF and LF CR breaks. On return Nav1 stands at the start of the new text
    // and Nav2 at its end. LengthChange and LinesChange are the changes of fTextLen and
    // fTrueLineCount; RemovedDyn tells whether a dynamic code stood inside the range.
    // Raises "Text too long" before anything changes when a paragraph or the whole text
    // would not fit 32-bit positions.
    void InsertBuf(PCChar t, TKestoNavigator* Nav1, TKestoNavigator* Nav2, bool TrimSpaces, bool CheckFormat,
                   int32_t& LengthChange, int32_t& LinesChange, bool& RemovedDyn);

    // Widens the modification window; StartLine is a line number inside StartPar.
    void ExtendMods(int32_t StartPar, int32_t StartLine, int32_t StopPar);
    // Empties the modification window (after the control reformatted and repainted).
    void ResetMods();

    // Add a constant to StartOffset and/or StartLine of paragraphs FromPar .. Count-1.
    void UpdateOffsets(int32_t FromPar, int32_t OffChange);
    void UpdateLines(int32_t FromPar, int32_t Change);
    void UpdateOffsetsLines(int32_t FromPar, int32_t OffChange, int32_t LineChange);

    // Static collapsible blocks (Collapse.cpp). A collapsed block shows its first paragraph
    // and hides the others; the visible line count and every StartLine follow.
    // Makes StartPar .. StopPar a block one level deeper than StartPar's level (nothing for
    // fewer than two paragraphs or a level that would reach 32).
    void MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar);
    // Removes the innermost block containing ParNumber; its paragraphs become visible
    // unless an enclosing block is collapsed.
    void RemoveCollapsibleBlock(int32_t ParNumber);
    // Folds or unfolds the block of Level that starts at StartingParNb; true if a
    // paragraph changed visibility.
    bool CollapseExpandBlock(int32_t StartingParNb, int32_t Level, bool Collapse);
    // The same for the blocks of levels StartLevel .. EndLevel containing ParNb.
    bool CollapseExpandPar(int32_t ParNb, int32_t StartLevel, int32_t EndLevel, bool Collapse);
    // Folds or unfolds, in one pass, every block that starts somewhere: all levels with
    // Inners, else level 1 only (deeper blocks keep their state). The same result as
    // CollapseExpandBlock on each block start. Returns the block end level of the last
    // paragraph.
    int32_t CollapseExpandAll(bool Collapse, bool Inners);
    // The same for the dynamic ranges, in one pass over the codes: a range opens where the
    // collapse level rises above the one before (Level before the first code); with
    // Collapse, every such range not folded yet that reaches past its first paragraph is
    // folded, else every folded one is unfolded; all levels with Inners, else level 1 only.
    // The same result as the navigator's Collapse(false) or Expand(false) at each opening
    // code in text order. Returns the change of visible lines.
    int32_t FoldAllRanges(bool Collapse, bool Inners, int32_t Level);
    // Visible lines of a paragraph: none when hidden, all its display lines otherwise (the
    // first paragraph of a collapsed block shows all of its lines).
    int32_t VisibleLinesOf(int32_t ParNb) const;
    // True line number of the first display line of ParNb: hidden lines counted.
    int32_t TrueStartLine(int32_t ParNb) const;
    // The paragraph holding true line Line (clamped to the text) and the first true line of
    // that paragraph.
    int32_t ParOfTrueLine(int32_t Line, int32_t& ParTrueStart) const;
    // Shows every paragraph that only dynamic ranges hide (their codes are about to go, and
    // nothing could unfold them after); static blocks keep their folds. Returns the number
    // of lines made visible.
    int32_t ShowRangeHiddenPars();

    // The widest first line of all paragraphs and the first paragraph that has it (-1 for
    // an empty store).
    int32_t WidestFirstLine(int32_t& ParNb) const;

    // Every paragraph waits for formatting.
    void MarkUnformatted();
    // Forgets all highlighting: every dynamic code and start attribute goes (the folds of
    // dynamic ranges open first), and every paragraph waits for start-stop parsing,
    // keywords and formatting again.
    void ClearHighlighting();
    // Empties the store: no paragraph is left (the caller adds one or loads a text).
    void CleanUp();

    // Plain text (support/LoadSave.cpp). LoadFromStream appends the paragraphs read from
    // the stream's position (UTF-16 LE, or one byte per character with Ascii) to an empty
    // store, up to the end of what the stream delivers or to the first NUL when
    // NullReplacement is NUL (then fLoadStoppedAtNull is set and the stream stands at the
    // NUL). An odd last byte of UTF-16 text is read as U+FFFD and sets fLoadOddLastByte.
    // LineBreak receives the kind of the last break read, unchanged without one.
    // Raises "Text too long" when the text outgrows 32-bit positions; the paragraphs read
    // until then stay, with consistent counters, and the store never ends up empty.
    void LoadFromStream(TStream* Stream, bool Ascii, Char NullReplacement, bool DiscardTrailingSpaces,
                        TkssLineBreak& LineBreak, const TNotifyEvent& OnProgress, uint32_t Interval);
    // Writes every paragraph, LineBreak between them. With Ascii a character above U+00FF
    // is written as '?'. A short write raises EWriteError in both forms.
    void SaveToStream(TStream* Stream, bool Ascii, bool StripCodes, bool DiscardTrailingSpaces,
                      TkssLineBreak LineBreak, const TNotifyEvent& OnProgress, uint32_t Interval);

    // Shared text buffers made by loading; freed only by CleanUp.
    std::vector<TBufferRecord> fBufferList;
    // The bookkeeping below is read and written by the control, the formatter and the
    // highlighting engine as well as by the store.
    bool fStaticFormat = false;
    bool fModified = false;
    int32_t fTextLen = 0;
    int32_t fTrueLineCount = 0;
    int32_t fVisibleLineCount = 0;
    int32_t fModStartLine = 0;
    int32_t fModStartPar = 0;
    int32_t fModStopPar = 0;
    int32_t fModLinesOffset = 0;
    int32_t fLastStartStopParsed = -1;
    int32_t fUpdateStartPar = 0;
    int32_t fUpdateStopPar = -1;
    bool fNoCompleteFormat = false;
    int32_t fLoadPosition = 0;
    int32_t fSavePosition = 0;
    // The last load ended at a NUL: the text after it was not read.
    bool fLoadStoppedAtNull = false;
    // The last load's UTF-16 text ended in half a character: that byte became U+FFFD.
    bool fLoadOddLastByte = false;

    // Unchecked record address for loops that already know i is in range.
    pParInfo ParAt(int32_t i) const { return reinterpret_cast<pParInfo>(Slot(i)); }

private:
    friend void InvalidateNavs(TList* List, int32_t FromPos, int32_t ToPar);
    static void DropNavCaches(TKestoNavigator* Nav);
    // The replace operation's working state and steps (ParagraphsInsert.cpp); a refused
    // change puts the navigators back as they were.
    struct TNavState;
    struct TReplace;
    // One plain-text load's working state and steps (LoadSave.cpp).
    struct TLoad;
    static TNavState SaveNav(const TKestoNavigator* Nav);
    static void RestoreNav(TKestoNavigator* Nav, const TNavState& Saved);
    void ReleaseRecords(int32_t From, int32_t To);
    void ReleaseAll();
};

}  // namespace kesto
