// Incremental highlighting equals a fresh parse: real C++ headers, a C-like rule set and
// thousands of random edits, each re-parsed incrementally as the control's edit path does
// (the edited paragraphs now, what follows when it is needed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "CLexHighlighter.h"
#include "TestMemo.h"
#include "support/highlight/EngineTestSwitches.h"

using namespace kesto;
using namespace kesto::enginetest;

namespace {

enum class RuleSet { OwnLists, Highlighter, Mixed };

void Configure(TTestMemo& M, RuleSet R, TCLexHighlighter* H) {
    AddCKeywords(*M.fKeys);
    if (R == RuleSet::OwnLists) {
        AddCSections(*M.fSS);
    } else if (R == RuleSet::Mixed) {
        // Sections open to keywords (context 0, keywords nest one level deeper inside) with
        // whole-word case-insensitive keys, and a pair continued under a second one.
        AddCSections(*M.fSS);
        M.fSS->AddStartStopKey(u"begin", u"end", {woWholeWordsOnly}, {}, 0, 0, -1, -1, false);
        M.fSS->AddStartStopKey(u"<<", u"A", {woMatchCase}, {}, 0, 0, -1, -1, true);
        M.fSS->AddStartStopKey(u"<<", u"B", {woMatchCase}, {}, 7, 0, -1, -1, true);
        M.fKeys->AddKeyWord(u"Var", {woWholeWordsOnly}, {}, 50, 0, -1, -1);
        M.fKeys->AddKeyWord(u"ab", {}, {}, 51, 0, -1, -1);
    } else {
        // One pair of the control's own that never matches, so the highlighter's sections are
        // numbered from an SSBase above 0.
        M.fSS->AddStartStopKey(u"\u00a7\u00a7", u"\u00a7", {woMatchCase}, {}, 9, 0, -1, -1, false);
        M.SetHighlighter(H);
    }
}

String AllText(const TTestMemo& M) {
    String t;
    for (int32_t i = 0; i < M.ParagraphCount(); ++i) {
        if (i) t += u"\r\n";
        t += M.ParText(i);
    }
    return t;
}

// The parts of the edit path that concern the engine: the edited paragraph is shown (so it
// and everything before it is parsed), the text changes, the paragraphs the change touched
// are re-parsed now with the lazy carry-forward, and their keywords applied again.
void EditAndReparse(TTestMemo& M, int32_t Pos, int32_t Len, const String& T) {
    TKestoNavigator at(&M);
    at.SetPos(Pos);
    DynInfoRec fin;
    kssDoDynParse(&M, at.ParNumber(), at.ParNumber(), false, fin);
    M.Replace(Pos, Len, T);
    TParagraphsList* L = M.IParList();
    const int32_t pa = M.fNav1->ParNumber(), pb = M.fNav2->ParNumber();
    pParInfo first = L->getParPointers(pa);
    if (!first->ParState.Contains(kspSSDone)) {
        first->ParState -= TParStates{kspSSDone, kspKeywDone};
        return;
    }
    const bool keywDone = first->ParState.Contains(kspKeywDone);
    TKestoNavigator s(&M), e(&M);
    s.SetPos(first->StartOffset);
    pParInfo last = L->getParPointers(pb);
    e.SetPos(last->StartOffset + GetParLength(*last));
    M.BeginUpdate();
    if (TKestoHighlighter* h = M.Highlighter()) h->FixRange(&s, &e, M.fKeys->GetCount(), M.fSS->Count());
    ApplyStartStopKeyListP(&s, &e, fin);
    if (keywDone) {
        TKestoNavigator ks(&M), ke(&M);
        ks.SetPos(first->StartOffset);
        ke.SetPos(first->StartOffset + GetParLength(*first));
        ApplyKeywordsListP(&ks, &ke);
        L->getParPointers(pa)->ParState.Include(kspKeywDone);
    }
    M.EndUpdate();
}

// The same with ranges that start and end inside paragraphs, widened as the control's edit
// path widens them through the key lengths the codes carry: back over codes whose start
// key (StartKlen) reaches the edit, and forward to the next code when the edit lies within
// the stop key (StopKLen) of the record in force after it.
void EditAndReparseRange(TTestMemo& M, int32_t Pos, int32_t Len, const String& T) {
    TKestoNavigator at(&M);
    at.SetPos(Pos);
    DynInfoRec fin;
    kssDoDynParse(&M, at.ParNumber(), at.ParNumber(), false, fin);
    {
        TKestoNavigator oldEnd(&M);
        oldEnd.SetPos(Pos + Len);
        oldEnd.RightOfDyn();
        fin = oldEnd.DynAttr();
    }
    M.Replace(Pos, Len, T);
    TParagraphsList* L = M.IParList();
    const int32_t pa = M.fNav1->ParNumber(), pb = M.fNav2->ParNumber();
    pParInfo first = L->getParPointers(pa);
    if (!first->ParState.Contains(kspSSDone)) {
        first->ParState -= TParStates{kspSSDone, kspKeywDone};
        return;
    }
    const bool keywDone = first->ParState.Contains(kspKeywDone);
    int32_t s = M.fNav1->ParOffset();
    for (;;) {
        const auto codes = M.Codes(pa);
        int32_t j = -1;
        for (int32_t k = 0; k < int32_t(codes.size()); ++k)
            if (codes[size_t(k)].DynOffset < s) j = k;
        if (j < 0) break;
        const DynInfoRec& d = codes[size_t(j)];
        if ((d.DynStyle & ksDynLevelRecord) != ksDynLevelRecord || s - d.DynOffset > d.StartKlen) break;
        s = d.DynOffset;
    }
    pParInfo last = L->getParPointers(pb);
    int32_t e = M.fNav2->ParOffset();
    if (fin.IsActive() && fin.StopKLen > 0) {
        // The range then ends at that code, and the text after it was parsed with the
        // record the code holds (the last one standing there).
        const auto codes = M.Codes(pb);
        for (size_t k = 0; k < codes.size(); ++k)
            if (codes[k].DynOffset > e) {
                if (codes[k].DynOffset - e <= fin.StopKLen) {
                    e = codes[k].DynOffset;
                    size_t l = k;
                    while (l + 1 < codes.size() && codes[l + 1].DynOffset == e) ++l;
                    fin = codes[l];
                }
                break;
            }
    }
    TKestoNavigator sn(&M), en(&M);
    sn.SetPos(first->StartOffset + s);
    en.SetPos(last->StartOffset + e);
    M.BeginUpdate();
    ApplyStartStopKeyListP(&sn, &en, fin);
    if (keywDone) {
        TKestoNavigator ks(&M), ke(&M);
        ks.SetPos(first->StartOffset + s);
        ke.SetPos(std::min(en.Pos(), first->StartOffset + GetParLength(*first)));
        ApplyKeywordsListP(&ks, &ke);
        L->getParPointers(pa)->ParState.Include(kspKeywDone);
    }
    M.EndUpdate();
}

// A position that is not between the CR and the LF of a break.
int32_t CleanPos(TTestMemo& M, int32_t Pos) {
    TKestoNavigator n(&M);
    n.SetPos(Pos);
    return n.ParOffset() > GetParLength(*n.Par()) ? Pos - 1 : Pos;
}

void RunEquivalence(RuleSet R, size_t Bytes, int Batches, int EditsPerBatch, bool Ranges = false) {
    auto EditAndReparse = Ranges ? &EditAndReparseRange : &::EditAndReparse;
    // KESTO_ENGINE_SEED replays a run.
    const char* fixed = std::getenv("KESTO_ENGINE_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("equivalence seed %u (%s%s)\n", seed,
                R == RuleSet::OwnLists ? "own lists" : R == RuleSet::Mixed ? "mixed lists" : "highlighter",
                Ranges ? ", ranges" : "");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const bool eachEdit = std::getenv("KESTO_ENGINE_CHECK_EACH") != nullptr;
    const String text = ReadHeaders(Bytes);
    ASSERT_GT(text.size(), 1000u) << "C++ headers not found under /usr/include/c++/12";

    TCLexHighlighter h1(nullptr), h2(nullptr);
    TTestMemo M;
    Configure(M, R, &h1);
    M.SetText(text);
    M.ParseAll();

    std::vector<String> pieces = {u"/*", u"*/", u"\"", u"'", u"//", u"\r\n", u"\\", u" ", u"x", u"*", u"/"};
    if (R == RuleSet::Mixed)
        for (const char16_t* p : {u"begin ", u"END", u" end ", u"<<", u"A", u"B", u"var ", u"ab", u"BEGIN"}) pieces.push_back(p);
    for (int batch = 0; batch < Batches; ++batch) {
        for (int k = 0; k < EditsPerBatch; ++k) {
            const int32_t n = M.CharCount();
            // Edits cluster near a few places, as typing does, and sometimes land anywhere.
            int32_t pos = CleanPos(M, int32_t(rng() % uint32_t(n + 1)));
            const int kind = int(rng() % 10);
            const String before = eachEdit ? AllText(M) : String();
            if (kind < 3 && n > 0) {
                int32_t len = 1 + int32_t(rng() % 3);
                int32_t end = CleanPos(M, std::min(n, pos + len));
                if (end < pos) end = pos;
                TKestoNavigator e(&M);
                e.SetPos(end);
                if (end < n && e.ParOffset() == GetParLength(*e.Par()) && rng() % 2) end = std::min(n, end + 2);
                EditAndReparse(M, pos, end - pos, u"");
            } else if (kind < 5) {
                EditAndReparse(M, pos, 0, CKeywords()[rng() % CKeywords().size()] + (rng() % 2 ? u" " : u""));
            } else {
                EditAndReparse(M, pos, 0, pieces[rng() % pieces.size()]);
            }
            if (eachEdit) {
                // Replaying a seed: the first edit after which the paragraphs parsed so far
                // differ from a fresh parse.
                TTestMemo F;
                Configure(F, R, &h2);
                F.SetText(AllText(M));
                F.ParseAll();
                std::string diff;
                for (int32_t i = 0; i <= M.IParList()->fLastStartStopParsed && diff.empty(); ++i) {
                    const TParStates st = M.IParList()->getParPointers(i)->ParState;
                    if (!st.Contains(kspSSDone) || !st.Contains(kspKeywDone)) continue;
                    auto a = M.Codes(i), b = F.Codes(i);
                    bool same = a.size() == b.size();
                    for (size_t q = 0; same && q < a.size(); ++q) {
                        DynInfoRec x = a[q], y = b[q];
                        if (R == RuleSet::Mixed) x.StopKLen = y.StopKLen = x.StartKlen = y.StartKlen = 0;
                        same = x == y;
                    }
                    if (!same) {
                        diff = std::string(Ranges ? "ranges " : "paragraphs ") + "paragraph " + std::to_string(i) +
                               " [" + StringToUtf8(M.ParText(i)) + "]";
                        for (auto& c : a) diff += " M{" + std::to_string(c.DynOffset) + " ctx " + std::to_string(c.Context) + " lvl " + std::to_string(c.Level) + " st " + std::to_string(c.DynStyle) + "}";
                        for (auto& c : b) diff += " F{" + std::to_string(c.DynOffset) + " ctx " + std::to_string(c.Context) + " lvl " + std::to_string(c.Level) + " st " + std::to_string(c.DynStyle) + "}";
                    }
                }
                ASSERT_TRUE(diff.empty()) << "edit " << k << " at " << pos << " kind " << kind << ": " << diff
                                          << "\nbefore: " << StringToUtf8(before.substr(size_t(std::max(0, pos - 80)), 160));
            }
        }
        M.ParseAll();
        // Every other batch the fresh parse lays keywords one occurrence at a time, so the
        // incremental path (which lays the usual paragraphs in one pass) is held against it.
        TTestMemo F;
        Configure(F, R, &h2);
        F.SetText(AllText(M));
        ksEngineTestSwitches.KeywordGeneralOnly = batch % 2 != 0;
        F.ParseAll();
        ksEngineTestSwitches.KeywordGeneralOnly = false;
        const std::string diff = DiffDynamics(M, F, R == RuleSet::Mixed);
        ASSERT_TRUE(diff.empty()) << "batch " << batch << ": " << diff;
    }
}

}  // namespace

