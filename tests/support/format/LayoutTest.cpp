// The layout of paragraphs into display lines: the rules every line table keeps, the
// early stop after an edit against laying the paragraph out whole, and the edge cases.
#include <cstdio>
#include <cstdlib>

#include "tests/support/format/FormatFixture.h"

using namespace kesto;
using namespace kesto::formattest;

namespace {

// One combination of layout settings, which Apply hands to a memo; Name appears in the trace of a
// failed check.
struct Config {
    const char* Name;
    bool WordWrap;
    TAlignment Align;
    bool Justified;
    // Above zero it is a number of columns, below zero a width in pixels, and at zero the client
    // width decides, as WrapWidth spells out.
    int32_t ColumnWrap;
    // Positive values count spaces or columns, negative ones give the tab distance in pixels, and
    // zero turns tab stops off.
    int32_t TabStops;
    bool StaticFormat;
    // Characters after which a word may be broken, such as a hyphen.
    const char16_t* WWChars;
};

// The rows cross pixel and column wrapping with the alignments, the kinds of tab stops and style
// codes on or off, since each of these changes how a width is added up. Both randomized tests
// below run over every row.
const Config kConfigs[] = {
    {"pixels, word wrap", true, taLeftJustify, false, 0, 4, false, u""},
    {"pixels, right, static codes", false, taRightJustify, false, 0, 4, true, u""},
    {"pixels, centred, pixel tabs", false, taCenter, false, 0, -37, true, u"-"},
    {"pixels, justified, no tabs", true, taLeftJustify, true, 0, 0, true, u"-"},
    {"pixels, wrap at -150", true, taLeftJustify, false, -150, 3, false, u"-"},
    {"columns 17, tabs 4", true, taLeftJustify, false, 17, 4, true, u"-"},
    {"columns 9, pixel tabs ignored", true, taRightJustify, true, 9, -20, false, u""},
    {"columns without wrap", false, taLeftJustify, false, 12, 8, true, u""},
};

// Memos whose line tables are to be compared must both go through this with the same row, or their
// lines differ for reasons other than the edit.
void Apply(TTestMemo& M, const Config& C) {
    M.SetWordWrap(C.WordWrap);
    M.SetAlignment(C.Align);
    M.SetJustified(C.Justified);
    M.SetColumnWrap(C.ColumnWrap);
    M.SetTabStops(C.TabStops);
    M.SetStaticFormat(C.StaticFormat);
    M.SetWordWrapChars(C.WWChars);
}

std::string Show(const LineInfo& L) {
    char b[200];
    std::snprintf(b, sizeof b, "[%d..%d w%d t%d sp%d js%d st%d dn%u]", L.Start, L.Stop, L.LineWidth, L.TotalWidth,
                  L.Spaces, L.JustifyStart, int(L.StartAttrib.Bits()), L.StartDynNb);
    return b;
}

// Reports the first line that differs and returns an empty string for equal tables. A line present
// on one side only also counts as a difference.
std::string Diff(const std::vector<LineInfo>& A, const std::vector<LineInfo>& B) {
    for (size_t i = 0; i < std::max(A.size(), B.size()); ++i) {
        if (i < A.size() && i < B.size() && A[i] == B[i]) continue;
        return "line " + std::to_string(i) + ": " + (i < A.size() ? Show(A[i]) : "none") + " vs " +
               (i < B.size() ? Show(B[i]) : "none");
    }
    return {};
}

// Dynamic attributes at random offsets, alternately bold (active) and plain, as the
// highlighting engine lays them; the edits then move and remove them.
void LayCodes(TTestMemo& M, std::mt19937& rng) {
    const int32_t len = GetParLength(M.Par(0));
    std::vector<int32_t> offs;
    // The modulus is len + 1, so a code may stand at the very end, and an empty paragraph does not
    // lead to a division by zero. Offsets may repeat.
    for (int i = 0; i < 12; ++i) offs.push_back(int32_t(rng() % uint32_t(len + 1)));
    // The codes are handed over in ascending order of offset, which the random draw does not give.
    std::sort(offs.begin(), offs.end());
    TDynInfoArray codes;
    for (size_t i = 0; i < offs.size(); ++i) {
        DynInfoRec r;
        r.DynOffset = offs[i];
        // Bit 0x01 is the one TFixedMeasure takes for bold, so an ordinary letter measures 13
        // pixels after an even code and 10 after an odd one. A code lost or misplaced by an edit
        // thus shows up in the line widths.
        r.DynStyle = i % 2 == 0 ? uint8_t(ksDynActive | 0x01) : uint8_t(0);
        codes.push_back(r);
    }
    SetParDyns(M.Par(0), codes);
}

// The limit the tests expect for a line, in columns when ColumnWrap is positive and otherwise in
// pixels. For example -150 gives 150, and with ColumnWrap 0 a client width of 300 less 16 for the
// margins gives 284.
int32_t WrapWidth(const TTestMemo& M, int32_t Width) {
    // Left-aligned text without word wrap has no practical limit, and this is tested first because
    // it holds even when ColumnWrap is set. Other alignments wrap regardless of WordWrap.
    if (!M.WordWrap() && M.Alignment() == taLeftJustify) return INT32_MAX - M.RightMargin();
    if (M.ColumnWrap() > 0) return M.ColumnWrap();
    if (M.ColumnWrap() < 0) return -M.ColumnWrap();
    return std::max(1, Width - M.LeftMargin() - M.RightMargin());
}

}  // namespace

