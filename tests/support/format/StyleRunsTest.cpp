// The style-run walker: where runs begin and end, what style each carries, and that the
// layout and the navigator measure exactly the fonts the runs name.
#include <string>
#include <vector>

#include "support/format/StyleRuns.h"
#include "tests/support/format/FormatFixture.h"

using namespace kesto;
using namespace kesto::formattest;

namespace {

// Style is a raw bit field: 0x80 makes the attribute active, 0x01 gives bold, 0x02 italic, 0x20
// the alternate font, and 0x00 ends whatever was in force. A colour of -1 means that the code sets
// none.
DynInfoRec Code(int32_t Offset, uint8_t Style, int32_t Fore = -1, int32_t Back = -1,
                int32_t Context = 0) {
    DynInfoRec R;
    R.DynOffset = Offset;
    R.DynStyle = Style;
    R.Level = -1;
    R.Foregnd = Fore;
    R.Backgnd = Back;
    R.Context = Context;
    return R;
}

// The array is fetched after the count is set, so that the loop writes into an array meant for
// that many codes. Callers pass the offsets in ascending order; equal offsets are allowed.
void SetCodes(ParInfo& P, const std::vector<DynInfoRec>& Codes) {
    SetParExtras(P);
    SetDynCount(P, int32_t(Codes.size()));
    auto C = GetDynArray(P);
    for (size_t i = 0; i < Codes.size(); ++i) C[i] = Codes[i];
}

// Takes the walker by value, so a freshly made one can be passed in directly and a caller's own
// copy would not be advanced. Next fills R until it returns false; R is reused, and the vector
// keeps copies.
std::vector<TksStyleRun> Collect(TksStyleRuns Runs) {
    std::vector<TksStyleRun> V;
    TksStyleRun R;
    while (Runs.Next(R)) V.push_back(R);
    return V;
}

// "start..stop C|T static" for each run, C for codes.
std::string Shape(const std::vector<TksStyleRun>& V) {
    std::string s;
    for (const auto& R : V)
        s += std::to_string(R.Start) + ".." + std::to_string(R.Stop) + (R.Codes ? "C" : "T") +
             std::to_string(int(R.Static.Bits())) + " ";
    // A blank follows each run, so expected strings end in one, and a paragraph without runs gives
    // the empty string.
    return s;
}

// ---- Where runs are cut --------------------------------------------------------------------

struct CutCase {
    const char* Name;
    const char16_t* Text;
    // With it off, characters such as \x02 are ordinary text and do not cut a run.
    bool StaticFormat;
    const char* Runs;
};

// A code run still carries the style from before it; the text behind it has the new one. In the
// bold row the code at 1 gives C0, "bc" is T1, and the closing code at 4 is still C1. In the
// italic row the bits add up as 2, then 2+16=18, 18+32=50 and 50+4=54. The literals are split
// because a hex escape takes in every hex digit after it: "\x02bc" would be one character.
const CutCase kCuts[] = {
    {"plain text is one run", u"abc def", true, "0..7T0 "},
    {"bold code pair",
     u"a\x02"
     u"bc\x02"
     u"d",
     true, "0..1T0 1..2C0 2..4T1 4..5C1 5..6T0 "},
    {"codes side by side form one run", u"\x02\x01x", true, "0..2C0 2..3T3 "},
    {"italic, highlight, alternate font, underline",
     u"\x01"
     u"a\x03"
     u"b\x04"
     u"c\x15"
     u"d",
     true, "0..1C0 1..2T2 2..3C2 3..4T18 4..5C18 5..6T50 6..7C50 7..8T54 "},
    {"without static formatting codes are text",
     u"a\x02"
     u"b",
     false, "0..3T0 "},
    {"tabs and blanks stay inside a run", u"a\tb c", true, "0..5T0 "},
    {"empty paragraph has no run", u"", true, ""},
};

TEST(StyleRunsTest, RunsAreCutAtInlineCodes) {
    for (const auto& C : kCuts) {
        SCOPED_TRACE(C.Name);
        TTestMemo M;
        M.SetStaticFormat(C.StaticFormat);
        M.SetText(C.Text);
        M.FormatWhole(0, 10000);
        EXPECT_EQ(Shape(Collect(TksStyleRuns::Paragraph(M, M.Par(0)))), C.Runs);
    }
}

TEST(StyleRunsTest, DynamicCodesCutRunsAndCarryTheirAttribute) {
    TTestMemo M;
    M.SetText(u"abcdefgh");
    ParInfo& P = M.Par(0);
    // Offset 5 carries two codes, first the end of the attribute, then a new one. They must give a
    // single cut at 5 and no empty run between them.
    SetCodes(P, {Code(2, 0x81, 0xFF, -1, 7), Code(5, 0x00), Code(5, 0xA0, -1, 0x00FF00)});
    M.FormatWhole(0, 10000);
    const auto V = Collect(TksStyleRuns::Paragraph(M, P));
    // The static bits stay 0 throughout, as dynamic attributes are reported only through Dyn and
    // the accessors that read it.
    ASSERT_EQ(Shape(V), "0..2T0 2..5T0 5..8T0 ");
    EXPECT_FALSE(V[0].Active());
    EXPECT_EQ(V[0].DynNb, 0);
    EXPECT_EQ(V[0].TextColor(), -1);
    // Bold by the attribute, red text, context 7.
    EXPECT_EQ(V[1].Dyn, &GetDynArray(P)[0]);
    EXPECT_EQ(V[1].DynNb, 1);
    EXPECT_EQ(V[1].Font(), 0x01);
    EXPECT_EQ(V[1].TextColor(), 0xFF);
    EXPECT_EQ(V[1].BackColor(), -1);
    EXPECT_EQ(V[1].Context(), 7);
    // Two codes at one offset: the later one is in force.
    EXPECT_EQ(V[2].Dyn, &GetDynArray(P)[2]);
    // DynNb counts the codes passed so far, including the overridden one at the same offset, so
    // the code in force is entry DynNb - 1.
    EXPECT_EQ(V[2].DynNb, 3);
    EXPECT_TRUE(V[2].AltFont());
    EXPECT_EQ(V[2].BackColor(), 0x00FF00);
    // The context 7 of the code at offset 2 is not inherited; it comes from the record in force
    // alone.
    EXPECT_EQ(V[2].Context(), 0);
}

TEST(StyleRunsTest, AttributeWithBothColoursZeroSetsNoColour) {
    TTestMemo M;
    M.SetText(u"ab");
    // Zero is a usable colour on its own, so only the pair 0, 0 stands for "no colour". The
    // attribute itself is still active.
    SetCodes(M.Par(0), {Code(0, 0x80, 0, 0)});
    const auto V = Collect(TksStyleRuns::Paragraph(M, M.Par(0)));
    ASSERT_EQ(V.size(), 1u);
    EXPECT_TRUE(V[0].Active());
    EXPECT_EQ(V[0].TextColor(), -1);
    EXPECT_EQ(V[0].BackColor(), -1);
}

TEST(StyleRunsTest, StartAttributeIsInForceBeforeTheFirstCode) {
    TTestMemo M;
    M.SetText(u"abcd");
    ParInfo& P = M.Par(0);
    DynInfoRec Start = Code(0, 0x80 | 0x02, 0x123456);
    // The attribute is kept apart from the code array, which is why V[0].Dyn is compared with
    // GetStartDynAttrib and not with an array entry.
    SetStartDynAttrib(P, &Start, true);
    SetCodes(P, {Code(3, 0x00)});
    const auto V = Collect(TksStyleRuns::Paragraph(M, P));
    // The start attribute makes no cut of its own. The only cut is at the code at offset 3, whose
    // style 0x00 ends it.
    ASSERT_EQ(Shape(V), "0..3T0 3..4T0 ");
    EXPECT_EQ(V[0].Dyn, GetStartDynAttrib(P));
    EXPECT_EQ(V[0].Font(), 0x02);
    EXPECT_EQ(V[0].TextColor(), 0x123456);
    EXPECT_FALSE(V[1].Active());
}

TEST(StyleRunsTest, CodeInsideASurrogatePairTakesEffectAfterThePair) {
    TTestMemo M;
    M.SetText(u"a\U0001D400b");
    // The units are a=0, the pair=1 and 2, b=3. Offset 2 is the low half, so the cut moves on to 3
    // and the pair stays whole in the first run.
    SetCodes(M.Par(0), {Code(2, 0x81)});
    const auto V = Collect(TksStyleRuns::Paragraph(M, M.Par(0)));
    ASSERT_EQ(Shape(V), "0..3T0 3..4T0 ");
    EXPECT_EQ(V[1].Font(), 0x01);
}

// Where dynamic codes cut the text around surrogates, with and without static formatting
// (without it the walk steps from code to code, not character by character).
struct PairCase {
    const char* Name;
    std::u16string Text;
    std::vector<int32_t> Codes;  // offsets of dynamic codes
    const char* Runs;
};

TEST(StyleRunsTest, CodesAroundSurrogatesCutWhereTheCharacterEnds) {
    const char16_t H = 0xD835, L = 0xDC00;
    // Only a high half directly followed by a low half is one character; lone halves count as
    // characters of one unit and can be cut behind. In the last row offset 1 cuts before the pair,
    // offset 2 lies inside it and moves to 3, and 3 is the end of the text, so no run follows
    // 1..3.
    const PairCase Cases[] = {
        {"code inside a pair", std::u16string(u"a") + H + L + u"b", {2}, "0..3T0 3..4T0 "},
        {"code after a pair", std::u16string(u"a") + H + L + u"b", {3}, "0..3T0 3..4T0 "},
        {"code before a pair", std::u16string(u"a") + H + L + u"b", {1}, "0..1T0 1..4T0 "},
        {"two high halves, code in the pair", std::u16string(u"a") + H + H + L + u"b", {3},
         "0..4T0 4..5T0 "},
        {"lone high half before the code", std::u16string(u"a") + H + u"bc", {2}, "0..2T0 2..4T0 "},
        {"lone low half at the code", std::u16string(u"ab") + L + u"c", {2}, "0..2T0 2..4T0 "},
        {"pair cut by the paragraph end", std::u16string(u"ab") + H, {2}, "0..2T0 2..3T0 "},
        {"codes at every unit", std::u16string(u"a") + H + L, {1, 2, 3}, "0..1T0 1..3T0 "},
    };
    for (bool StaticFormat : {true, false}) {
        for (const PairCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (StaticFormat ? " (static format)" : ""));
            TTestMemo M;
            M.SetStaticFormat(StaticFormat);
            M.SetText(C.Text);
            std::vector<DynInfoRec> Codes;
            for (int32_t Offset : C.Codes) Codes.push_back(Code(Offset, 0x81));
            SetCodes(M.Par(0), Codes);
            // One expected string serves both settings: the two ways of walking must agree on each
            // cut.
            EXPECT_EQ(Shape(Collect(TksStyleRuns::Paragraph(M, M.Par(0)))), C.Runs);
        }
    }
}