TEST(Equivalence, OwnListsAfterThousandsOfRandomEdits) { RunEquivalence(RuleSet::OwnLists, 120000, 10, 300); }

TEST(Equivalence, HighlighterSectionsWithEscapesAfterRandomEdits) {
    RunEquivalence(RuleSet::Highlighter, 120000, 8, 300);
}

TEST(Equivalence, RangesInsideParagraphsAfterRandomEdits) {
    RunEquivalence(RuleSet::OwnLists, 120000, 8, 300, true);
}

TEST(Equivalence, NestedAndContinuedSectionsAfterRandomEdits) {
    RunEquivalence(RuleSet::Mixed, 120000, 8, 300, false);
    RunEquivalence(RuleSet::Mixed, 120000, 8, 300, true);
}

TEST(Equivalence, FreshParseMarksRealText) {
    TTestMemo M;
    Configure(M, RuleSet::OwnLists, nullptr);
    M.SetText(ReadHeaders(60000));
    M.ParseAll();
    int comments = 0, keywords = 0, strings = 0;
    for (int32_t i = 0; i < M.ParagraphCount(); ++i)
        for (auto& c : M.Codes(i)) {
            if (!c.IsActive()) continue;
            if (c.Context == 1 || c.Context == 2) ++comments;
            if (c.Context >= 100) ++keywords;
            if (c.Context == 3 || c.Context == 4) ++strings;
        }
    std::printf("%d paragraphs: %d comment, %d keyword, %d string codes\n", M.ParagraphCount(), comments, keywords,
                strings);
    EXPECT_GT(M.ParagraphCount(), 1000);
    EXPECT_GT(comments, 100);
    EXPECT_GT(keywords, 300);
    EXPECT_GT(strings, 3);
}

