// The short ways of the lazy section parse give exactly what the general path gives: two
// controls with the same rules and text, one held to the general path, take the same lazy
// parses, sections-and-keywords passes and edits, and must agree on every code, every start
// attribute (and which paragraphs share one), every paragraph state, the store's parse
// fields and the carried FinalDyn after every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "CLexHighlighter.h"
#include "TestMemo.h"
#include "support/highlight/EngineTestSwitches.h"

using namespace kesto;
using namespace kesto::enginetest;

namespace {

// Holds the parser to its general path for a scope.
class TGeneralOnly {
public:
    TGeneralOnly() { ksEngineTestSwitches.StartStopGeneralOnly = true; }
    ~TGeneralOnly() { ksEngineTestSwitches.StartStopGeneralOnly = false; }
};


// Text made of the pieces the rule sets care about, many of them delimiters.
String RandomText(std::mt19937& Rng, int Pieces) {
    static const char16_t* pieces[] = {u"/*", u"*/", u"//", u"\"", u"'", u"\\", u"\\\"", u"\r\n", u"\r\n", u"\r\n",
                                       u"a", u"b", u" ", u"  ", u"begin", u"end", u"BEGIN", u"<<", u"A", u"B",
                                       u"$", u"%%", u"[", u"]", u"x", u"\t", u"/", u"*", u"#", u"rem", u"int",
                                       u"R\"(", u")\"", u"\u00e9", u"\u4e2d"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    String t;
    for (int i = 0; i < Pieces; ++i) t += pieces[pick(Rng)];
    return t;
}

struct RuleCase {
    const char* Name;
    std::function<void(TTestMemo&)> Configure;
};

const std::vector<RuleCase>& RuleCases() {
    static const std::vector<RuleCase> cases = {
        {"c_like", [](TTestMemo& M) { AddCSections(*M.fSS); }},
        {"escapes",
         [](TTestMemo& M) {
             M.fSS->AddStartStopKey(u"\\\"", u"\\", {woMatchCase}, {}, 5, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"\"", u"\\\"", {woMatchCase}, {}, 3, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"'", u"\\'", {woMatchCase}, {}, 4, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"R\"(", u")\"", {woMatchCase}, {}, 6, 0, -1, -1, false);
         }},
        {"open_to_keywords",
         [](TTestMemo& M) {
             AddCSections(*M.fSS);
             M.fSS->AddStartStopKey(u"[", u"]", {woMatchCase}, {}, 0, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"begin", u"end", {woMatchCase, woWholeWordsOnly}, {}, 0, 0, -1, -1, false);
             M.fKeys->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 50, 0, -1, -1);
             M.fKeys->AddKeyWord(u"ab", {woMatchCase}, {}, 51, 0, -1, -1);
             M.fKeys->AddKeyWord(u"rem", {woMatchCase}, {}, 0, 0, -1, -1);
         }},
        {"nested_and_continued",
         [](TTestMemo& M) {
             // Keywords open levels inside sections open to them; a pair goes on under a
             // second pair with the same start key.
             M.fSS->AddStartStopKey(u"<<", u"A", {woMatchCase}, {}, 0, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"<<", u"B", {woMatchCase}, {}, 7, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 0, 0, -1, -1, false);
             M.fKeys->AddKeyWord(u"x", {woMatchCase}, {}, 52, 0, -1, -1);
             M.fKeys->AddKeyWord(u"//", {woMatchCase}, {}, 53, 0, -1, -1);
         }},
        {"stop_equals_start",
         [](TTestMemo& M) {
             M.fSS->AddStartStopKey(u"$", u"$", {woMatchCase}, {}, 1, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"%%", u"%%", {woMatchCase}, {}, 2, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"*", u"*", {woMatchCase}, {}, 4, 0, -1, -1, true);
         }},
        {"par_stop_everywhere",
         [](TTestMemo& M) {
             M.fSS->AddStartStopKey(u"//", u"", {woMatchCase}, {}, 1, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 2, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"#", u"", {woMatchCase}, {}, 3, 0, -1, -1, false);  // runs on
             M.fSS->AddStartStopKey(u"'", u"'", {woMatchCase}, {}, 4, 0, -1, -1, true);
         }},
        {"whole_words",
         [](TTestMemo& M) {
             M.fSS->AddStartStopKey(u"begin", u"end", {woMatchCase, woWholeWordsOnly}, {}, 1, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"rem", u"", {woMatchCase, woWholeWordsOnly}, {}, 2, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"/*", u"*/", {woMatchCase, woWholeWordsOnly}, {}, 3, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"b", u"a", {woMatchCase, woWholeWordsOnly}, {}, 4, 0, -1, -1, false);
         }},
        {"many_first_characters",
         [](TTestMemo& M) {
             AddCSections(*M.fSS);
             M.fSS->AddStartStopKey(u"#", u"", {woMatchCase}, {}, 5, 0, -1, -1, true);
             M.fSS->AddStartStopKey(u"<<", u">>", {woMatchCase}, {}, 6, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"[", u"]", {woMatchCase}, {}, 7, 0, -1, -1, false);
             M.fSS->AddStartStopKey(u"\u4e2d", u"\u00e9", {woMatchCase}, {}, 8, 0, -1, -1, false);
         }},
        {"case_insensitive",
         [](TTestMemo& M) {
             AddCSections(*M.fSS);
             M.fSS->AddStartStopKey(u"begin", u"end", {woWholeWordsOnly}, {}, 5, 0, -1, -1, false);
         }},
        {"sections_not_applied",
         [](TTestMemo& M) {
             AddCSections(*M.fSS);
             M.SetApplyStartStopKeys(false);
         }},
        // No sections at all: paragraphs without codes are passed without a look; keyword
        // occurrences give others codes and levels.
        {"keywords_only",
         [](TTestMemo& M) {
             M.fKeys->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 50, 0, -1, -1);
             M.fKeys->AddKeyWord(u"ab", {woMatchCase}, {}, 51, 0, -1, -1);
             M.fKeys->AddKeyWord(u"rem", {woMatchCase}, {}, 0, 0, -1, -1);
         }},
        {"no_keys", [](TTestMemo&) {}},
    };
    return cases;
}