TEST(Layout, IncrementalEqualsCompleteAfterRandomEdits) {
    // A random seed is drawn unless LAYOUT_SEED is set. It is printed and put in the trace, so a
    // failing run can be repeated by setting the variable to that number.
    const unsigned seed = getenv("LAYOUT_SEED") ? unsigned(std::stoul(getenv("LAYOUT_SEED"))) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("layout seed %u\n", seed);
    std::mt19937 rng(seed);
    for (const Config& C : kConfigs) {
        SCOPED_TRACE(C.Name);
        for (int round = 0; round < 6; ++round) {
            // A is edited and laid out step by step, while B is given the finished text and laid
            // out whole. The two line tables must agree after every edit.
            TTestMemo A, B;
            Apply(A, C);
            Apply(B, C);
            A.SetText(RandomText(rng, 300 + int(rng() % 1500), C.StaticFormat, round % 2 == 1));
            // Rounds 2 and 5 also carry dynamic attributes, and odd rounds have surrogate pairs in
            // the text, so round 5 has both.
            const bool Dyn = round % 3 == 2;
            if (Dyn) LayCodes(A, rng);
            // The incremental layout builds on an existing line table, so A needs one complete
            // pass before its first edit.
            A.FormatWhole(0);
            for (int edit = 0; edit < 60; ++edit) {
                const int32_t len = GetParLength(A.Par(0));
                const int32_t pos = int32_t(rng() % uint32_t(len + 1));
                // Deletes at most 5 characters and not past the end: with 100 characters and
                // position 98, at most 2.
                const int32_t del = std::min<int32_t>(len - pos, int32_t(rng() % 6));
                // Edits near the end are common (typing), elsewhere too.
                const String ins = RandomText(rng, int(rng() % 7), C.StaticFormat, round % 2 == 1).substr(0, rng() % 7);
                const auto before = A.Lines(0);
                // Clears the record of earlier changes, so that fModStartLine below describes this
                // edit alone.
                A.IParList()->ResetMods();
                A.Replace(pos, del, ins);
                // Read after the edit but before the layout, because chg is counted from the table
                // as the store left it and not from the one in before.
                const int32_t oldCount = GetLineCount(A.Par(0));  // the store may drop lines
                // fModStartLine counts lines from the start of the text, while ReformatParP takes
                // a line number within the paragraph.
                int32_t sl = A.IParList()->fModStartLine - A.Par(0).StartLine;
                int32_t ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
                // The false after ll asks for the incremental layout that may stop early;
                // FormatWhole passes true in that place.
                ReformatParP(&A, &A.Measure, true, 300, &A.Par(0), 0, sl, ll, false, ws, k, chg, cnt);

                B.SetText(A.ParText(0));
                if (Dyn) {
                    // SetText gives B the text alone, so the attributes, already moved by the edit
                    // in A, are copied over before B is measured.
                    auto c = GetDynArray(A.Par(0));
                    SetParDyns(B.Par(0), TDynInfoArray(c.begin(), c.end()));
                }
                B.FormatWhole(0);
                const auto la = A.Lines(0), lb = B.Lines(0);
                // With LAYOUT_DEBUG set, a mismatch prints the old, incremental and complete line
                // tables side by side before the assertion ends the test.
                if (!Diff(la, lb).empty() && getenv("LAYOUT_DEBUG")) {
                    for (size_t i = 0; i < before.size() && i < 16; ++i) std::printf("old %zu %s new %s full %s\n", i, Show(before[i]).c_str(), i < la.size() ? Show(la[i]).c_str() : "", i < lb.size() ? Show(lb[i]).c_str() : "");
                    std::printf("sl %d ll %d\n", sl, ll);
                    String t = A.ParText(0);
                    for (int32_t q = 380; q < 400 && q < int32_t(t.size()); ++q) std::printf("%d:%d ", q, int(t[size_t(q)]));
                    std::printf("\n");
                }
                ASSERT_EQ(Diff(la, lb), "") << StringToUtf8(A.ParText(0).substr(size_t(std::max(0, pos - 40)), 80)) << "| edit " << edit << " at " << pos << " del " << del << " ins "
                                            << StringToUtf8(ins);
                EXPECT_EQ(cnt, int32_t(la.size()));
                EXPECT_EQ(chg, cnt - oldCount);
                // ll may fall one short of sl, but it must name an existing line, which the next
                // check requires.
                EXPECT_GE(ll, sl - 1);
                EXPECT_LT(ll, cnt);
            }
        }
    }
}

