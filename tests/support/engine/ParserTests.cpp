// Start-stop parsing, dynamic styles and keyword application on a small control.
#include <gtest/gtest.h>

#include "TestMemo.h"
#include "support/highlight/EngineTestSwitches.h"

using namespace kesto;
using namespace kesto::enginetest;

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        AddCSections(*M.fSS);
        AddCKeywords(*M.fKeys);
    }
    void Load(const String& T) {
        M.SetText(T);
        M.ParseAll();
    }
    // Offsets of the codes of paragraph i.
    std::vector<int32_t> Offsets(int32_t i) {
        std::vector<int32_t> o;
        for (auto& c : M.Codes(i)) o.push_back(c.DynOffset);
        return o;
    }
    // Context in force at offset Off of paragraph i (codes at Off included).
    int32_t ContextAt(int32_t i, int32_t Off) {
        DynInfoRec r = M.StartAttr(i);
        for (auto& c : M.Codes(i))
            if (c.DynOffset <= Off) r = c;
        return DynToContext(r);
    }
    TTestMemo M;
};

}  // namespace

TEST_F(Engine, BlockCommentOverThreeParagraphs) {
    Load(u"a /* b\r\nc\r\nd */ e");
    ASSERT_EQ(M.ParagraphCount(), 3);
    ASSERT_EQ(Offsets(0), std::vector<int32_t>{2});
    const DynInfoRec open = M.Codes(0)[0];
    EXPECT_EQ(open.Level, 0);
    EXPECT_EQ(open.KeyIndex[0], ksSSKeyIndex(1));
    EXPECT_EQ(open.Context, 2);
    EXPECT_EQ(open.Foregnd, 0x008000);
    EXPECT_EQ(open.Backgnd, -1);  // clNone in the list is "no colour" in the attribute
    EXPECT_EQ(open.StartKlen, 2);  // an edit touching "/*" re-parses the opening
    EXPECT_EQ(open.StopKLen, 2);   // the record before the closing code ends with "*/"
    for (int32_t i : {1, 2}) EXPECT_TRUE(SameParseState(M.StartAttr(i), open)) << i;
    // The second and third paragraphs share one start attribute.
    EXPECT_EQ(GetStartDynAttrib(*M.IParList()->getParPointers(1)), GetStartDynAttrib(*M.IParList()->getParPointers(2)));
    ASSERT_EQ(Offsets(2), std::vector<int32_t>{4});
    EXPECT_FALSE(M.Codes(2)[0].IsActive());  // the record outside the comment is restored
    EXPECT_EQ(ContextAt(2, 5), 0);
}

TEST_F(Engine, LineCommentStringsAndKeywords) {
    Load(u"int x = 'a'; // return \"no\"\r\nreturn \"if\" + y;");
    EXPECT_NE(ContextAt(0, 0), 0);  // int
    EXPECT_EQ(ContextAt(0, 3), 0);
    EXPECT_EQ(ContextAt(0, 8), 4);   // the character
    EXPECT_EQ(ContextAt(0, 13), 1);  // the comment, with no keyword or string inside
    EXPECT_EQ(ContextAt(0, 17), 1);
    EXPECT_EQ(ContextAt(0, 25), 1);
    EXPECT_EQ(M.StartAttr(1).DynStyle, 0);  // the line comment ended with its paragraph
    EXPECT_NE(ContextAt(1, 0), 0);          // return
    EXPECT_EQ(ContextAt(1, 8), 3);          // "if" is a string, not a keyword
    EXPECT_EQ(ContextAt(1, 12), 0);
}