// Every code and start attribute of A and B equal, field by field (a quick look before
// the full comparison, which names the difference).
bool SameDynamics(const TTestMemo& A, const TTestMemo& B) {
    if (A.ParagraphCount() != B.ParagraphCount()) return false;
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        const ParInfo& pa = *A.IParList()->getParPointers(i);
        const ParInfo& pb = *B.IParList()->getParPointers(i);
        DynInfoRec sa = *GetStartDynAttrib(pa), sb = *GetStartDynAttrib(pb);
        sa.DynOffset = sb.DynOffset = 0;  // a reference count there
        if (GetParLength(pa) != GetParLength(pb) || !(sa == sb)) return false;
        const auto ca = GetDynArray(pa), cb = GetDynArray(pb);
        if (!std::equal(ca.begin(), ca.end(), cb.begin(), cb.end())) return false;
    }
    return true;
}

// Everything the parse sets, compared between the general control A and the control B
// that takes the short ways; empty when equal.
std::string DiffParse(const TTestMemo& A, const TTestMemo& B, const DynInfoRec& FinA, const DynInfoRec& FinB) {
    if (!SameDynamics(A, B)) {
        std::string d = DiffDynamics(A, B);
        return d.empty() ? "codes differ" : d;
    }
    TParagraphsList* la = A.IParList();
    TParagraphsList* lb = B.IParList();
    if (la->fLastStartStopParsed != lb->fLastStartStopParsed) return "fLastStartStopParsed differs";
    if (la->fUpdateStopPar != lb->fUpdateStopPar) return "fUpdateStopPar differs";
    if (la->fModStopPar != lb->fModStopPar) return "fModStopPar differs";
    if (la->fNoCompleteFormat != lb->fNoCompleteFormat) return "fNoCompleteFormat differs";
    if (!(FinA == FinB)) return "FinalDyn differs";
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        pParInfo pa = la->getParPointers(i);
        pParInfo pb = lb->getParPointers(i);
        if (pa->ParState != pb->ParState) return "state of paragraph " + std::to_string(i) + " differs";
        if (i > 0) {
            const bool sa = GetStartDynAttrib(*pa) == GetStartDynAttrib(*la->getParPointers(i - 1));
            const bool sb = GetStartDynAttrib(*pb) == GetStartDynAttrib(*lb->getParPointers(i - 1));
            if (sa != sb) return "sharing of the start attribute of paragraph " + std::to_string(i) + " differs";
        }
    }
    return {};
}

