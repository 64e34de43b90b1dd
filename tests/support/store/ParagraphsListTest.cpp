// TParagraphsList: InsertBuf in both cases, trimming, compensating codes, dynamic codes,
// line tables, block levels, the windows and the size limits.
#include <climits>
#include <cstring>

#include "tests/support/store/StoreFixture.h"

namespace kesto::storetest {
namespace {

using ParagraphsListTest = StoreTest;

TEST_F(ParagraphsListTest, NewStoreAndEmptyParagraph) {
    TParagraphsList s;
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.fUpdateStopPar, -1);
    EXPECT_EQ(s.fLastStartStopParsed, -1);
    EXPECT_EQ(s.ElementSpace(), int16_t(sizeof(ParInfo)));
    EXPECT_EQ(s.ElementsPerBuffer(), 32768 / int32_t(sizeof(ParInfo)));
    EXPECT_EQ(Store().Count(), 1);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, BreaksOfEveryKind) {
    struct Case {
        const char16_t* Insert;
        const char16_t* Result;
        int32_t Pars;
    };
    const Case cases[] = {
        {u"a\r\nb", u"a\r\nb", 2},
        {u"a\rb\nc\r\nd\n\re", u"a\r\nb\r\nc\r\nd\r\ne", 5},
        {u"\r\r", u"\r\n\r\n", 3},
        {u"\n\r\n", u"\r\n\r\n", 3},
        {u"\r\n\r\n", u"\r\n\r\n", 3},
        {u"x\n", u"x\r\n", 2},
    };
    for (const Case& c : cases) {
        SetText(u"");
        Replace r = Put(0, 0, c.Insert);
        EXPECT_EQ(Text(), c.Result) << Show(c.Insert);
        EXPECT_EQ(Store().Count(), c.Pars) << Show(c.Insert);
        EXPECT_EQ(r.LengthChange, int32_t(String(c.Result).size())) << Show(c.Insert);
        EXPECT_EQ(r.LinesChange, c.Pars - 1) << Show(c.Insert);
        EXPECT_EQ(CheckStore(Store()), "") << Show(c.Insert);
    }
}

TEST_F(ParagraphsListTest, SplittingAParagraph) {
    SetText(u"xy");
    Replace r = Put(1, 1, u"a\r\nb");
    EXPECT_EQ(Text(), u"xa\r\nby");
    EXPECT_EQ(r.LengthChange, 4);
    EXPECT_EQ(r.LinesChange, 1);  // the change of the true line count: one line became two
    EXPECT_EQ(Store().fTrueLineCount, 2);
    EXPECT_EQ(Nav1->Pos(), 1);
    EXPECT_EQ(Nav2->Pos(), 5);
    EXPECT_EQ(Nav2->ParNumber(), 1);
    EXPECT_EQ(Nav2->ParOffset(), 1);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, DeletingAcrossThreeParagraphs) {
    SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
    Replace r = Put(2, 13, u"");  // from "e" of "one" to the last "e" of "three"
    EXPECT_EQ(Text(), u"onee\r\nfour\r\nfive");
    EXPECT_EQ(Store().Count(), 3);
    EXPECT_EQ(r.LengthChange, -11);
    EXPECT_EQ(r.LinesChange, -2);
    EXPECT_EQ(Par(1)->StartOffset, 6);
    EXPECT_EQ(Par(2)->StartOffset, 12);
    EXPECT_EQ(Nav1->Pos(), 2);
    EXPECT_EQ(Nav2->Pos(), 2);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, EndsOnTheLineFeedCountAsParagraphEnd) {
    SetText(u"ab\r\ncd");
    Replace r = Put(3, 3, u"X");  // on the LF: the insertion goes to the end of "ab"
    EXPECT_EQ(Text(), u"abX\r\ncd");
    EXPECT_EQ(r.LengthChange, 1);
    r = Put(1, 4, u"");  // from "b" to the LF: the break stays
    EXPECT_EQ(Text(), u"a\r\ncd");
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, TrimSpaces) {
    struct Case {
        const char16_t* Start;
        int32_t From, To;
        const char16_t* Insert;
        const char16_t* Result;
    };
    const Case cases[] = {
        {u"abc", 3, 3, u"x  ", u"abcx"},                 // at the end of the paragraph
        {u"abc", 1, 1, u"x  ", u"ax  bc"},               // inside: blanks kept
        {u"abc", 3, 3, u"x \t\r\ny \t", u"abcx\r\ny"},   // both pieces end paragraphs
        {u"ab  \t", 5, 5, u" \r\nz", u"ab\r\nz"},        // blank first piece: blanks before go too
        {u"ab  cd", 4, 4, u"\r\n", u"ab\r\ncd"},         // blanks before the break
        {u"ab  cd", 4, 4, u"q\r\n", u"ab  q\r\ncd"},     // first piece not blank
    };
    for (const Case& c : cases) {
        SetText(c.Start);
        Put(c.From, c.To, c.Insert, true, false);
        EXPECT_EQ(Text(), c.Result) << Show(c.Start) << " + " << Show(c.Insert);
        EXPECT_EQ(CheckStore(Store()), "");
    }
}

TEST_F(ParagraphsListTest, CompensatingCodes) {
    struct Case {
        const char16_t* Start;
        int32_t From, To;
        const char16_t* Insert;
        String Result;
    };
    const Char all[] = {21, 1, 2, 3, 4, 0};
    const Case cases[] = {
        {u"a\x02" u"bc", 1, 2, u"", u"a\x02" u"bc"},            // removing one bold code puts one back
        {u"a\x02" u"b\x02" u"c", 1, 4, u"", u"ac"},              // an even number: nothing
        {u"abc", 1, 1, u"\x01x", u"a\x01x\x01" u"bc"},          // an inserted code is closed after the text
        {u"a\x02\x01\x15\x03\x04z", 1, 6, u"", String(u"a") + all + u"z"},  // fixed order 21 1 2 3 4
        {u"a\x02" u"b\r\nc", 1, 2, u"\r\n", u"a\r\n\x02" u"b\r\nc"},
    };
    Store().SetStaticFormat(true);
    for (const Case& c : cases) {
        SetText(c.Start);
        Replace r = Put(c.From, c.To, c.Insert, false, true);
        EXPECT_EQ(Text(), c.Result) << Show(c.Start) << " + " << Show(c.Insert);
        EXPECT_EQ(CheckStore(Store()), "");
        EXPECT_EQ(CheckStyleChain(Store()), "");
        EXPECT_EQ(Nav2->Pos(), Nav1->Pos() + r.LengthChange + (c.To - c.From));  // after the codes
    }
    // Without CheckFormat, or without static formatting, nothing is added.
    SetText(u"a\x02" u"bc");
    Put(1, 2, u"", false, false);
    EXPECT_EQ(Text(), u"abc");
    Store().SetStaticFormat(false);
    SetText(u"a\x02" u"bc");
    Put(1, 2, u"", false, true);
    EXPECT_EQ(Text(), u"abc");
}

TEST_F(ParagraphsListTest, StartStylesFollowTheCodes) {
    Store().SetStaticFormat(true);
    SetText(u"x");
    Put(0, 0, u"\x02" u"a\r\nb\x01\r\nc\x02\r\nd", false, true);
    EXPECT_EQ(Store().Count(), 4);
    EXPECT_EQ(GetStartAttrib(*Par(1)), TKestoFontStyles{kfsBold});
    EXPECT_EQ(GetStartAttrib(*Par(2)), (TKestoFontStyles{kfsBold, kfsItalic}));
    EXPECT_EQ(GetStartAttrib(*Par(3)), TKestoFontStyles{kfsItalic});
    EXPECT_EQ(CheckStyleChain(Store()), "");
}

TEST_F(ParagraphsListTest, DynamicCodesAtTheEnds) {
    SetText(u"abcdef");
    AddCode(0, 2, 1);  // before the range
    AddCode(0, 3, 2);  // at Nav1: inside
    AddCode(0, 4, 3);  // at Nav2: inside
    AddCode(0, 5, 4);  // after: moves with its character
    Replace r = Put(3, 4, u"XYZ");
    EXPECT_TRUE(r.RemovedDyn);
    EXPECT_EQ(Text(), u"abcXYZef");
    EXPECT_EQ(Codes(0), (std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {7, 4}}));
    EXPECT_EQ(Nav2->ParOffset(), 6);
    EXPECT_EQ(Nav2->DynNb(), 1);
    r = Put(0, 1, u"");
    EXPECT_FALSE(r.RemovedDyn);
    EXPECT_EQ(Codes(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {6, 4}}));
}