TEST(StyleRunsTest, HighlightIsAColourNotAFont) {
    TTestMemo M;
    M.SetStaticFormat(true);
    M.SetText(
        u"\x03"
        u"ab");
    const auto V = Collect(TksStyleRuns::Paragraph(M, M.Par(0)));
    ASSERT_EQ(V.size(), 2u);
    EXPECT_TRUE(V[1].Highlight());
    // Highlighting shows in Highlight() but is left out of Font(), so it cannot change a measured
    // width.
    EXPECT_EQ(V[1].Font(), 0);
}

TEST(StyleRunsTest, KeywordAttributesAreToldFromStartStopOnes) {
    TTestMemo M;
    M.SetText(u"abc");
    // K and S share the style 0xC0 and differ in their level and the index stored there: K holds 3
    // at level 0, S holds 2 - 32768 = -32766 at level 1. A lacks the 0x40 bit and keeps level -1.
    DynInfoRec K = Code(0, 0xC0), S = Code(1, 0xC0), A = Code(2, 0x80);
    K.Level = 0;
    K.KeyIndex[0] = 3;
    S.Level = 1;
    S.KeyIndex[1] = int16_t(2 - 32768);
    SetCodes(M.Par(0), {K, S, A});
    const auto V = Collect(TksStyleRuns::Paragraph(M, M.Par(0)));
    ASSERT_EQ(V.size(), 3u);
    EXPECT_TRUE(V[0].Keyword());
    EXPECT_EQ(V[0].Level(), 0);
    EXPECT_FALSE(V[1].Keyword());
    EXPECT_EQ(V[1].Level(), 1);
    EXPECT_FALSE(V[2].Keyword());
    EXPECT_EQ(V[2].Level(), -1);
}