TEST_F(Engine, TypingAndRemovingAnOpeningIsCarriedForwardLazily) {
    Load(u"a\r\nb\r\nc");
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(M.Codes(i).empty());
    // Type "/*" at the end of the first paragraph and re-parse that paragraph only.
    M.Replace(1, 0, u"/*");
    DynInfoRec fin;
    TKestoNavigator s(&M), e(&M);
    s.SetPos(0);
    e.SetPos(3);
    ApplyStartStopKeyListP(&s, &e, fin);
    ASSERT_EQ(Offsets(0), std::vector<int32_t>{1});
    pParInfo p1 = M.IParList()->getParPointers(1);
    EXPECT_FALSE(p1->ParState.Contains(kspSSDone));
    EXPECT_EQ(M.StartAttr(1).Context, 2);
    EXPECT_EQ(M.StartAttr(2).Context, 0);  // not parsed yet: one paragraph now, the rest on need
    M.ParseAll();
    EXPECT_EQ(M.StartAttr(2).Context, 2);
    // Removing it restores the following paragraphs the same way.
    M.Replace(1, 2, u"");
    s.SetPos(0);
    e.SetPos(1);
    ApplyStartStopKeyListP(&s, &e, fin);
    EXPECT_TRUE(M.Codes(0).empty());
    M.ParseAll();
    for (int32_t i = 1; i < 3; ++i) EXPECT_EQ(M.StartAttr(i).DynStyle, 0) << i;
}

TEST_F(Engine, ParStopEndsAtParagraphEndOtherwiseGoesOn) {
    Load(u"x \"abc\r\ny\r\n/* c\r\nz");
    EXPECT_EQ(ContextAt(0, 4), 3);
    EXPECT_EQ(M.StartAttr(1).DynStyle, 0);  // the unclosed string ends with its paragraph
    EXPECT_EQ(M.StartAttr(3).Context, 2);   // the unclosed block comment goes on
}

TEST_F(Engine, OverlappingStopDoesNotCloseAndContinuationPairs) {
    Load(u"/*/ x */ y");
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{0, 8}));
    // Two pairs with one start key: after the first stop the section goes on under the second.
    TTestMemo m;
    m.fSS->AddStartStopKey(u"<", u"A", {woMatchCase}, {}, 1, 0, -1, -1, false);
    m.fSS->AddStartStopKey(u"<", u"B", {woMatchCase}, {}, 2, 0, -1, -1, false);
    m.SetText(u"x<yAzBw");
    m.ParseAll();
    const auto c = m.Codes(0);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].DynOffset, 1);
    EXPECT_EQ(c[0].KeyIndex[0], ksSSKeyIndex(0));
    EXPECT_EQ(c[1].DynOffset, 4);
    EXPECT_EQ(c[1].KeyIndex[0], ksSSKeyIndex(1));
    EXPECT_EQ(c[1].Context, 2);
    EXPECT_EQ(c[2].DynOffset, 6);
    EXPECT_FALSE(c[2].IsActive());
    // Ended by its paragraph, without the first stop key, the section is not continued.
    TTestMemo p;
    p.fSS->AddStartStopKey(u"<", u"A", {woMatchCase}, {}, 1, 0, -1, -1, true);
    p.fSS->AddStartStopKey(u"<", u"B", {woMatchCase}, {}, 2, 0, -1, -1, true);
    p.SetText(u"x<y\r\nz");
    p.ParseAll();
    ASSERT_EQ(p.Codes(0).size(), 2u);
    EXPECT_FALSE(p.Codes(0)[1].IsActive());
    EXPECT_EQ(p.StartAttr(1).DynStyle, 0);
}

TEST_F(Engine, WholeWordStartKeys) {
    TTestMemo m;
    m.fSS->AddStartStopKey(u"begin", u"end", {woWholeWordsOnly}, {}, 1, 0, -1, -1, false);
    m.fSS->AddStartStopKey(u".x", u"", {woWholeWordsOnly}, {}, 2, 0, -1, -1, true);
    m.SetText(u"xbegin beginx\r\nBEGIN end\r\na.xy b .x");
    m.ParseAll();
    EXPECT_TRUE(m.Codes(0).empty());
    ASSERT_EQ(m.Codes(1).size(), 2u);  // case-insensitive, whole words
    EXPECT_EQ(m.Codes(1)[1].DynOffset, 9);
    // A start key beginning with a delimiter needs no left check; ".xy" fails the right one.
    ASSERT_EQ(m.Codes(2).size(), 2u);
    EXPECT_EQ(m.Codes(2)[0].DynOffset, 7);
    EXPECT_EQ(m.Codes(2)[1].DynOffset, 9);  // no stop key: the section ends with the paragraph
}