TEST_F(ParagraphsListTest, DynamicCodesAcrossParagraphs) {
    SetText(u"abcd\r\nefgh\r\nijkl");
    AddCode(0, 1, 1);
    AddCode(0, 3, 2);
    AddCode(1, 0, 3);
    AddCode(2, 1, 4);
    AddCode(2, 3, 5);
    Replace r = Put(2, 13, u"\r\n");  // from "c" to "j"
    EXPECT_TRUE(r.RemovedDyn);
    EXPECT_EQ(Text(), u"ab\r\njkl");
    EXPECT_EQ(Codes(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    EXPECT_EQ(Codes(1), (std::vector<std::pair<int32_t, int32_t>>{{2, 5}}));
    EXPECT_EQ(Nav2->Pos(), 4);
    EXPECT_EQ(Nav2->DynNb(), 0);
    EXPECT_EQ(CheckStore(Store()), "");
    // Joining two paragraphs keeps both sides' codes on their characters.
    r = Put(2, 4, u"-");
    EXPECT_FALSE(r.RemovedDyn);
    EXPECT_EQ(Text(), u"ab-jkl");
    EXPECT_EQ(Codes(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {5, 5}}));
}

TEST_F(ParagraphsListTest, StartAttributesOfSplitParagraphs) {
    SetText(u"abcdef");
    AddCode(0, 1, 7, ksDynActive | 1);
    Put(3, 3, u"\r\n\r\n");
    ASSERT_EQ(Store().Count(), 3);
    pDynInfoRec a1 = GetStartDynAttrib(*Par(1));
    EXPECT_EQ(a1->Context, 7);
    EXPECT_EQ(GetStartDynAttrib(*Par(2)), a1);  // one record shared by both
    EXPECT_EQ(a1->DynOffset, 2);
    EXPECT_EQ(CheckStore(Store()), "");
    // Splitting before every code: the new paragraphs share the first one's start attribute.
    SetText(u"abc");
    DynInfoRec start;
    start.DynStyle = ksDynActive;
    start.Context = 9;
    SetStartDynAttrib(*Par(0), &start, true);
    Put(0, 0, u"\r\n\r\n");
    EXPECT_EQ(GetStartDynAttrib(*Par(0)), GetStartDynAttrib(*Par(2)));
    EXPECT_EQ(GetStartDynAttrib(*Par(0))->DynOffset, 3);
    EXPECT_EQ(CheckStore(Store()), "");
    // An inactive attribute in force gives the shared default record.
    SetText(u"abc");
    AddCode(0, 1, 3, 0);
    Put(2, 2, u"\r\n");
    EXPECT_EQ(GetStartDynAttrib(*Par(1)), &ksDefaultDynInfo);
    EXPECT_EQ(CheckStore(Store()), "");
}

// Parse marks ("S" start-stop sections done, "K" keywords applied) of the paragraphs an
// edit leaves. A paragraph that takes the tail of a later one is done only where both parts
// were, or text that was never highlighted would be taken as highlighted.
TEST_F(ParagraphsListTest, JoinedParagraphIsDoneOnlyWhereBothPartsWere) {
    struct Case {
        const char* What;
        int32_t From, To;
        const char16_t* Insert;
        std::vector<std::string> Before, After;
    };
    // "abc\r\ndef\r\nghi": paragraph 1 starts at 5, paragraph 2 at 10.
    const Case cases[] = {
        {"break removed, tail not done", 3, 5, u"", {"SK", "", "SK"}, {"", "SK"}},
        {"break removed, tail without keywords", 3, 5, u"", {"SK", "S", "SK"}, {"S", "SK"}},
        {"break removed, tail with keywords but unparsed", 3, 5, u"", {"SK", "K", ""}, {"", ""}},
        {"break removed, both done", 3, 5, u"", {"SK", "SK", ""}, {"SK", ""}},
        {"break removed, head not done", 3, 5, u"", {"", "SK", "SK"}, {"", "SK"}},
        {"break removed, head without keywords", 3, 5, u"", {"S", "SK", "SK"}, {"S", "SK"}},
        {"across a paragraph, tail without keywords", 1, 11, u"x", {"SK", "SK", "S"}, {"S"}},
        {"across a paragraph, the middle one does not count", 1, 11, u"x", {"SK", "", "SK"}, {"SK"}},
        {"across a paragraph, tail not done", 1, 11, u"x", {"SK", "SK", ""}, {""}},
        {"to the end of an undone paragraph", 1, 8, u"", {"SK", "", "SK"}, {"", "SK"}},
        {"with a break the tail goes to a new paragraph", 1, 11, u"x\r\ny", {"SK", "SK", "SK"}, {"SK", ""}},
        {"split", 1, 1, u"\r\n", {"SK", "", "S"}, {"SK", "", "", "S"}},
        {"inside one paragraph", 6, 7, u"x", {"SK", "", "S"}, {"SK", "", "S"}},
    };
    auto marks = [](const std::string& m) {
        TParStates st{kspFormatted};
        if (m.find('S') != std::string::npos) st.Include(kspSSDone);
        if (m.find('K') != std::string::npos) st.Include(kspKeywDone);
        return st;
    };
    auto shown = [](TParStates st) {
        std::string r;
        if (st.Contains(kspSSDone)) r += 'S';
        if (st.Contains(kspKeywDone)) r += 'K';
        return r;
    };
    for (const Case& c : cases) {
        SetText(u"abc\r\ndef\r\nghi");
        for (int32_t i = 0; i < 3; ++i)
            Par(i)->ParState = Par(i)->ParState - TParStates{kspFormatted, kspSSDone, kspKeywDone} + marks(c.Before[size_t(i)]);
        Put(c.From, c.To, c.Insert);
        ASSERT_EQ(Store().Count(), int32_t(c.After.size())) << c.What;
        for (int32_t i = 0; i < Store().Count(); ++i)
            EXPECT_EQ(shown(Par(i)->ParState), c.After[size_t(i)]) << c.What << ", paragraph " << i;
        EXPECT_EQ(CheckStore(Store()), "") << c.What;
    }
}

TEST_F(ParagraphsListTest, LongParagraphBecomesExtended) {
    String big(65535, u'a');
    Replace r = Put(0, 0, big);
    EXPECT_EQ(r.LengthChange, 65535);
    EXPECT_TRUE(Par(0)->HasExtra());
    EXPECT_EQ(GetParLength(*Par(0)), 65535);
    EXPECT_EQ(CheckStore(Store()), "");
    Put(10, 10, u"b");  // grows in place or by the 1/64 rule, stays consistent
    EXPECT_EQ(GetFirstLine(*Par(0)).Stop, 65536);
    EXPECT_EQ(CheckStore(Store()), "");
    SetText(u"\r\n" + String(65534, u'a'));  // a fresh record (records never shrink back)
    EXPECT_FALSE(Par(1)->HasExtra());
    Put(2, 2, u"b");
    EXPECT_TRUE(Par(1)->HasExtra());
    EXPECT_EQ(GetFirstLine(*Par(1)).Stop, 65535);
    EXPECT_EQ(GetFirstLine(*Par(1)).JustifyStart, 65535);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, BufferGrowsByASixtyFourthAndShrinksPastAnEighth) {
    SetText(String(640, u'a'));
    EXPECT_EQ(ksStrBufSize(Par(0)->ParText), 640 + 10 + 1);
    PChar b = Par(0)->ParText;
    for (int i = 0; i < 10; ++i) Put(0, 0, u"b");  // 650 < 651: in place
    EXPECT_EQ(Par(0)->ParText, b);
    Put(0, 0, u"b");  // 651 is not below 651: a new buffer
    EXPECT_EQ(ksStrBufSize(Par(0)->ParText), 651 + 10 + 1);
    b = Par(0)->ParText;
    Put(0, 10, u"");  // 641: 662 < 641 + 80: kept
    EXPECT_EQ(Par(0)->ParText, b);
    Put(0, 53, u"");  // 588: 662 is not below 588 + 73: shrunk
    EXPECT_EQ(ksStrBufSize(Par(0)->ParText), 588 + 9 + 1);
    Put(0, 588, u"");
    EXPECT_EQ(Par(0)->ParText, nullptr);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, SharedLoadBufferIsNeverFreedByTheParagraph) {
    // A paragraph pointing into a shared buffer, as loading makes them.
    PChar shared = ksStrAlloc(16);
    const char16_t src[] = u"hello\0world";
    std::memcpy(shared, src, sizeof(src));
    Store().fBufferList.push_back(TBufferRecord{shared, 0, 12});
    pParInfo p = Par(0);
    p->ParText = shared;
    p->ParState = TParStates();
    SetParLength(*p, 5);
    ParInfo q;
    q.ParText = shared + 6;
    q.StartOffset = 7;
    q.StartLine = 1;
    SetParLength(q, 5);
    Store().Add(&q);
    Store().fTextLen = 12;
    Store().fTrueLineCount = Store().fVisibleLineCount = 2;
    Memo->InvalidateNavigators(0);
    Put(5, 5, u"!");
    EXPECT_EQ(Text(), u"hello!\r\nworld");
    EXPECT_TRUE(Par(0)->ParState.Contains(kspOwnTextBuffer));
    EXPECT_FALSE(Par(1)->ParState.Contains(kspOwnTextBuffer));
    EXPECT_EQ(CheckStore(Store()), "");
    Put(0, Store().fTextLen, u"");  // releases both; the shared buffer goes with CleanUp only
    EXPECT_EQ(Store().fBufferList.size(), 1u);
    Store().CleanUp();
    EXPECT_TRUE(Store().fBufferList.empty());
    EXPECT_EQ(Store().Count(), 0);
    EXPECT_EQ(Store().Capacity(), Store().ElementsPerBuffer());
    EXPECT_EQ(Store().fUpdateStopPar, -1);
    ParInfo e;
    e.ParState = {kspOwnTextBuffer};
    Store().Add(&e);
    Store().fTrueLineCount = Store().fVisibleLineCount = 1;
    Memo->InvalidateNavigators(0);
    EXPECT_EQ(CheckStore(Store()), "");
}

// A paragraph laid out in lines ending at the given offsets.
void SetLines(pParInfo p, std::initializer_list<int32_t> Stops) {
    TLinesList l;
    l.LLPar = p;
    l.SetCount(int32_t(Stops.size()));
    int32_t start = 0, i = 0;
    for (int32_t stop : Stops) {
        LineInfo li;
        li.Start = start;
        li.Stop = stop;
        li.JustifyStart = stop;
        l.SetItem(i++, li);
        start = stop;
    }
}

TEST_F(ParagraphsListTest, LineTableAdjustedInPlace) {
    SetText(u"aaaa bbbb cccc dddd\r\nz");
    SetLines(Par(0), {5, 10, 15, 19});
    Store().UpdateLines(1, 3);
    Store().fTrueLineCount = Store().fVisibleLineCount = 5;
    ASSERT_EQ(CheckStore(Store()), "");
    Replace r = Put(7, 12, u"XY");  // from line 1 into line 2
    EXPECT_EQ(r.LinesChange, 0);
    EXPECT_TRUE(Store().fNoCompleteFormat);
    const ParExtraInfo* x = Par(0)->ParExtra();
    EXPECT_EQ(x->FirstLine.Stop, 5);
    EXPECT_EQ(x->Lines[0].Start, 5);
    EXPECT_EQ(x->Lines[0].Stop, 9);  // O1 + inserted length
    EXPECT_EQ(x->Lines[1].Start, 9);
    EXPECT_EQ(x->Lines[1].Stop, 12);
    EXPECT_EQ(x->Lines[2].Start, 12);
    EXPECT_EQ(x->Lines[2].Stop, 16);
    EXPECT_EQ(x->Lines[2].JustifyStart, 16);
    EXPECT_EQ(CheckStore(Store()), "");
    // Removing a dynamic code cuts the table after the first touched line.
    AddCode(0, 13, 1);
    r = Put(6, 14, u"");  // from line 1 over the code in line 3
    EXPECT_TRUE(r.RemovedDyn);
    EXPECT_EQ(GetLineCount(*Par(0)), 2);
    EXPECT_EQ(r.LinesChange, -2);
    EXPECT_EQ(Par(0)->ParExtra()->Lines[0].Stop, 8);
    EXPECT_FALSE(Store().fNoCompleteFormat);
    EXPECT_EQ(CheckStore(Store()), "");
}

// Justification offsets of a line table adjusted in place stay on the characters they
// marked: a tab's offset moves with the tab, a line start with the line, and the last line
// stays unjustified (its JustifyStart at the paragraph's length). Otherwise a line kept by
// the formatter's early stop would be justified from a wrong place, or a grown last line
// would count as justified.
TEST_F(ParagraphsListTest, LineTableKeepsJustificationOnItsCharacters) {
    struct Line {
        int32_t Start, Stop, JustifyStart;
    };
    struct Case {
        const char* Name;
        int32_t From, To;
        const char16_t* Insert;
        int32_t CodeAt;  // a dynamic code in the range cuts the table; -1: none
        std::vector<Line> Lines;
    };
    // "ab<tab>cd ef |gh<tab>ij kl |mn op |qr<tab>st": a tab in lines 0, 1 and 3.
    const String Text0 = u"ab\tcd ef gh\tij kl mn op qr\tst";
    const std::vector<Line> Lines0 = {{0, 9, 2}, {9, 18, 11}, {18, 24, 18}, {24, 29, 29}};
    const Case cases[] = {
        {"from line 0 into line 1, its tab kept", 6, 10, u"XYZWVUT", -1, {{0, 13, 2}, {13, 21, 14}, {21, 27, 21}, {27, 32, 32}}},
        {"into the last line, which grows", 21, 25, u"ABCDEFGH", -1, {{0, 9, 2}, {9, 18, 11}, {18, 29, 18}, {29, 33, 33}}},
        {"the tab of the last touched line removed", 4, 13, u"Q", -1, {{0, 5, 2}, {5, 10, 5}, {10, 16, 10}, {16, 21, 21}}},
        {"over three lines, the middle one emptied", 7, 20, u"", -1, {{0, 7, 2}, {7, 7, 7}, {7, 11, 7}, {11, 16, 16}}},
        {"inside line 1 before its tab", 10, 11, u"XYZ", -1, {{0, 9, 2}, {9, 20, 13}, {20, 26, 20}, {26, 31, 31}}},
        {"inside the last line, which grows", 27, 27, u"++++", -1, {{0, 9, 2}, {9, 18, 11}, {18, 24, 18}, {24, 33, 33}}},
        {"inside line 1 after its tab", 15, 16, u"", -1, {{0, 9, 2}, {9, 17, 11}, {17, 23, 17}, {23, 28, 28}}},
        {"the tab of line 1 removed", 11, 12, u"", -1, {{0, 9, 2}, {9, 17, 11}, {17, 23, 17}, {23, 28, 28}}},
        {"at the start of a line without a tab", 18, 19, u"MMM", -1, {{0, 9, 2}, {9, 18, 11}, {18, 26, 18}, {26, 31, 31}}},
        {"a removed code makes line 1 the last", 10, 15, u"", 13, {{0, 9, 2}, {9, 24, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetText(Text0 + u"\r\nz");
        {
            TLinesList l;
            l.LLPar = Par(0);
            l.SetCount(int32_t(Lines0.size()));
            for (size_t i = 0; i < Lines0.size(); ++i) {
                LineInfo li;
                li.Start = Lines0[i].Start;
                li.Stop = Lines0[i].Stop;
                li.JustifyStart = Lines0[i].JustifyStart;
                li.Spaces = 1;
                l.SetItem(int32_t(i), li);
            }
        }
        Store().UpdateLines(1, int32_t(Lines0.size()) - 1);
        Store().fTrueLineCount = Store().fVisibleLineCount = int32_t(Lines0.size()) + 1;
        if (c.CodeAt >= 0) AddCode(0, c.CodeAt, 1);
        ASSERT_EQ(CheckStore(Store()), "");
        Replace r = Put(c.From, c.To, c.Insert);
        EXPECT_EQ(r.RemovedDyn, c.CodeAt >= 0);
        EXPECT_EQ(Store().fNoCompleteFormat, c.CodeAt < 0);
        ASSERT_EQ(GetLineCount(*Par(0)), int32_t(c.Lines.size()));
        TLinesList l;
        l.LLPar = Par(0);
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            const LineInfo li = l.GetItem(int32_t(i));
            EXPECT_EQ(li.Start, c.Lines[i].Start) << "line " << i;
            EXPECT_EQ(li.Stop, c.Lines[i].Stop) << "line " << i;
            EXPECT_EQ(li.JustifyStart, c.Lines[i].JustifyStart) << "line " << i;
        }
        EXPECT_EQ(CheckStore(Store()), "");
    }
}

TEST_F(ParagraphsListTest, NavigatorsBeforeTheChangeForgetTheOldLines) {
    SetText(u"aaaa bbbb cccc");
    SetLines(Par(0), {5, 10, 14});
    Store().fTrueLineCount = Store().fVisibleLineCount = 3;
    auto* before = new TKestoNavigator(Memo.get());  // freed by the control
    before->SetPos(7);
    EXPECT_EQ(before->ParLine(), 1);
    Put(12, 12, u"\r\n");  // the first new paragraph has one line
    EXPECT_EQ(before->ParNumber(), 0);
    EXPECT_EQ(before->ParOffset(), 7);
    EXPECT_EQ(before->ParLine(), 0);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, ModificationWindow) {
    SetText(u"a\r\nb\r\nc\r\nd");
    TParagraphsList& s = Store();
    EXPECT_LT(s.fModStopPar, s.fModStartPar);
    s.fLastStartStopParsed = 3;
    Put(4, 4, u"x");  // in paragraph 1
    EXPECT_EQ(s.fModStartPar, 1);
    EXPECT_EQ(s.fModStopPar, 1);
    EXPECT_EQ(s.fModStartLine, 1);
    EXPECT_EQ(s.fLastStartStopParsed, 0);
    EXPECT_TRUE(s.fModified);
    Put(1, 1, u"\r\n");  // a new paragraph in front shifts the window end
    EXPECT_EQ(s.fModStartPar, 0);
    EXPECT_EQ(s.fModStopPar, 2);
    EXPECT_EQ(s.fModLinesOffset, 1);
    Put(0, s.fTextLen, u"");
    EXPECT_EQ(s.fModStartPar, 0);
    EXPECT_EQ(s.fModStopPar, 0);
    EXPECT_EQ(s.fModLinesOffset, -3);
    s.ResetMods();
    EXPECT_EQ(s.fModStopPar, -1);
    EXPECT_EQ(s.fModStartPar, 1);
    EXPECT_EQ(s.fModStartLine, 1);
    // ExtendMods on an empty window starts it from the end of the text.
    s.ExtendMods(0, 0, 0);
    EXPECT_EQ(s.fModStartPar, 0);
    EXPECT_EQ(s.fModStartLine, 0);
}

TEST_F(ParagraphsListTest, UpdateWindowShifts) {
    struct Case {
        int32_t UStart, UStop;  // before
        int32_t From, To;       // positions replaced by "\r\n" (paragraphs of "p\r\n" each)
        int32_t EStart, EStop;
    };
    // Text "0\r\n1\r\n2\r\n3\r\n4\r\n5": paragraph i starts at 3 i.
    const Case cases[] = {
        {3, 4, 0, 0, 4, 5},   // a paragraph inserted before the window
        {3, 4, 7, 7, 4, 5},   // just before the window
        {3, 4, 10, 10, 3, 5}, // inside the window
        {3, 4, 1, 7, 2, 3},   // the window starts inside the range: from P1
        {0, 1, 10, 10, 0, 4}, // after the window: the window grows to cover the change
        {1, 5, 0, 13, 0, 2},  // window crossing the range
    };
    for (const Case& c : cases) {
        SetText(u"0\r\n1\r\n2\r\n3\r\n4\r\n5");
        Store().fUpdateStartPar = c.UStart;
        Store().fUpdateStopPar = c.UStop;
        Put(c.From, c.To, u"\r\n");
        EXPECT_EQ(Store().fUpdateStartPar, c.EStart) << c.From << "-" << c.To;
        EXPECT_EQ(Store().fUpdateStopPar, c.EStop) << c.From << "-" << c.To;
    }
    Store().MarkUnformatted();
    EXPECT_EQ(Store().fUpdateStartPar, 0);
    EXPECT_EQ(Store().fUpdateStopPar, Store().Count() - 1);
}

TEST_F(ParagraphsListTest, MarkUnformattedAndUpdateOffsets) {
    SetText(u"a\r\nb\r\nc");
    for (int32_t i = 0; i < 3; ++i) Par(i)->ParState.Include(kspFormatted);
    Store().MarkUnformatted();
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(Par(i)->ParState.Contains(kspFormatted));
    Store().UpdateOffsets(3, 100);
    Store().UpdateLines(3, 100);
    Store().UpdateOffsetsLines(3, 100, 100);
    EXPECT_EQ(CheckStore(Store()), "");
    Store().UpdateOffsetsLines(1, 10, 2);
    EXPECT_EQ(Par(1)->StartOffset, 13);
    EXPECT_EQ(Par(2)->StartLine, 4);
    EXPECT_EQ(Par(0)->StartOffset, 0);
}

TEST_F(ParagraphsListTest, OffsetsAcrossManyBlocks) {
    String t;
    for (int i = 0; i < 5000; ++i) t += u"ab\r\n";
    SetText(t);
    EXPECT_EQ(Store().Count(), 5001);
    EXPECT_EQ(CheckStore(Store()), "");
    Put(1, 1, u"xyz");
    EXPECT_EQ(Par(4000)->StartOffset, 4000 * 4 + 3);
    Put(0, 4 * 4000 + 3, u"");  // capacity comes down with the count
    EXPECT_EQ(Store().Count(), 1001);
    EXPECT_LE(Store().Capacity(), 2 * Store().ElementsPerBuffer());
    EXPECT_EQ(CheckStore(Store()), "");
    Store().SetCount(3);  // lowering the count releases the dropped paragraphs
    EXPECT_EQ(Store().Count(), 3);
}

TEST_F(ParagraphsListTest, BlockLevelsOfSplitParagraphs) {
    // Paragraphs 1..3 form a level-1 block holding a level-2 block 2..3.
    SetText(u"p0\r\np1\r\np2\r\np3\r\np4");
    SetParLevel(*Par(1), 1);
    SetParBlockStartLevel(*Par(1), 0);
    for (int i = 2; i <= 3; ++i) SetParLevel(*Par(i), 2);
    SetParBlockStartLevel(*Par(2), 1);
    SetParBlockEndLevel(*Par(3), 0);
    EXPECT_EQ(kssGetParBlockEndLevel(*Par(3)), 0);
    // Split the level-2 start paragraph: the first part starts the block, the second continues.
    Put(Par(2)->StartOffset + 1, Par(2)->StartOffset + 1, u"\r\n");
    ASSERT_EQ(Store().Count(), 6);
    EXPECT_EQ(GetParLevel(*Par(2)), 2);
    EXPECT_EQ(kssGetParBlockStartLevel(*Par(2)), 1);
    EXPECT_EQ(GetParLevel(*Par(3)), 2);
    EXPECT_EQ(kssGetParBlockStartLevel(*Par(3)), 2);
    EXPECT_EQ(kssGetParBlockEndLevel(*Par(3)), 2);
    EXPECT_EQ(kssGetParBlockEndLevel(*Par(4)), 0);
    // Join the block's last paragraph with the one after it: the block ends in the joined one
    // and the next paragraph continues at level 0.
    Put(Par(4)->StartOffset + 2, Par(5)->StartOffset, u"");
    ASSERT_EQ(Store().Count(), 5);
    EXPECT_EQ(GetParLevel(*Par(4)), 2);
    EXPECT_EQ(kssGetParBlockEndLevel(*Par(4)), 0);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, HiddenParagraphAfterTheRangeBecomesVisible) {
    // p1..p3 is a collapsed level-1 block: p1 shows, p2 and p3 are hidden.
    SetText(u"p0\r\np1\r\np2\r\np3\r\np4");
    for (int i = 1; i <= 3; ++i) {
        SetParLevel(*Par(i), 1);
        SetParCollapsed(*Par(i), 1, true);
    }
    SetParBlockStartLevel(*Par(1), 0);
    SetParBlockEndLevel(*Par(3), 0);
    Par(2)->ParState.Include(kspHidden);
    Par(3)->ParState.Include(kspHidden);
    Par(2)->StartLine = Par(3)->StartLine = Par(4)->StartLine = 2;
    Store().fVisibleLineCount = 3;
    ASSERT_EQ(CheckStore(Store()), "");
    Store().ResetMods();
    // Joining p0 with the block's head: the block now begins at p2, which shows.
    Replace r = Put(1, Par(1)->StartOffset + 1, u"");
    EXPECT_EQ(Text(), u"p1\r\np2\r\np3\r\np4");
    EXPECT_EQ(GetParLevel(*Par(0)), 0);
    EXPECT_EQ(kssGetParBlockEndLevel(*Par(0)), 0);
    EXPECT_FALSE(Par(1)->ParState.Contains(kspHidden));
    EXPECT_EQ(kssGetParBlockStartLevel(*Par(1)), 0);
    EXPECT_TRUE(Par(2)->ParState.Contains(kspHidden));
    EXPECT_EQ(Store().fModStopPar, 1);
    EXPECT_EQ(Store().fVisibleLineCount, 3);
    EXPECT_EQ(Store().fModLinesOffset, 0);  // one visible line gone, one shown
    EXPECT_EQ(r.LinesChange, -1);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, SplittingInsideACollapsedBlockHidesTheNewParagraphs) {
    SetText(u"p0\r\np1\r\np2");
    for (int i = 0; i <= 2; ++i) {
        SetParLevel(*Par(i), 1);
        SetParCollapsed(*Par(i), 1, true);
    }
    SetParBlockStartLevel(*Par(0), 0);
    SetParBlockEndLevel(*Par(2), 0);
    Par(1)->ParState.Include(kspHidden);
    Par(2)->ParState.Include(kspHidden);
    Par(1)->StartLine = Par(2)->StartLine = 1;
    Store().fVisibleLineCount = 1;
    ASSERT_EQ(CheckStore(Store()), "");
    Put(Par(1)->StartOffset + 1, Par(1)->StartOffset + 1, u"\r\n\r\n");
    ASSERT_EQ(Store().Count(), 5);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Par(i)->ParState.Contains(kspHidden)) << i;
        EXPECT_TRUE(kssGetParCollapsed(*Par(i), 1)) << i;
    }
    EXPECT_EQ(Store().fVisibleLineCount, 1);
    EXPECT_EQ(CheckStore(Store()), "");
    // In the visible head the collapsed flags of the blocks starting there are cleared.
    Put(1, 1, u"\r\n");
    EXPECT_FALSE(kssGetParCollapsed(*Par(0), 1));
    EXPECT_FALSE(Par(1)->ParState.Contains(kspHidden));
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, StaleDynamicNumberIsClamped) {
    SetText(u"abcd");
    AddCode(0, 2, 1);
    Nav1->SetPos(2);
    Nav1->RightOfDyn();
    ASSERT_EQ(Nav1->DynNb(), 1);
    SetDynCount(*Par(0), 0);  // codes removed behind the navigator's back
    Nav2->SetPos(3);
    int32_t lc = 0, lines = 0;
    bool rd = false;
    Store().InsertBuf(u"\r\n", Nav1, Nav2, false, false, lc, lines, rd);
    EXPECT_EQ(Text(), u"ab\r\nd");
    EXPECT_FALSE(rd);
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, InvalidateNavsDropsCachesInTheRange) {
    SetText(u"ab\r\ncd\r\nef");
    AddCode(1, 1, 1);
    struct Case {
        int32_t Pos;
        bool Dropped;
    };
    // From position 3 (the LF of paragraph 0) up to paragraph 1.
    const Case cases[] = {{1, false}, {3, true}, {5, true}, {7, true}, {9, false}};
    std::vector<TKestoNavigator*> navs;
    for (const Case& c : cases) {
        auto* n = new TKestoNavigator(Memo.get());
        n->SetPos(c.Pos);
        n->DynNb();
        n->ParLine();
        navs.push_back(n);
    }
    InvalidateNavs(Memo->INavigators(), 3, 1);
    for (size_t i = 0; i < navs.size(); ++i) {
        EXPECT_EQ(navs[i]->CachedDynNb() == -1, cases[i].Dropped) << cases[i].Pos;
        EXPECT_EQ(navs[i]->CachedParLine() == -1, cases[i].Dropped) << cases[i].Pos;
        EXPECT_TRUE(navs[i]->IsLocated()) << cases[i].Pos;
    }
    InvalidateNavs(nullptr, 0, 10);
}

TEST_F(ParagraphsListTest, OwnTextBufferAndRecordCopies) {
    const char16_t shared[] = u"xyz";
    ParInfo p;
    p.ParText = const_cast<PChar>(shared);
    SetParLength(p, 2);  // the shared text need not end where the paragraph does
    Store().Add(&p);
    MakeOwnTextBuffer(&Store(), 1, nullptr);
    pParInfo q = Par(1);
    EXPECT_TRUE(q->ParState.Contains(kspOwnTextBuffer));
    EXPECT_NE(q->ParText, shared);
    EXPECT_EQ(String(q->ParText), u"xy");
    EXPECT_EQ(ksStrBufSize(q->ParText), 3);
    PChar own = q->ParText;
    MakeOwnTextBuffer(&Store(), 1, q);  // already own: nothing
    EXPECT_EQ(q->ParText, own);
    ParInfo empty;
    Store().Add(&empty);
    MakeOwnTextBuffer(&Store(), 2, nullptr);
    EXPECT_EQ(Par(2)->ParText, nullptr);
    EXPECT_TRUE(Par(2)->ParState.Contains(kspOwnTextBuffer));
    ParInfo copy = Store().GetItem(1);
    EXPECT_EQ(copy.ParText, own);
    ParInfo moved = Store().GetItem(2);
    Store().SetItem(2, copy);
    Store().SetItem(1, moved);
    EXPECT_EQ(Par(2)->ParText, own);
    EXPECT_THROW(Store().SetItem(3, copy), ERangeError);
}

TEST_F(ParagraphsListTest, TextTooLongChangesNothing) {
    SetText(u"abc\r\ndef");
    Store().fTextLen = INT32_MAX - 2;  // as if the text were that long
    Store().fModified = false;
    Nav1->SetPos(1);
    Nav2->SetPos(2);
    const int32_t n1 = Nav1->ParOffset(), n2 = Nav2->ParOffset();
    int32_t lc = 0, lines = 0;
    bool rd = false;
    try {
        Store().InsertBuf(u"wxyz", Nav1, Nav2, false, false, lc, lines, rd);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Text too long");
    }
    EXPECT_EQ(Store().fTextLen, INT32_MAX - 2);
    EXPECT_FALSE(Store().fModified);
    EXPECT_EQ(Nav1->Pos(), 1);
    EXPECT_EQ(Nav1->ParOffset(), n1);
    EXPECT_EQ(Nav2->ParOffset(), n2);
    Store().InsertBuf(u"wx", Nav1, Nav2, false, false, lc, lines, rd);  // still fits
    EXPECT_EQ(Store().fTextLen, INT32_MAX - 1);
    Store().fTextLen = 9;
    EXPECT_EQ(Text(), u"awxc\r\ndef");
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, ParagraphTooLongChangesNothing) {
    // A paragraph whose length leaves no room for the buffer's growth margin.
    SetText(u"abc");
    pParInfo p = Par(0);
    SetParLength(*p, 2140000000);
    Store().fTextLen = 2140000000;
    Memo->InvalidateNavigators(0);
    int32_t lc = 0, lines = 0;
    bool rd = false;
    Nav1->SetPos(0);
    Nav2->SetPos(0);
    EXPECT_THROW(Store().InsertBuf(u"x", Nav1, Nav2, false, false, lc, lines, rd), ETextTooLong);
    EXPECT_EQ(GetParLength(*p), 2140000000);
    EXPECT_EQ(p->ParText[0], u'a');
    p->ParExtra()->ParLength = 3;
    Store().fTextLen = 3;
    EXPECT_EQ(CheckStore(Store()), "");
}

TEST_F(ParagraphsListTest, BadNavigators) {
    int32_t lc = 0, lines = 0;
    bool rd = false;
    EXPECT_THROW(Store().InsertBuf(u"x", Nav1, Nav1, false, false, lc, lines, rd), Exception);
    EXPECT_THROW(Store().InsertBuf(u"x", nullptr, Nav2, false, false, lc, lines, rd), Exception);
    EXPECT_THROW(Store().getParPointers(1), ERangeError);
    EXPECT_THROW(Store().GetItem(-1), ERangeError);
    Store().InsertBuf(nullptr, Nav1, Nav2, false, false, lc, lines, rd);  // null text: empty
    EXPECT_EQ(lc, 0);
}

}  // namespace
}  // namespace kesto::storetest