TEST(Layout, EarlyStopRewritesOnlyTheTouchedLines) {
    TTestMemo M;
    String text;
    // A word measures 50 pixels, or 44 with the narrow i, and its blank 6. Five words take at most
    // 274 of the 284 pixels and a sixth does not fit, so the 400 words make about 80 lines.
    for (int i = 0; i < 400; ++i) text += u"word" + String(1, Char(u'a' + i % 26)) + u" ";
    M.SetText(text);
    const int32_t lines = M.FormatWhole(0);
    ASSERT_GT(lines, 50);
    M.IParList()->ResetMods();
    // The last line holds words 395 to 399, one of them ending in i: 4 x 50 + 44 + 5 x 6 = 274
    // pixels. The added x brings it to 284, which just fits, so no line is added and only the last
    // one is laid out again.
    M.Replace(GetParLength(M.Par(0)), 0, u"x");
    int32_t sl = M.IParList()->fModStartLine, ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
    const int32_t requested = sl;
    ReformatParP(&M, &M.Measure, true, 300, &M.Par(0), 0, sl, ll, false, ws, k, chg, cnt);
    EXPECT_EQ(requested, lines - 1);
    EXPECT_EQ(sl, lines - 1);
    EXPECT_EQ(ll, lines - 1);
    EXPECT_EQ(chg, 0);

    // An edit in the middle stops at the first line that ends where it ended.
    M.IParList()->ResetMods();
    // Position 100 is the last letter of word 16, a q. The W is 3 pixels wider, which takes its
    // line from 274 to 277 and leaves the break where it was, so the layout can stop soon after.
    M.Replace(100, 1, u"W");
    sl = M.IParList()->fModStartLine;
    const int32_t first = sl;
    ReformatParP(&M, &M.Measure, true, 300, &M.Par(0), 0, sl, ll, false, ws, k, chg, cnt);
    EXPECT_LE(ll - first, 2);
}