TEST_F(Engine, EmptyKeysNeverMatch) {
    TTestMemo m;
    m.fSS->AddStartStopKey(u"", u"x", {woMatchCase}, {}, 1, 0, -1, -1, false);
    m.fSS->AddStartStopKey(u"#", u"", {woMatchCase}, {}, 2, 0, -1, -1, false);
    m.fKeys->AddKeyWord(u"", {woMatchCase}, {}, 5, 0, -1, -1);
    m.SetText(u"ab # cd\r\nef");
    m.ParseAll();
    // The empty start key opens nothing; the empty stop key never closes at once: the section
    // runs on (no paragraph stop) into the next paragraph.
    ASSERT_EQ(m.Codes(0).size(), 1u);
    EXPECT_EQ(m.Codes(0)[0].DynOffset, 3);
    EXPECT_EQ(m.StartAttr(1).Context, 2);
}

TEST_F(Engine, ApplicationAttributesSurviveAndCloseStarts) {
    Load(u"ab cd \"x\"ef gh");
    // The application marks "cd \"x\"ef" (offsets 3 .. 11).
    TKestoNavigator a(&M), b(&M);
    a.SetPos(3);
    b.SetPos(11);
    DynInfoRec app;
    app.DynStyle = 0x01;
    app.Level = -1;
    app.Context = 77;
    SetDynStyleP(M.IParList(), &a, &b, app, true, false);
    auto appCodes = [&] {
        int n = 0;
        for (auto& c : M.Codes(0)) n += (IsAppAttribute(c) || (!c.IsActive() && c.Context == 0 && c.DynOffset == 11)) ? 1 : 0;
        return n;
    };
    const auto before = M.Codes(0);
    EXPECT_EQ(before.front().DynOffset, 3);
    // Any re-parse keeps the application's codes, and no string opens inside its attribute.
    for (int round = 0; round < 3; ++round) {
        DynInfoRec fin;
        TKestoNavigator s(&M), e(&M);
        s.SetPos(round);
        e.SetPos(14);
        ApplyStartStopKeyListP(&s, &e, fin);
        TKestoNavigator k1(&M), k2(&M);
        k1.SetPos(0);
        k2.SetPos(14);
        ApplyKeywordsListP(&k1, &k2);
        EXPECT_EQ(ContextAt(0, 7), 77) << round;
        EXPECT_EQ(ContextAt(0, 3), 77) << round;
        EXPECT_EQ(ContextAt(0, 11), 0) << round;
        EXPECT_GE(appCodes(), 2) << round;
    }
}

TEST_F(Engine, NoStartStraddlesAnApplicationAttribute) {
    M.SetText(u"abc\"def\"");
    TKestoNavigator a(&M), b(&M);
    a.SetPos(0);
    b.SetPos(4);  // the attribute covers the opening quote
    DynInfoRec app;
    app.DynStyle = 0x01;
    app.Level = -1;
    app.Context = 77;
    SetDynStyleP(M.IParList(), &a, &b, app, true, false);
    M.ParseAll();
    ASSERT_GE(M.Codes(0).size(), 2u);
    EXPECT_EQ(M.Codes(0)[0].DynOffset, 0);
    EXPECT_EQ(M.Codes(0)[1].DynOffset, 4);
    EXPECT_EQ(ContextAt(0, 3), 77);
    EXPECT_NE(ContextAt(0, 5), 3);  // the quote at 3 lies inside the attribute: no string
}

TEST_F(Engine, SetDynStyleClearsAndRestores) {
    M.SetText(u"0123456789");
    TKestoNavigator a(&M), b(&M);
    DynInfoRec r;
    r.DynStyle = 0x02;
    r.Level = -1;
    r.Context = 9;
    a.SetPos(2);
    b.SetPos(8);
    SetDynStyleP(M.IParList(), &a, &b, r, true, true);
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{2, 8}));
    // Clearing 4 .. 6 inside it ends the attribute at 4 and restores it at 6.
    a.SetPos(4);
    b.SetPos(6);
    SetDynStyleP(M.IParList(), &b, &a, r, false, false);
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{2, 4, 6, 8}));
    EXPECT_EQ(ContextAt(0, 4), 0);
    EXPECT_EQ(ContextAt(0, 6), 9);
    EXPECT_EQ(ContextAt(0, 8), 0);
}