// ---- Lines and ranges ---------------------------------------------------------------------

TEST(StyleRunsTest, LinesStartInTheStyleTheirLineRecordHolds) {
    TTestMemo M;
    M.SetStaticFormat(true);
    // "aaaa" words of 40 px; bold opened on the first line goes on over the second.
    M.SetText(
        u"aaaa \x02"
        u"aaaa aaaa aaaa\x02 aaaa");
    // Three words need at least 120 px, so at most two fit into 110, and five words take at least
    // three lines.
    ASSERT_GT(M.FormatWhole(0, 110), 2);
    const ParInfo& P = M.Par(0);
    for (int32_t li = 0; li < GetLineCount(P); ++li) {
        SCOPED_TRACE(li);
        const LineInfo L = ksParLine(P, li);
        const auto V = Collect(TksStyleRuns::Line(M, P, li));
        ASSERT_FALSE(V.empty());
        // The walker, the line record and ksStaticStyleAt must agree on the line's start and its
        // style; otherwise painting from a line start would differ from walking the whole
        // paragraph.
        EXPECT_EQ(V.front().Start, L.Start);
        EXPECT_EQ(V.back().Stop, L.Stop);
        EXPECT_EQ(V.front().Static, L.StartAttrib);
        EXPECT_EQ(ksStaticStyleAt(M, P, L.Start), L.StartAttrib);
    }
    // Without this check the loop would also pass if bold were lost and each line started in the
    // empty style.
    EXPECT_TRUE(ksParLine(P, 1).StartAttrib.Contains(kfsBold));
}