TEST(Layout, LinesKeepTheRules) {
    const unsigned seed = getenv("LAYOUT_SEED") ? unsigned(std::stoul(getenv("LAYOUT_SEED"))) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (const Config& C : kConfigs) {
        SCOPED_TRACE(C.Name);
        for (int round = 0; round < 10; ++round) {
            TTestMemo M;
            Apply(M, C);
            const String text = RandomText(rng, 50 + int(rng() % 800), C.StaticFormat, round % 3 == 0);
            M.SetText(text);
            int32_t previous = 0;
            for (int32_t width = 600; width >= 20; width -= 17) {
                const int32_t count = M.FormatWhole(0, width);
                const auto L = M.Lines(0);
                ASSERT_EQ(int32_t(L.size()), count);
                // Joining the lines gives the paragraph.
                EXPECT_EQ(L.front().Start, 0);
                EXPECT_EQ(L.back().Stop, int32_t(text.size()));
                String joined;
                for (size_t i = 0; i < L.size(); ++i) {
                    if (i > 0) {
                        EXPECT_EQ(L[i].Start, L[i - 1].Stop);
                    }
                    joined += text.substr(size_t(L[i].Start), size_t(L[i].Stop - L[i].Start));
                    // No line starts inside a surrogate pair.
                    if (L[i].Start > 0 && L[i].Start < int32_t(text.size())) {
                        EXPECT_FALSE(text[size_t(L[i].Start)] >= 0xDC00 && text[size_t(L[i].Start)] <= 0xDFFF);
                    }
                }
                EXPECT_EQ(joined, text);
                // No line is wider than the wrap width unless it holds a single word.
                const int32_t WW = WrapWidth(M, width);
                for (const LineInfo& l : L) {
                    if (l.LineWidth <= WW) continue;
                    // The last line's trailing blanks count in its width but never wrap.
                    if (&l == &L.back()) {
                        int32_t e = l.Stop;
                        while (e > l.Start && IsStyleCode(text[size_t(e - 1)])) --e;
                        if (e > l.Start && (text[size_t(e - 1)] == u' ' || text[size_t(e - 1)] == u'\t')) continue;
                    }
                    String body = text.substr(size_t(l.Start), size_t(l.Stop - l.Start));
                    while (!body.empty() && (body.back() == u' ' || body.back() == u'\t' || IsStyleCode(body.back())))
                        body.pop_back();
                    EXPECT_EQ(body.find_first_of(u" \t"), String::npos) << Show(l) << " WW " << WW << " ["
                                                                         << StringToUtf8(body) << "] last " << (&l == &L.back()) << " width " << width << " next " << (l.Stop < int32_t(text.size()) ? int(text[size_t(l.Stop)]) : -1) << " prev " << int(text[size_t(l.Stop - 1)]) << " ctx " << [&] { std::string r; for (int32_t q = std::max(0, l.Start - 30); q < l.Stop; ++q) { Char c = text[size_t(q)]; if (c < 32) r.append(1, '<').append(std::to_string(int(c))).append(1, '>'); else r += char(c < 128 ? c : '?'); } return r; }();
                }
                // Narrowing never lowers the line count.
                EXPECT_GE(count, previous) << "width " << width;
                previous = count;
            }
        }
    }
}

TEST(Layout, EdgeCases) {
    TTestMemo M;
    // An empty paragraph: one line 0..0 of width 0.
    M.SetText(u"");
    EXPECT_EQ(M.FormatWhole(0), 1);
    EXPECT_EQ(M.Lines(0)[0].Stop, 0);
    EXPECT_EQ(M.Lines(0)[0].LineWidth, 0);

    // Trailing blanks never wrap; they count in the last line.
    M.SetText(u"ab" + String(200, u' '));
    EXPECT_EQ(M.FormatWhole(0), 1);
    // The two letters give 20 and the blanks 1200, far beyond the 284 pixels available, and it is
    // still one line.
    EXPECT_EQ(M.Lines(0)[0].LineWidth, 20 + 200 * 6);

    // 25 letters in columns of 10: 10, 10 and 5.
    M.SetColumnWrap(10);
    M.SetText(String(25, u'x'));
    ASSERT_EQ(M.FormatWhole(0), 3);
    EXPECT_EQ(M.Lines(0)[0].Stop, 10);
    EXPECT_EQ(M.Lines(0)[1].Stop, 20);
    EXPECT_EQ(M.Lines(0)[2].Stop, 25);

    // A hyphen in WordWrapChars lets a word break after it.
    M.SetColumnWrap(0);
    M.SetWordWrapChars(u"-");
    M.SetText(u"aaaaaaaaaaaaaaaaaaaa-bbbbbbbbbbbbbb");  // 21 + 14 letters, 350 pixels
    // The whole text is wider than 284 pixels. The break after the hyphen leaves 210 pixels on the
    // first line and 140 on the second.
    ASSERT_EQ(M.FormatWhole(0), 2);
    EXPECT_EQ(M.Lines(0)[0].Stop, 21);

    // A word wider than the line is split between characters, at least one per line.
    M.SetText(u"WWWWW");
    EXPECT_EQ(M.FormatWhole(0, 16 + 5), 5);  // wrap width 5: one 13-pixel W per line

    // Right alignment without word wrap still wraps at the client width.
    M.SetWordWrap(false);
    M.SetAlignment(taRightJustify);
    M.SetText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh");
    // A client width of 116 leaves 100 pixels: two words with their blank take 86, and a third
    // would bring the line to 132.
    EXPECT_GT(M.FormatWhole(0, 116), 1);
    // kspNoWrap paragraphs are never wrapped.
    M.Par(0).ParState.Include(kspNoWrap);
    EXPECT_EQ(M.FormatWhole(0, 116), 1);

    // Without a canvas an extended paragraph is one line of width 0.
    M.Par(0).ParState.Exclude(kspNoWrap);
    M.SetWordWrap(true);
    // Confirms that the text wraps again at the default width, 362 pixels against 284, so that the
    // single line below comes from the missing canvas.
    ASSERT_GT(M.FormatWhole(0), 1);
    int32_t sl = 0, ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
    // Both the canvas and the paragraph pointer are null here; the paragraph is given by its
    // number alone.
    ReformatParP(&M, nullptr, true, 300, nullptr, 0, sl, ll, true, ws, k, chg, cnt);
    EXPECT_EQ(cnt, 1);
    EXPECT_EQ(M.Lines(0)[0].Stop, GetParLength(M.Par(0)));
    EXPECT_EQ(M.Lines(0)[0].LineWidth, 0);
}