// The lazy parse takes most paragraphs of real text one at a time, many of them by the
// short way for paragraphs where nothing can be found; one pass over the whole text takes
// every paragraph through the full scan. Both give the same codes and states.
TEST(Equivalence, ParagraphByParagraphEqualsOnePassOverTheText) {
    for (RuleSet R : {RuleSet::OwnLists, RuleSet::Mixed}) {
        const String text = ReadHeaders(120000);
        ASSERT_GT(text.size(), 1000u) << "C++ headers not found under /usr/include/c++/12";
        TTestMemo A, B;
        Configure(A, R, nullptr);
        Configure(B, R, nullptr);
        A.SetText(text);
        B.SetText(text);
        A.ParseAll();
        TKestoNavigator s(&B), e(&B);
        s.SetPos(0);
        e.SetPos(B.CharCount());
        DynInfoRec fin;
        B.BeginUpdate();
        ApplyStartStopKeyListP(&s, &e, fin);
        B.EndUpdate();
        ASSERT_EQ(B.IParList()->fLastStartStopParsed, B.ParagraphCount() - 1);
        B.ParseAll();  // keywords only: every paragraph's sections are parsed
        const std::string diff = DiffDynamics(A, B);
        EXPECT_TRUE(diff.empty()) << (R == RuleSet::Mixed ? "mixed lists: " : "own lists: ") << diff;
    }
}