TEST(StyleRunsTest, RangeFindsTheStyleAtItsStart) {
    TTestMemo M;
    M.SetStaticFormat(true);
    M.SetText(
        u"ab\x01"
        u"cd\x02"
        u"ef");
    M.FormatWhole(0, 10000);
    // The text is ab, code at 2, cd, code at 5, ef. Offset 4 lies in "cd", so the walker must
    // already know the italic opened at 2.
    const auto V = Collect(TksStyleRuns::Range(M, M.Par(0), 4, 7));
    ASSERT_EQ(Shape(V), "4..5T2 5..6C2 6..7T3 ");
    // A negative start is clipped to 0, and a start behind the stop gives no run instead of an
    // error.
    const auto W = Collect(TksStyleRuns::Range(M, M.Par(0), -3, 1));
    EXPECT_EQ(Shape(W), "0..1T0 ");
    EXPECT_TRUE(Collect(TksStyleRuns::Range(M, M.Par(0), 5, 2)).empty());
}

// ---- The layout and the navigator measure the runs' fonts ---------------------------------

// Width of From..To in the runs' fonts, by the fixture's widths (which add up).
int64_t RunWidth(TTestMemo& M, const ParInfo& P, int32_t From, int32_t To) {
    int64_t W = 0;
    TksStyleRuns Runs = TksStyleRuns::Range(M, P, From, To);
    TksStyleRun R;
    while (Runs.Next(R)) {
        // Inline codes take up no room, so only text runs add to the width.
        if (R.Codes) continue;
        // The font has to be set before TextExtent, which measures in the font set last.
        M.Measure.SetupFont(TKestoFontStyles::FromBits(R.Font()));
        W += M.Measure.TextExtent(P.ParText + R.Start, R.Stop - R.Start);
    }
    return W;
}