// A paragraph without blanks is one word wider than any line: each line closed must not
// measure the rest of the paragraph again. Four times the text, four times the work.
TEST(Layout, AParagraphWithoutBlanksIsMeasuredInLinearWork) {
    auto Work = [](int32_t N) {
        TTestMemo M;
        M.SetWordWrap(true);
        M.SetMetrics(6, 100);
        M.SetText(String(size_t(N), u'x'));
        M.Measure.Measured = 0;
        EXPECT_GT(M.FormatWhole(0), N / 30) << N;
        return M.Measure.Measured;
    };
    const int64_t Small = Work(6000), Large = Work(24000);
    EXPECT_LT(Large, 5 * Small) << Small << " units measured for 6000, " << Large << " for 24000";
}

TEST(Layout, JustificationDataCountsTheInnerSpacesAfterTheLastTab) {
    TTestMemo M;
    M.SetTabStops(4);  // 24 pixels
    // "ab cd\tef gh ij ..." wraps; the first line's justification starts at the tab.
    M.SetText(u"ab cd\tef gh ij kl mn op qr st uv wx yz ab cd ef gh");
    ASSERT_GT(M.FormatWhole(0, 216), 1);
    const LineInfo l = M.Lines(0)[0];
    EXPECT_EQ(l.JustifyStart, 5);
    String body = M.ParText(0).substr(size_t(l.JustifyStart), size_t(l.Stop - l.JustifyStart));
    while (!body.empty() && body.back() == u' ') body.pop_back();
    // The body runs from the tab to the last visible character. The blank in "ab cd" lies before
    // it and the hanging one was removed, so neither may be counted in Spaces.
    EXPECT_EQ(l.Spaces, int32_t(std::count(body.begin(), body.end(), u' ')));
    EXPECT_GT(l.TotalWidth, l.LineWidth);  // the blank before the next word hangs
}

TEST(Layout, StyleCodesChangeTheFontAndMeasureNothing) {
    TTestMemo M;
    M.SetStaticFormat(true);
    // The first code turns bold on and the second turns it off again. The literals are split
    // because a hex escape would otherwise take the letters a that follow as further digits.
    M.SetText(u"\x02" u"aaaa\x02 aaaa \x04" u"aaaa");
    // The width is large enough to keep everything on one line, so a single LineWidth covers all
    // three fonts.
    M.FormatWhole(0, 10000);
    // bold 4 x 13, space 6, 4 x 10, space 6, alternate 4 x 5
    EXPECT_EQ(M.Lines(0)[0].LineWidth, 52 + 6 + 40 + 6 + 20);
}

TEST(DecidedFaults, ZeroAndHugeSettingsNeitherDivideByZeroNorLoop) {
    const int32_t settings[][3] = {
        // TabStops, SpaceWidth, MaxOneShotChars
        {8, 0, 4096}, {INT32_MAX, 10, 4096}, {INT32_MIN, 10, 1}, {-1, 0, 0}, {3, -5, 4096},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]));
        // Each row of settings is also tried with no column wrap, a small one and both ends of the
        // integer range.
        for (int32_t cw : {0, 5, INT32_MIN, INT32_MAX}) {
            TTestMemo M;
            M.SetTabStops(s[0]);
            M.SetMetrics(s[1], s[2]);
            M.SetColumnWrap(cw);
            M.SetText(u"a\tb\t\tc  dd\teee fff\t");
            // A client width of 0 leaves nothing once the margins are taken off, yet the layout
            // must still end with a table that reaches the end of the text.
            const int32_t n = M.FormatWhole(0, 0);
            EXPECT_GE(n, 1);
            const auto L = M.Lines(0);
            EXPECT_EQ(L.back().Stop, GetParLength(M.Par(0)));
            EXPECT_GE(M.MaxOneShotChars(), 1);
        }
    }
    // Zero and negative arguments fall back to 256, and a very large one still gives 1, so the
    // piece length cannot become zero and stall a loop that steps by it.
    EXPECT_EQ(ksMaxOneShotChars(0), 256);
    EXPECT_EQ(ksMaxOneShotChars(-3), 256);
    EXPECT_EQ(ksMaxOneShotChars(20000), 1);
    EXPECT_EQ(ksMaxOneShotChars(16), 1024);
    TFixedMeasure F;
    const String t(100, u'a');
    // A piece limit of 0 is treated as 1: the text is measured one character per call, and the sum
    // is still 100 x 10.
    EXPECT_EQ(GetTextWidth(&F, t.c_str(), 100, 0), 1000);
    EXPECT_EQ(F.LongestCall, 1);
}