TEST_F(Engine, SetDynStyleOverThreeParagraphsSharesOneStartAttribute) {
    M.SetText(u"aaa\r\nbbb\r\nccc\r\nddd");
    TKestoNavigator a(&M), b(&M);
    DynInfoRec r;
    r.DynStyle = 0x02;
    r.Level = -1;
    r.Context = 9;
    a.SetPos(1);
    b.SetPos(12);  // offset 2 of the third paragraph
    SetDynStyleP(M.IParList(), &a, &b, r, true, true);
    pDynInfoRec s1 = GetStartDynAttrib(*M.IParList()->getParPointers(1));
    pDynInfoRec s2 = GetStartDynAttrib(*M.IParList()->getParPointers(2));
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1->DynOffset, 2);  // the reference count
    EXPECT_EQ(s1->Context, 9);
    EXPECT_EQ(Offsets(2), std::vector<int32_t>{2});
    EXPECT_EQ(M.IParList()->fModStartPar, 0);
}

TEST_F(Engine, ParserAdjustsCopiesNeverSharedOrDefaultRecords) {
    const DynInfoRec def = ksDefaultDynInfo;
    Load(u"/* a\r\nb\r\nc */ x\r\n");
    pDynInfoRec shared = GetStartDynAttrib(*M.IParList()->getParPointers(1));
    const DynInfoRec kept = *shared;
    // Re-parse the middle paragraphs repeatedly: the close and its StopKLen bookkeeping
    // touch codes only.
    for (int i = 0; i < 3; ++i) {
        DynInfoRec fin;
        TKestoNavigator s(&M), e(&M);
        s.SetPos(6);
        e.SetPos(M.CharCount());
        ApplyStartStopKeyListP(&s, &e, fin);
    }
    EXPECT_TRUE(*GetStartDynAttrib(*M.IParList()->getParPointers(1)) == kept);
    EXPECT_TRUE(ksDefaultDynInfo == def);
}

TEST_F(Engine, ReparseWithEqualEndStateLeavesFollowingParagraphs) {
    Load(u"x = 1;\r\n/* y\r\nz */");
    pParInfo p1 = M.IParList()->getParPointers(1);
    const auto codes1 = M.Codes(1);
    M.Replace(2, 1, u"2");
    DynInfoRec fin = M.StartAttr(1);
    TKestoNavigator s(&M), e(&M);
    s.SetPos(0);
    e.SetPos(6);
    ApplyStartStopKeyListP(&s, &e, fin);
    EXPECT_TRUE(p1->ParState.Contains(kspSSDone));
    EXPECT_EQ(M.Codes(1).size(), codes1.size());
    EXPECT_EQ(M.IParList()->fLastStartStopParsed, 0);
}

TEST_F(Engine, KeywordZonesAndLevels) {
    TTestMemo m;
    m.fSS->AddStartStopKey(u"[", u"]", {woMatchCase}, {}, 0, 0, -1, -1, false);  // context 0: open
    m.fSS->AddStartStopKey(u"{", u"}", {woMatchCase}, {}, 6, 0, -1, -1, false);  // closed
    m.fKeys->AddKeyWord(u"if", {woMatchCase, woWholeWordsOnly}, {}, 3, 0, -1, -1);
    m.fKeys->AddKeyWord(u"zero", {woMatchCase}, {}, 0, 0, -1, -1);  // context 0: never laid
    m.SetText(u"[ if ] { if } zero if");
    m.ParseAll();
    const auto c = m.Codes(0);
    // [ at 0, if at 2..4 (level 1 under the section's key index), ] closes at 6, { at 7,
    // } closes at 13, if at 19 (it ends the text: nothing to restore there).
    std::vector<int32_t> offs;
    for (auto& r : c) offs.push_back(r.DynOffset);
    EXPECT_EQ(offs, (std::vector<int32_t>{0, 2, 4, 6, 7, 13, 19}));
    EXPECT_EQ(c[1].Level, 1);
    EXPECT_EQ(c[1].KeyIndex[0], ksSSKeyIndex(0));
    EXPECT_EQ(c[1].KeyIndex[1], 0);
    EXPECT_EQ(c[6].Level, 0);
    EXPECT_EQ(c[6].KeyIndex[0], 0);
    EXPECT_EQ(c[6].StartKlen, 2);
    EXPECT_EQ(c[6].StopKLen, 2);
}