// Word wrap on, tabs taking no room, and a random paragraph without tabs.
void RandomParagraph(TTestMemo& M, std::mt19937& rng, int Len, bool StaticFormat, bool Pairs) {
    M.SetWordWrap(true);
    M.SetTabStops(0);
    M.SetStaticFormat(StaticFormat);
    String T = RandomText(rng, Len, true, Pairs);
    std::erase(T, Char(u'\t'));
    M.SetText(T);
}

TEST(StyleRunsTest, LayoutWidthsAreTheRunsMeasuredInTheirFonts) {
    std::mt19937 rng(42);
    for (int Round = 0; Round < 40; ++Round) {
        SCOPED_TRACE(Round);
        TTestMemo M;
        // The fixed seed makes a failing round repeatable. Lengths run from 200 to 590; each
        // fourth round turns static formatting off, and the even rounds allow surrogate pairs.
        RandomParagraph(M, rng, 200 + Round * 10, Round % 4 != 3, Round % 2 == 0);
        ParInfo& P = M.Par(0);
        std::vector<DynInfoRec> Codes;
        const int32_t Len = GetParLength(P);
        // The step is at least 1, so offsets rise strictly and stay below Len. About a third of
        // the codes end the attribute; the others mix bold and the alternate font, which can
        // change the widths.
        for (int32_t o = int32_t(rng() % 7); o < Len; o += 1 + int32_t(rng() % 23))
            Codes.push_back(
                Code(o, rng() % 3 == 0 ? 0x00 : uint8_t(0x80 | (rng() % 2) | ((rng() % 2) << 5))));
        SetCodes(P, Codes);
        M.FormatWhole(0, 120 + Round * 7);
        for (int32_t li = 0; li < GetLineCount(P); ++li) {
            const LineInfo L = ksParLine(P, li);
            ASSERT_EQ(int64_t(L.TotalWidth), RunWidth(M, P, L.Start, L.Stop)) << "line " << li;
        }
    }
}

TEST(StyleRunsTest, DisplayXIsTheWidthOfTheRunsBefore) {
    std::mt19937 rng(7);
    for (int Round = 0; Round < 12; ++Round) {
        SCOPED_TRACE(Round);
        TTestMemo M;
        RandomParagraph(M, rng, 150, true, true);
        ParInfo& P = M.Par(0);
        SetCodes(P, {Code(5, 0x81), Code(40, 0xA0), Code(90, 0x00)});
        M.FormatWhole(0, 200);
        TKestoNavigator N(&M);
        // The loop includes the offset behind the last character, where the caret can stand too.
        for (int32_t o = 0; o <= GetParLength(P); ++o) {
            N.SetPos(P.StartOffset + o);
            // The line is asked for after SetPos, because the navigator decides which line an
            // offset at a wrap belongs to, and the width counts from that line's start.
            const LineInfo L = ksParLine(P, N.GetParLine());
            ASSERT_EQ(int64_t(N.GetDisplayX()), M.LeftMargin() + RunWidth(M, P, L.Start, o))
                << "offset " << o;
        }
    }
}

}  // namespace
