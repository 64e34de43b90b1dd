// The style-run walker: reads a paragraph, a display line or any offset range of a
// paragraph as runs of constant effective style, the way the layout measures it and the
// painter draws it. Writers (RTF, HTML), the printer and every other reader of styled text
// walk the text through it instead of interpreting the codes themselves.
//
// A run is either text or a stretch of inline style codes (Codes: hidden, they take no room
// and are neither drawn nor written). For each run it gives the static style (the inline
// codes 1, 2, 3, 4 and 21 XOR-ed in while static formatting is on), the dynamic attribute in
// force (the DynInfoRec with its style byte, colours, cursor, context and level), the
// combined style that selects the font (AttrToExtFontStyles), whether the alternate font is
// used, the attribute's colours and context, and whether a keyword laid the attribute.
// A new run begins at every dynamic code and wherever text and codes meet, so two
// neighbouring runs may look alike; a reader that wants fewer runs compares Style and Dyn.
// Tabs, blanks and surrogate pairs are ordinary text inside a run.
//
// A writer walking a whole paragraph, run by run:
//
//     TksStyleRuns Runs = TksStyleRuns::Paragraph(*Memo, *Par);
//     TksStyleRun R;
//     while (Runs.Next(R)) {
//         if (R.Codes) continue;  // inline codes are not text
//         OpenStyle(R.Style, R.TextColor(), R.BackColor());
//         WriteText(Par->ParText + R.Start, R.Stop - R.Start);
//     }
//
// A display line is walked with TksStyleRuns::Line(*Memo, *Par, Index), any range with
// TksStyleRuns::Range(*Memo, *Par, From, To), which finds the style at From itself.
#pragma once

#include <cstdint>

#include "support/store/MemoBase.h"
#include "support/store/StyleCursor.h"

namespace kesto {

struct TksStyleRun {
    int32_t Start = 0;
    int32_t Stop = 0;  // one past the run's last code unit
    bool Codes = false;
    // Static style over the run (for a run of codes: the style before them).
    TKestoFontStyles Static;
    // The dynamic attribute in force (never null; the shared default record when none) and
    // the number of the paragraph's dynamic codes passed at Start.
    const DynInfoRec* Dyn = &ksDefaultDynInfo;
    int32_t DynNb = 0;
    // Combined style: the dynamic attribute's style when it is active, else the static
    // style with the control font's style; bit 7 marks the special underline.
    TKestoFontStyles Style;

    // The font the run is measured and drawn in: the combined style without the highlight
    // bit (the highlight is a colour, not a font).
    uint8_t Font() const { return uint8_t(Style.Bits() & ~0x10); }
    bool AltFont() const { return Style.Contains(kfsAltFont); }
    bool Highlight() const { return Static.Contains(kfsHighlight); }
    bool SpecialUnderline() const { return (Style.Bits() & 0x80) != 0; }
    bool Active() const { return Dyn->IsActive(); }
    // The attribute's text and background colours, -1 when it sets none (an inactive
    // attribute, or one whose two colours are both 0, sets none, as the painter reads it).
    int32_t TextColor() const;
    int32_t BackColor() const;
    int32_t Context() const { return DynToContext(*Dyn); }
    int16_t Level() const { return DynToLevel(*Dyn); }
    // The attribute marks a keyword occurrence (an active record whose key index at its
    // level is a keyword, not a start-stop entry).
    bool Keyword() const;
};

class TksStyleRuns {
  public:
    // From .. To of Par, StaticAtFrom being the static style in force at From.
    TksStyleRuns(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t From, int32_t To,
                 TKestoFontStyles StaticAtFrom);
    // The whole paragraph, from the style it starts in.
    static TksStyleRuns Paragraph(const TKestoMemoBase& Memo, const ParInfo& Par);
    // Display line Index (0 .. GetLineCount(Par) - 1), from the style the line starts in.
    static TksStyleRuns Line(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t Index);
    // From .. To; the static style at From is read from the display line holding From.
    static TksStyleRuns Range(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t From,
                              int32_t To);

    // The next run; false when the range is done.
    bool Next(TksStyleRun& Run);
    // The static style where the walk stands (after the runs returned so far).
    TKestoFontStyles Static() const { return fWalk.Cursor().Static(); }
    // The style in force where the walk stands, the codes standing there passed: at the end
    // of a line, what its paragraph mark is drawn in. An empty run (Start = Stop).
    TksStyleRun Here() const;

  private:
    TksStyleRuns(const TKestoMemoBase& Memo, TksCodeWalk Walk) : fMemo(&Memo), fWalk(Walk) {}
    void Fill(TksStyleRun& Run, const TksCodeSegment& S) const;
    const TKestoMemoBase* fMemo;
    TksCodeWalk fWalk;
};

// The static style in force at Offset of Par: the style of the display line holding
// Offset with the codes before Offset on that line XOR-ed in (empty without static format).
TKestoFontStyles ksStaticStyleAt(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t Offset);

}  // namespace kesto