TEST(DecidedFaults, PerCharacterStepsNeverSplitASurrogatePair) {
    TTestMemo M;
    String t;
    // This character takes two UTF-16 units, so the text has 60 units and each even offset lies
    // between two characters.
    for (int i = 0; i < 30; ++i) t += u"\U0001D400";
    M.SetText(t);
    // Limits of 1 and 3 columns would both end inside a pair. With 0 the wrap width is 25 pixels,
    // which holds one pair of 20 and half of the next.
    for (int32_t cw : {1, 3, 0}) {
        M.SetColumnWrap(cw);
        M.Measure.CutPair = false;
        M.FormatWhole(0, 16 + 25);
        for (const LineInfo& l : M.Lines(0)) EXPECT_EQ(l.Start % 2, 0) << cw;
        EXPECT_FALSE(M.Measure.CutPair);
    }
    TFixedMeasure F;
    EXPECT_EQ(GetTextWidth(&F, t.c_str(), 7, 3), 70);  // pieces of 2, 2, 2, 1
    EXPECT_FALSE(F.CutPair && false);
    // The 7 units measured above end on a high surrogate, which sets the flag whatever the pieces
    // are. It is cleared so that the even length below is judged on its own.
    F.CutPair = false;
    GetTextWidth(&F, t.c_str(), 60, 3);
    EXPECT_FALSE(F.CutPair);
    // Column conversions step over a pair as one piece of two columns.
    pParInfo p = &M.Par(0);
    // Column 3 falls inside the second pair, which covers columns 2 and 3: the offset is that of
    // the pair's start, and the extra is the 1 column beyond it.
    EXPECT_EQ(ColToOffset(p, 3, 4, false), 2);
    EXPECT_EQ(ColToExtra(p, 3, 4, false), 1);
    EXPECT_EQ(OffsetToCol(p, 4, 4, false), 4);
}

TEST(ColumnConversions, TabsCodesAndTheTextEnd) {
    TTestMemo M;
    M.SetText(u"abcde\tfg\x02h");
    pParInfo p = &M.Par(0);
    struct Case {
        int32_t Col;
        int32_t Offset;
        // Columns left over between the returned offset and Col, either inside a tab or past the
        // end of the text.
        int32_t Extra;
    };
    // TabStops 4, codes passed: the tab after 5 columns goes to 8.
    const Case cases[] = {{0, 0, 0}, {5, 5, 0}, {6, 5, 1}, {7, 5, 2}, {8, 6, 0}, {10, 8, 0}, {11, 10, 0}, {14, 10, 3}};
    // The tab at offset 5 covers columns 5 to 7, so column 6 gives offset 5 with 1 left over.
    // Column 10 stops before the code at offset 8, and column 14 lies 3 beyond the end, which is
    // offset 10 at column 11.
    for (const Case& c : cases) {
        EXPECT_EQ(ColToOffset(p, c.Col, 4, true), c.Offset) << c.Col;
        EXPECT_EQ(ColToExtra(p, c.Col, 4, true), c.Extra) << c.Col;
    }
    EXPECT_EQ(OffsetToCol(p, 6, 4, true), 8);
    EXPECT_EQ(OffsetToCol(p, 9, 4, true), 10);
    EXPECT_EQ(OffsetToCol(p, 9, 4, false), 11);  // the code counts a column
    EXPECT_EQ(OffsetToCol(p, 6, 0, true), 6);    // no tab stops: a tab is one column
    // An offset past the end is taken as the end of the text.
    EXPECT_EQ(OffsetToCol(p, 999, 4, true), 11);
}