TEST_F(Engine, ResetKeywordsAndTypingAfterAnOccurrence) {
    Load(u"int x");
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{0, 3}));
    // Typing right after an existing occurrence does not lay it again.
    M.Replace(5, 0, u"y");
    TKestoNavigator s(&M), e(&M);
    s.SetPos(5);
    e.SetPos(6);
    ApplyKeywordsListP(&s, &e);
    EXPECT_EQ(Offsets(0), (std::vector<int32_t>{0, 3}));
    // With ResetKeywords the occurrences in the window are laid again over the old codes:
    // inside the old occurrence, one level deeper.
    M.fKeys->SetResetKeywords(true);
    s.SetPos(3);
    e.SetPos(3);
    ApplyKeywordsListP(&s, &e);
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{0, 0, 3}));
    EXPECT_EQ(M.Codes(0)[1].Level, 1);
    EXPECT_EQ(M.Codes(0)[1].KeyIndex[1], M.Codes(0)[0].KeyIndex[0]);
    EXPECT_LE(s.Pos(), 3);  // Start never passes the first change
    EXPECT_GE(e.Pos(), 3);  // Stop covers the occurrence that began before it
}

TEST_F(Engine, KeywordAtTheLongestLengthStartingAtStop) {
    TTestMemo m;
    m.fKeys->AddKeyWord(u"ab", {woMatchCase, woWholeWordsOnly}, {}, 1, 0, -1, -1);
    m.fKeys->AddKeyWord(u"abcd", {woMatchCase, woWholeWordsOnly}, {}, 1, 0, -1, -1);
    m.SetText(u"xx abcdz ab .");
    TKestoNavigator s(&m), e(&m);
    s.SetPos(0);
    e.SetPos(3);
    ApplyKeywordsListP(&s, &e);
    EXPECT_TRUE(m.Codes(0).empty());
    e.SetPos(11);
    ApplyKeywordsListP(&s, &e);
    ASSERT_EQ(m.Codes(0).size(), 2u);
    EXPECT_EQ(m.Codes(0)[0].DynOffset, 9);
}

TEST_F(Engine, LayingNeverMovesStartPastTheFirstChange) {
    M.SetText(u"x int y");
    // The range starts inside "int": the window reaches back, the occurrence is laid from 2,
    // and Start ends at that first change, not after the occurrence.
    TKestoNavigator s(&M), e(&M);
    s.SetPos(4);
    e.SetPos(4);
    ApplyKeywordsListP(&s, &e);
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(s.Pos(), 2);
    EXPECT_GE(e.Pos(), 5);
}

namespace {

// A control that forgets to take itself out of its highlighter's MemoList.
class TCarelessMemo : public TTestMemo {
public:
    void SetHighlighter(TKestoHighlighter* Value) override {
        fHL = Value;
        if (Value && Value->MemoList()->IndexOf(static_cast<IksHighlightHost*>(this)) < 0)
            Value->MemoList()->Add(static_cast<IksHighlightHost*>(this));
    }
};

}  // namespace

TEST(HighlighterLifetime, DestructorDetachesCarefulAndCarelessControls) {
    TTestMemo careful;
    TCarelessMemo careless;
    auto* h = new TKestoHighlighter(nullptr);
    careful.SetHighlighter(h);
    careless.SetHighlighter(h);
    careful.SetHighlighter(h);
    EXPECT_EQ(h->MemoList()->Count(), 2);
    delete h;
    EXPECT_EQ(careful.Highlighter(), nullptr);
    EXPECT_EQ(careless.Highlighter(), nullptr);
}

TEST_F(Engine, OccurrenceEndingWhereAClosedZoneStartsIsLaid) {
    Load(u"xint// c");
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{4, 8}));  // the comment only
    M.Replace(0, 1, u"");
    // Start at the comment, Stop inside it with the same codes before: nothing changes after
    // Start, but "int" now ends exactly there.
    TKestoNavigator s(&M), e(&M);
    s.SetPos(3);
    e.SetPos(5);
    ApplyKeywordsListP(&s, &e);
    ASSERT_EQ(Offsets(0), (std::vector<int32_t>{0, 3, 7}));
    EXPECT_GE(M.Codes(0)[0].Context, 100);  // int
    EXPECT_EQ(M.Codes(0)[1].Context, 1);    // the comment goes on after it
}