// Laying the usual paragraphs' keywords in one pass gives exactly what laying them one
// occurrence at a time gives: real text, and random texts crowded with the cases the one
// pass must leave to the general way (keywords touching each other or the text's end,
// keywords inside sections open to them, codes at an occurrence's end, application
// attributes, start-key lengths).
TEST(Equivalence, DirectKeywordLayingEqualsLayingOneAtATime) {
    const char* fixed = std::getenv("KESTO_ENGINE_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("direct laying seed %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<String> vocab = {u"int", u"return", u"#if", u"==", u"->", u"ab", u"Var", u"begin", u"end",
                                       u"/*", u"*/", u"//", u"\"", u"'", u"<<", u"A", u"B", u" ", u" ", u"x",
                                       u"(", u")", u";", u"\r\n", u"\\", u"size_t", u"std"};
    for (int round = 0; round < 60; ++round) {
        String text;
        if (round == 0) {
            text = ReadHeaders(120000);
            ASSERT_GT(text.size(), 1000u) << "C++ headers not found under /usr/include/c++/12";
        } else {
            const int n = 20 + int(rng() % 400);
            for (int k = 0; k < n; ++k) text += vocab[rng() % vocab.size()];
        }
        const RuleSet R = round % 2 ? RuleSet::Mixed : RuleSet::OwnLists;
        TTestMemo A, B;
        for (TTestMemo* m : {&A, &B}) {
            Configure(*m, R, nullptr);
            // Keywords made of delimiters touch their neighbours; one that may begin anywhere.
            m->fKeys->AddKeyWord(u"==", {woMatchCase, woWholeWordsOnly}, {}, 60, 0, -1, -1);
            m->fKeys->AddKeyWord(u"->", {woMatchCase}, {}, 61, 0, -1, -1);
            m->SetText(text);
        }
        // The same application attributes in both, over random ranges.
        const int apps = round == 0 ? 20 : int(rng() % 3);
        for (int k = 0; k < apps; ++k) {
            const int32_t a = int32_t(rng() % uint32_t(A.CharCount() + 1));
            const int32_t b = std::min(A.CharCount(), a + 1 + int32_t(rng() % 12));
            DynInfoRec app;
            app.DynStyle = 0x01;
            app.Level = -1;
            app.Context = rng() % 2 ? 0 : 77;
            for (TTestMemo* m : {&A, &B}) {
                TKestoNavigator s(m), e(m);
                s.SetPos(CleanPos(*m, a));
                e.SetPos(CleanPos(*m, b));
                SetDynStyleP(m->IParList(), &s, &e, app, true, false);
            }
        }
        ksEngineTestSwitches.KeywordGeneralOnly = false;
        A.ParseAll();
        ksEngineTestSwitches.KeywordGeneralOnly = true;
        B.ParseAll();
        ksEngineTestSwitches.KeywordGeneralOnly = false;
        ASSERT_EQ(DiffDynamics(A, B), "") << "round " << round;
        for (int32_t i = 0; i < A.ParagraphCount(); ++i)
            ASSERT_EQ(A.IParList()->getParPointers(i)->ParState.Bits(), B.IParList()->getParPointers(i)->ParState.Bits())
                << "round " << round << " paragraph " << i;
    }
}