// The two controls and the steps they take together.
struct TPair {
    explicit TPair(const RuleCase& R) {
        R.Configure(A);
        R.Configure(B);
    }
    void SetText(const String& T) {
        A.SetText(T);
        B.SetText(T);
    }
    template <class F>
    void Both(F&& Step) {
        {
            TGeneralOnly general;
            Step(A, FinA);
        }
        Step(B, FinB);
    }
    std::string Diff() const { return DiffParse(A, B, FinA, FinB); }
    TTestMemo A, B;
    DynInfoRec FinA, FinB;
};

void LazyParse(TTestMemo& M, DynInfoRec& Fin, int32_t ParNb) { kssParseStartStopNow(&M, ParNb, Fin); }

// An edit re-parsed as the edit path does it: the touched paragraphs now (when the first was
// parsed), the rest later, lazily.
void Edit(TTestMemo& M, DynInfoRec& Fin, int32_t Pos, int32_t Len, const String& T) {
    M.Replace(Pos, Len, T);
    TParagraphsList* L = M.IParList();
    const int32_t pa = M.fNav1->ParNumber(), pb = M.fNav2->ParNumber();
    pParInfo first = L->getParPointers(pa);
    if (!first->ParState.Contains(kspSSDone)) return;
    TKestoNavigator s(&M), e(&M);
    s.SetPos(first->StartOffset);
    pParInfo last = L->getParPointers(pb);
    e.SetPos(last->StartOffset + GetParLength(*last));
    ApplyStartStopKeyListP(&s, &e, Fin);
}