TEST_F(Engine, SetDynStyleCutsTheStartKeyItCovers) {
    Load(u"/* c */ x");
    ASSERT_EQ(M.Codes(0)[0].StartKlen, 2);
    TKestoNavigator a(&M), b(&M);
    a.SetPos(0);
    b.SetPos(1);
    DynInfoRec app;
    app.DynStyle = ksDynContentDependent | 0x01;  // made with ContentDependant: level -1
    app.Level = -1;
    app.Context = 5;
    SetDynStyleP(M.IParList(), &a, &b, app, true, false);
    const auto c = M.Codes(0);
    ASSERT_GE(c.size(), 2u);
    EXPECT_TRUE(IsAppAttribute(c[0]));
    EXPECT_EQ(c[1].DynOffset, 1);
    EXPECT_EQ(c[1].Context, 2);    // the comment resumes after the range
    EXPECT_EQ(c[1].StartKlen, 1);  // with only the part of its start key after it
    EXPECT_EQ(b.Pos(), 1);
}

// Sections that meet: a section opening where the previous one of the same pair closed,
// and a section continued under a pair that ends with its paragraph, exactly at the end.
TEST(SectionsThatMeet, EachEndsWhereItsOwnKeysSay) {
    struct Case {
        const char* Name;
        std::vector<std::pair<String, String>> Pairs;  // start, stop; the last pair ends at the paragraph end
        String Text;
        std::vector<int32_t> Offsets;   // codes of the first paragraph
        std::vector<int32_t> Contexts;  // their contexts
        int32_t NextContext;            // context of the second paragraph's start attribute
    };
    const std::vector<Case> cases = {
        // The second string's opening takes the place of the first one's closing code; its
        // own quote does not close it.
        {"adjacent strings", {{u"\"", u"\""}}, u"\"a\"\"b\" x\r\nz", {0, 3, 6}, {1, 1, 0}, 0},
        {"adjacent dollars", {{u"$", u"$"}}, u"$a$$b$ x\r\nz", {0, 3, 6}, {1, 1, 0}, 0},
        {"empty adjacent strings", {{u"\"", u"\""}}, u"\"\"\"\"\r\nz", {0, 2, 4}, {1, 1, 0}, 0},
        // After A the section goes on under the second pair, which ends with the paragraph:
        // one closing code after the continuing one, nothing carried on.
        {"continued at the end", {{u"<<", u"A"}, {u"<<", u"B"}}, u"x<<yA\r\nz", {1, 5, 5}, {1, 2, 0}, 0},
        {"continued before the end", {{u"<<", u"A"}, {u"<<", u"B"}}, u"x<<yAz\r\nz", {1, 5, 6}, {1, 2, 0}, 0},
    };
    for (const Case& c : cases) {
        TTestMemo m;
        for (size_t i = 0; i < c.Pairs.size(); ++i)
            m.fSS->AddStartStopKey(c.Pairs[i].first, c.Pairs[i].second, {woMatchCase}, {}, int32_t(i + 1), 0, -1, -1,
                                   i + 1 == c.Pairs.size());
        m.SetText(c.Text);
        for (bool general : {true, false}) {
            m.ReApplyKeywords();
            ksEngineTestSwitches.StartStopGeneralOnly = general;
            m.ParseAll();
            ksEngineTestSwitches.StartStopGeneralOnly = false;
            std::vector<int32_t> offs, ctxs;
            for (auto& r : m.Codes(0)) {
                offs.push_back(r.DynOffset);
                ctxs.push_back(DynToContext(r));
            }
            EXPECT_EQ(offs, c.Offsets) << c.Name << (general ? " (general)" : "");
            EXPECT_EQ(ctxs, c.Contexts) << c.Name << (general ? " (general)" : "");
            EXPECT_EQ(DynToContext(m.StartAttr(1)), c.NextContext) << c.Name << (general ? " (general)" : "");
        }
    }
}
