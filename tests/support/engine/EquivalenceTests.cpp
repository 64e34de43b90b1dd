// Incremental highlighting equals a fresh parse: real C++ headers, a C-like rule set and
// thousands of random edits, each re-parsed incrementally as the control's edit path does
// (the edited paragraphs now, what follows when it is needed).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "CLexHighlighter.h"
#include "TestMemo.h"

using namespace kesto;
using namespace kesto::enginetest;

namespace {

String ReadHeaders(size_t MaxBytes) {
    static const char* files[] = {"bits/stl_vector.h", "bits/basic_string.h", "bits/stl_algo.h",
                                  "bits/shared_ptr_base.h", "bits/regex_compiler.tcc", "bits/locale_facets.tcc",
                                  "bits/stl_tree.h", "bits/hashtable.h", "bits/chrono.h", "bits/ranges_base.h"};
    std::string all;
    for (const char* f : files) {
        std::ifstream in(std::string("/usr/include/c++/12/") + f, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
        if (all.size() >= MaxBytes) break;
    }
    if (all.size() > MaxBytes) all.resize(MaxBytes);
    String t = Utf8ToString(all);
    // The store takes CR, LF and CR LF breaks alike; keep LF so every break is one.
    return t;
}

enum class RuleSet { OwnLists, Highlighter };

void Configure(TTestMemo& M, RuleSet R, TCLexHighlighter* H) {
    AddCKeywords(*M.fKeys);
    if (R == RuleSet::OwnLists) {
        AddCSections(*M.fSS);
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

// A position that is not between the CR and the LF of a break.
int32_t CleanPos(TTestMemo& M, int32_t Pos) {
    TKestoNavigator n(&M);
    n.SetPos(Pos);
    return n.ParOffset() > GetParLength(*n.Par()) ? Pos - 1 : Pos;
}

void RunEquivalence(RuleSet R, size_t Bytes, int Batches, int EditsPerBatch) {
    const unsigned seed = std::random_device{}();
    std::printf("equivalence seed %u (%s)\n", seed, R == RuleSet::OwnLists ? "own lists" : "highlighter");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const String text = ReadHeaders(Bytes);
    ASSERT_GT(text.size(), 1000u) << "C++ headers not found under /usr/include/c++/12";

    TCLexHighlighter h1(nullptr), h2(nullptr);
    TTestMemo M;
    Configure(M, R, &h1);
    M.SetText(text);
    M.ParseAll();

    const std::vector<String> pieces = {u"/*", u"*/", u"\"", u"'", u"//", u"\r\n", u"\\", u" ", u"x", u"*", u"/"};
    for (int batch = 0; batch < Batches; ++batch) {
        for (int k = 0; k < EditsPerBatch; ++k) {
            const int32_t n = M.CharCount();
            // Edits cluster near a few places, as typing does, and sometimes land anywhere.
            int32_t pos = CleanPos(M, int32_t(rng() % uint32_t(n + 1)));
            const int kind = int(rng() % 10);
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
        }
        M.ParseAll();
        TTestMemo F;
        Configure(F, R, &h2);
        F.SetText(AllText(M));
        F.ParseAll();
        const std::string diff = DiffDynamics(M, F);
        ASSERT_TRUE(diff.empty()) << "batch " << batch << ": " << diff;
    }
}

}  // namespace

TEST(Equivalence, OwnListsAfterThousandsOfRandomEdits) { RunEquivalence(RuleSet::OwnLists, 120000, 10, 300); }

TEST(Equivalence, HighlighterSectionsWithEscapesAfterRandomEdits) {
    RunEquivalence(RuleSet::Highlighter, 120000, 8, 300);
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