uint32_t BaseSeed() {
    if (const char* s = std::getenv("KESTO_SEED")) return uint32_t(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

// Lazy parses in random steps over the whole text, then random edits each followed by a
// lazy parse to a random paragraph, now and then with keywords applied (which gives the
// paragraphs codes and deeper levels) or with the store's modification window open.
void RunScenario(TPair& P, std::mt19937& Rng, int32_t LongestStep, int Edits, const std::string& Label) {
    auto pars = [&] { return P.A.ParagraphCount(); };
    for (int32_t n = 0; n < pars();) {
        n += std::uniform_int_distribution<int32_t>(1, LongestStep)(Rng);
        P.Both([&](TTestMemo& M, DynInfoRec& F) { LazyParse(M, F, n); });
        const std::string d = P.Diff();
        ASSERT_TRUE(d.empty()) << Label << ": lazy parse to " << n << ": " << d;
    }
    for (int k = 0; k < Edits; ++k) {
        const int32_t chars = P.A.CharCount();
        const int32_t pos = std::uniform_int_distribution<int32_t>(0, chars)(Rng);
        const int32_t len = std::min(chars - pos, std::uniform_int_distribution<int32_t>(0, 6)(Rng));
        const String t = RandomText(Rng, std::uniform_int_distribution<int>(0, 3)(Rng));
        const int what = std::uniform_int_distribution<int>(0, 9)(Rng);
        const double upTo01 = std::uniform_real_distribution<double>(0.0, 1.0)(Rng);
        if (what == 0) {
            P.A.IParList()->fModStopPar = 0;
            P.B.IParList()->fModStopPar = 0;
        }
        P.Both([&](TTestMemo& M, DynInfoRec& F) {
            // Keep the replaced range away from the middle of a CR LF pair.
            TKestoNavigator a(&M), b(&M);
            a.SetPos(pos);
            b.SetPos(pos + len);
            const int32_t p0 = a.ParNumber(), p1 = b.ParNumber();
            pParInfo q0 = M.IParList()->getParPointers(p0);
            pParInfo q1 = M.IParList()->getParPointers(p1);
            const int32_t from = q0->StartOffset + std::min(a.ParOffset(), GetParLength(*q0));
            const int32_t to = std::max(from, q1->StartOffset + std::min(b.ParOffset(), GetParLength(*q1)));
            Edit(M, F, from, to - from, t);
            const int32_t upTo = std::min(M.ParagraphCount() - 1, int32_t(upTo01 * M.ParagraphCount()));
            if (what == 1)
                kssDoDynParse(&M, 0, upTo, false, F);
            else if (what == 2)
                M.ReApplyKeywords();
            else
                LazyParse(M, F, upTo);
        });
        const std::string d = P.Diff();
        ASSERT_TRUE(d.empty()) << Label << ": edit " << k << " at " << pos << ": " << d;
    }
    P.Both([&](TTestMemo& M, DynInfoRec& F) { LazyParse(M, F, M.ParagraphCount() - 1); });
    const std::string d = P.Diff();
    ASSERT_TRUE(d.empty()) << Label << ": final parse: " << d;
}

}  // namespace

TEST(SectionShortWays, RealHeadersGiveTheGeneralResult) {
    const String text = ReadHeaders(size_t(200) << 10);
    ASSERT_GT(text.size(), size_t(100000)) << "the compiler's C++ headers are needed";
    const uint32_t seed = BaseSeed();
    std::printf("SectionShortWays.RealHeaders seed %u (set KESTO_SEED to repeat)\n", seed);
    for (const RuleCase& r : RuleCases()) {
        TPair p(r);
        p.SetText(text);
        std::mt19937 rng(seed);
        RunScenario(p, rng, 1500, 30, std::string(r.Name) + " seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

TEST(SectionShortWays, SectionsLeftByARemovedListGiveTheGeneralResult) {
    // Sections parsed, then the list emptied and the text parsed again: paragraphs still hold
    // the old codes and start attributes, and those without codes stand beside ones that do.
    const uint32_t base = BaseSeed();
    std::printf("SectionShortWays.RemovedList seed %u (set KESTO_SEED to repeat)\n", base);
    for (uint32_t round = 0; round < 8; ++round) {
        const uint32_t seed = base + round;
        std::mt19937 rng(seed);
        TPair p(RuleCases()[0]);
        p.SetText(RandomText(rng, 400));
        p.Both([](TTestMemo& M, DynInfoRec& F) { LazyParse(M, F, M.ParagraphCount() - 1); });
        ASSERT_EQ(p.Diff(), "");
        p.Both([](TTestMemo& M, DynInfoRec&) {
            M.fSS->Clear();
            TParagraphsList* L = M.IParList();
            for (int32_t i = 0; i < M.ParagraphCount(); ++i) L->getParPointers(i)->ParState.Exclude(kspSSDone);
            L->fLastStartStopParsed = -1;
        });
        RunScenario(p, rng, 40, 40, "removed list seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

TEST(SectionShortWays, RealHeadersTakeTheShortWay) {
    // The short way lays exactly the codes it finds, where the general path makes room for
    // a closing code beside each opening: a paragraph that opens a block comment tells
    // which one parsed it.
    TPair p(RuleCases()[0]);
    p.SetText(u"int a; /* open\r\nstill */ x = \"s\"; // c\r\n");
    p.Both([](TTestMemo& M, DynInfoRec& F) { LazyParse(M, F, M.ParagraphCount() - 1); });
    ASSERT_EQ(p.Diff(), "");
    auto capacity = [](const TTestMemo& M, int32_t i) {
        return M.IParList()->getParPointers(i)->ParExtra()->DynCodes.capacity();
    };
    ASSERT_EQ(p.B.Codes(0).size(), 1u);
    EXPECT_EQ(capacity(p.B, 0), 1u);
    EXPECT_GT(capacity(p.A, 0), 1u);
    EXPECT_EQ(p.B.Codes(1).size(), 5u);
    EXPECT_EQ(capacity(p.B, 1), 5u);
}

TEST(SectionShortWays, RandomTextsGiveTheGeneralResult) {
    const uint32_t base = BaseSeed();
    std::printf("SectionShortWays.RandomTexts seed %u (set KESTO_SEED to repeat)\n", base);
    for (const RuleCase& r : RuleCases()) {
        for (uint32_t round = 0; round < 12; ++round) {
            const uint32_t seed = base + round;
            std::mt19937 rng(seed);
            TPair p(r);
            p.SetText(RandomText(rng, 400));
            RunScenario(p, rng, 40, 80, std::string(r.Name) + " seed " + std::to_string(seed));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(SectionShortWays, HighlighterSectionsStayOnTheGeneralPath) {
    // With a highlighter the short way must not be taken at all: its sections are found
    // only by asking it.
    const uint32_t seed = BaseSeed();
    std::printf("SectionShortWays.Highlighter seed %u (set KESTO_SEED to repeat)\n", seed);
    TCLexHighlighter ha(nullptr), hb(nullptr);
    RuleCase r{"highlighter", [](TTestMemo& M) { AddCSections(*M.fSS); }};
    TPair p(r);
    p.A.SetHighlighter(&ha);
    p.B.SetHighlighter(&hb);
    std::mt19937 rng(seed);
    p.SetText(RandomText(rng, 400) + ReadHeaders(size_t(20) << 10));
    RunScenario(p, rng, 200, 40, "highlighter seed " + std::to_string(seed));
}
