/*
 * Pairs the code walk, which splits text from inline codes and tracks the static style and dynamic
 * record in force, with the control, which turns those two into one font style. Paragraph, Line
 * and Range each settle the static style at the walk's start, because inline codes toggle it and a
 * wrong start would invert later runs. Next moves the walk forward, while Here looks ahead on a
 * copy.
 */
#include "support/format/StyleRuns.h"

#include <algorithm>

namespace kesto {

namespace {

inline bool NoColor(int32_t C) {
    return C == -1 || C == int32_t(clNone) || C == ksColorNone;
}

// An attribute with both colours 0 was laid without colours.
inline bool SetsColors(const DynInfoRec& D) {
    return D.IsActive() && (D.Foregnd != 0 || D.Backgnd != 0);
}

// The style display line holding Offset starts in, with the codes before Offset on that line
// XOR-ed in when static formatting is on.
TKestoFontStyles StaticFromLine(const ParInfo& Par, int32_t Offset, bool StaticFormat) {
    const LineInfo L = ksParLine(Par, ksParLineOf(Par, Offset));
    return StaticFormat ? ksLineStaticAt(Par, L, Offset) : L.StartAttrib;
}

}  // namespace

int32_t TksStyleRun::TextColor() const {
    // Foregnd 0 with Backgnd 255 still counts as coloured, so the 0 goes on to the NoColor test
    // instead of being dropped.
    return SetsColors(*Dyn) && !NoColor(Dyn->Foregnd) ? Dyn->Foregnd : -1;
}

int32_t TksStyleRun::BackColor() const {
    return SetsColors(*Dyn) && !NoColor(Dyn->Backgnd) ? Dyn->Backgnd : -1;
}

bool TksStyleRun::Keyword() const {
    const DynInfoRec& D = *Dyn;
    // Start-stop entry 3 is stored as 3 - 32768 = -32765 and fails the last test; the level bounds
    // come first because Level indexes KeyIndex.
    return D.IsActive() && D.Level >= 0 && D.Level < 16 && D.KeyIndex[D.Level] >= 0;
}

TksStyleRuns::TksStyleRuns(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t From, int32_t To,
                           TKestoFontStyles StaticAtFrom)
    : fMemo(&Memo), fWalk(Par, From, To, StaticAtFrom, Memo.StaticFormat()) {}

TksStyleRuns TksStyleRuns::Paragraph(const TKestoMemoBase& Memo, const ParInfo& Par) {
    return TksStyleRuns(Memo, Par, 0, GetParLength(Par), GetStartAttrib(Par));
}

TksStyleRuns TksStyleRuns::Line(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t Index) {
    return TksStyleRuns(Memo, TksCodeWalk::Line(Par, Index, Memo.StaticFormat()));
}

TksStyleRuns TksStyleRuns::Range(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t From,
                                 int32_t To) {
    From = std::clamp(From, 0, GetParLength(Par));
    return TksStyleRuns(Memo, Par, From, To, StaticFromLine(Par, From, Memo.StaticFormat()));
}

bool TksStyleRuns::Next(TksStyleRun& Run) {
    TksCodeSegment S;
    if (!fWalk.Next(S)) return false;
    Fill(Run, S);
    return true;
}

TksStyleRun TksStyleRuns::Here() const {
    // Only the copy passes the codes standing here, so a following Next still starts from the same
    // place.
    TksStyleCursor C = fWalk.Cursor();
    C.PassCodes(fWalk.Pos());
    TksCodeSegment S;
    S.Start = S.Stop = fWalk.Pos();
    S.Static = C.Static();
    S.Dyn = &C.Dyn();
    S.DynNb = C.DynNb();
    TksStyleRun Run;
    Fill(Run, S);
    return Run;
}

void TksStyleRuns::Fill(TksStyleRun& Run, const TksCodeSegment& S) const {
    Run.Start = S.Start;
    Run.Stop = S.Stop;
    Run.Codes = S.Codes;
    Run.Static = S.Static;
    Run.Dyn = S.Dyn;
    Run.DynNb = S.DynNb;
    Run.Style = fMemo->AttrToExtFontStyles(S.Static, S.Dyn->DynStyle);
}

TKestoFontStyles ksStaticStyleAt(const TKestoMemoBase& Memo, const ParInfo& Par, int32_t Offset) {
    // Needed ahead of the helper, which with static formatting off would give the line's start
    // style rather than an empty one.
    if (!Memo.StaticFormat()) return {};
    return StaticFromLine(Par, std::clamp(Offset, 0, GetParLength(Par)), true);
}

}  // namespace kesto
