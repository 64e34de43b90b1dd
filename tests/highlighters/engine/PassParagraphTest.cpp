// A highlighter that tells the section parse it may pass a paragraph gives exactly what the
// general walk gives: two controls with equal highlighters and text, one held to the general
// walk, take the same lazy parses, full passes and edits, and must agree on every code,
// start attribute (and which paragraphs share one), paragraph state, the store's parse
// fields and the carried FinalDyn after every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "../HilitFixture.h"
#include "highlighters/CPPHilit.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/highlight/StartStopParser.h"

namespace kesto::hilittest {
namespace {

class TGeneralWalk {
  public:
    TGeneralWalk() { ksEngineTestSwitches.HighlighterGeneralOnly = true; }
    ~TGeneralWalk() { ksEngineTestSwitches.HighlighterGeneralOnly = false; }
};

// The first C++ headers of the compiler, up to MaxChars characters.
String Headers(size_t MaxChars) {
    String t;
    for (const char* f : {"/usr/include/c++/12/bits/basic_string.h", "/usr/include/c++/12/bits/locale_facets.tcc",
                          "/usr/include/c++/12/regex", "/usr/include/stdio.h"}) {
        t += ReadFile(f);
        if (t.size() >= MaxChars) break;
    }
    if (t.size() > MaxChars) t.resize(MaxChars);
    return t;
}

const char16_t* const kPieces[] = {u"/*", u"*/", u"//",  u"\"",   u"'",  u"\\",  u"\\\r\n", u"\r\n", u"\r\n",
                                   u"#",  u"  #", u"int ", u"12", u"x",  u" ",   u"<",      u">",    u"[",
                                   u"]",  u"@",  u"END", u"end",  u"\t", u"{",  u"}",      u"*",    u"é",
                                   u"$1F", u"0x2a", u"7", u"$",  u"begin", u"<<", u">>",  u"]]",   u"\"\""};

String RandomText(std::mt19937& Rng, int Pieces) {
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    String t;
    for (int i = 0; i < Pieces; ++i) t += kPieces[pick(Rng)];
    return t;
}

// Counts FindStart calls of the highlighter it stands for.
struct TCounts {
    int FindStart = 0;
};

// An extended highlighter that finds sections its own way: it must never be passed.
class TOwnWayHighlighter : public TExtHighlighter {
  public:
    TOwnWayHighlighter(TComponent* AOwner, TCounts* C) : TExtHighlighter(AOwner), fCounts(C) {}
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override {
        ++fCounts->FindStart;
        return TExtHighlighter::FindStart(Start, Stop, SSBase);
    }

  private:
    TCounts* fCounts;
};

// A highlighter set up by a case, with whatever it owns.
struct THilit {
    std::vector<std::unique_ptr<TComponent>> Owned;
    TKestoHighlighter* Main = nullptr;
};

struct TCase {
    const char* Name;
    std::function<void(THilit&, TCounts*)> Make;
};

TExtHighlighter* NewExt(THilit& H) {
    auto* e = new TExtHighlighter(nullptr);
    H.Owned.emplace_back(e);
    return e;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"cpp",
         [](THilit& H, TCounts*) {
             auto* c = new TCPPHighlighter(nullptr);
             H.Owned.emplace_back(c);
             H.Main = c;
         }},
        {"scopes_priorities_and_a_sub_highlighter",
         [](THilit& H, TCounts*) {
             TExtHighlighter* a = NewExt(H);
             TExtStartStopList* s = a->StartStopKeys();
             s->AddExStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 3, 0, 1, 0, -1, 0x8000, {});
             s->AddExStartStopKey(u"//", u"", {woMatchCase}, {}, 3, 0, 1, 0, -1, 0x8000, {ssoParStop});
             s->AddExStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 2, 0, 1, 0, -1, 0x80, {ssoParStop});
             s->AddExStartStopKey(u"#", u"", {woMatchCase}, {}, 4, 0, 0, 0, -1, 0x808000, {ssoParStop});
             s->AddExStartStopKey(u"{", u"}", {woMatchCase}, {}, 7, 4, 0, 0, -1, -1, {});  // only in directives
             s->AddExStartStopKey(u"[", u"]", {woMatchCase}, {}, 8, 0, 32767, 0, -1, -1, {});  // everywhere
             s->AddExStartStopKey(u"begin", u"end", {woWholeWordsOnly}, {}, 9, 0, 2, 0, -1, -1, {});
             a->Keywords()->AddExtKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 1, 0, 0, 0, -1, -1);
             TExtHighlighter* b = NewExt(H);
             b->StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 11, 0, 0, 0, -1, -1, {});
             b->StartStopKeys()->AddExStartStopKey(u"@", u"", {woMatchCase}, {}, 12, 0, 0, 0, -1, -1, {ssoDelStop});
             a->SetSubHighlighter(b);
             H.Main = a;
         }},
        {"vetoing_events",
         [](THilit& H, TCounts*) {
             TExtHighlighter* a = NewExt(H);
             TExtStartStopList* s = a->StartStopKeys();
             s->AddExStartStopKey(u"'", u"'", {woMatchCase}, {}, 2, 0, 1, 0, -1, -1, {ssoParStop});
             s->AddExStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 3, 0, 1, 0, -1, -1, {});
             s->AddExStartStopKey(u"END", u"end", {woMatchCase}, {}, 5, 0, 0, 0, -1, -1, {});
             // Starts after an 'x' and stops before a '\' are refused.
             a->OnStart = [](TObject*, TKestoNavigator* At, TKestoNavigator*, int32_t, bool& Accept) {
                 pParInfo p = At->Par();
                 const int32_t o = std::min(At->ParOffset(), GetParLength(*p));
                 Accept = o == 0 || p->ParText[o - 1] != u'x';
             };
             a->OnStop = [](TObject*, TKestoNavigator*, TKestoNavigator* Stop, int32_t, bool& Accept) {
                 pParInfo p = Stop->Par();
                 const int32_t o = std::min(Stop->ParOffset(), GetParLength(*p));
                 Accept = o < 2 || p->ParText[o - 2] != u'\\';
             };
             H.Main = a;
         }},
        {"lists_walked_in_one_pass",
         [](THilit& H, TCounts*) {
             // No events and no sub-highlighter: paragraphs are parsed in one walk where no
             // section may open inside another, "{" ... "}" being the one that lets others in.
             TExtHighlighter* a = NewExt(H);
             TExtStartStopList* s = a->StartStopKeys();
             s->AddExStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 2, 0, 1, 0, -1, 0x80, {ssoParStop});
             s->AddExStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 3, 0, 1, 0, -1, 0x8000, {ssoCollapsible});
             s->AddExStartStopKey(u"//", u"", {woMatchCase}, {}, 3, 0, 1, 0, -1, 0x8000, {ssoParStop});
             s->AddExStartStopKey(u"begin", u"end", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, 1, 0, -1, -1, {});
             s->AddExStartStopKey(u"<<", u">>", {woMatchCase}, {}, 5, 0, 1, 0, -1, -1, {});
             s->AddExStartStopKey(u"<<", u"]]", {woMatchCase}, {}, 6, 0, 1, 0, -1, -1, {});  // goes on after ">>"
             s->AddExStartStopKey(u"{", u"}", {woMatchCase}, {}, 7, 0, 0, 0, -1, -1, {});
             s->AddExStartStopKey(u"$", u"", {woMatchCase, woFirstNonBlank}, {}, 8, 0, 1, 0, -1, -1, {ssoParStop});
             s->AddExStartStopKey(u"'", u"'", {woMatchCase}, {}, 0, 0, 1, 0, -1, -1, {ssoParStop});  // context 0
             TExtKeywordList* k = a->Keywords();
             k->AddExtKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 1, 0, 0, 0, -1, -1);
             k->AddExtKeyWord(u"end", {woMatchCase}, {kfsBold}, 4, 0, 5, 0, -1, -1);  // inside sections too
             k->AddExtKeyWord(u"x 7", {woMatchCase}, {kfsBold}, 6, 0, 0, 0, -1, -1);  // not a word
             // Keywords at a paragraph's start are refused.
             a->OnKeyword = [](TObject*, TKestoNavigator* At, TKestoNavigator*, int32_t, bool& Accept) {
                 Accept = At->ParOffset() > 0;
             };
             H.Main = a;
         }},
        {"cpp_with_an_application_handler",
         [](THilit& H, TCounts*) {
             // The application's own OnStop: its answers cannot be read from the text.
             auto* c = new TCPPHighlighter(nullptr);
             H.Owned.emplace_back(c);
             c->OnStop = [](TObject*, TKestoNavigator*, TKestoNavigator* Stop, int32_t, bool& Accept) {
                 pParInfo p = Stop->Par();
                 const int32_t o = std::min(Stop->ParOffset(), GetParLength(*p));
                 Accept = o < 2 || p->ParText[o - 2] != u'x';
             };
             H.Main = c;
         }},
        {"numbers",
         [](THilit& H, TCounts*) {
             auto* n = new TNumberHighlighter(nullptr);
             H.Owned.emplace_back(n);
             H.Main = n;
         }},
        {"own_way_sub_highlighter",
         [](THilit& H, TCounts* C) {
             TExtHighlighter* a = NewExt(H);
             a->StartStopKeys()->AddExStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 3, 0, 1, 0, -1, -1, {});
             auto* b = new TOwnWayHighlighter(nullptr, C);
             H.Owned.emplace_back(b);
             b->StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 11, 0, 0, 0, -1, -1, {});
             a->SetSubHighlighter(b);
             H.Main = a;
         }},
    };
    return cases;
}

// Everything the parse sets, compared; empty when equal.
std::string DiffParse(TKestoMemo& A, TKestoMemo& B, const DynInfoRec& FinA, const DynInfoRec& FinB) {
    if (A.ParagraphCount() != B.ParagraphCount()) return "paragraph counts differ";
    TParagraphsList* la = A.IParList();
    TParagraphsList* lb = B.IParList();
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        pParInfo pa = la->getParPointers(i);
        pParInfo pb = lb->getParPointers(i);
        const std::string at = "paragraph " + std::to_string(i) + " [" +
                               StringToUtf8(String(pa->ParText, size_t(GetParLength(*pa)))) + "]: ";
        DynInfoRec sa = *GetStartDynAttrib(*pa), sb = *GetStartDynAttrib(*pb);
        sa.DynOffset = sb.DynOffset = 0;  // a reference count there
        if (!(sa == sb)) return at + "start attributes differ: " + Shown(sa) + " vs " + Shown(sb);
        const auto ca = GetDynArray(*pa), cb = GetDynArray(*pb);
        if (ca.size() != cb.size())
            return at + std::to_string(ca.size()) + " codes vs " + std::to_string(cb.size());
        for (size_t k = 0; k < ca.size(); ++k)
            if (!(ca[k] == cb[k])) return at + "code " + std::to_string(k) + " differs";
        if (pa->ParState != pb->ParState) return at + "states differ";
        if (i > 0) {
            const bool sha = GetStartDynAttrib(*pa) == GetStartDynAttrib(*la->getParPointers(i - 1));
            const bool shb = GetStartDynAttrib(*pb) == GetStartDynAttrib(*lb->getParPointers(i - 1));
            if (sha != shb) return at + "sharing of the start attribute differs";
        }
    }
    if (la->fLastStartStopParsed != lb->fLastStartStopParsed) return "fLastStartStopParsed differs";
    if (la->fUpdateStopPar != lb->fUpdateStopPar) return "fUpdateStopPar differs";
    if (la->fModStopPar != lb->fModStopPar) return "fModStopPar differs";
    if (la->fNoCompleteFormat != lb->fNoCompleteFormat) return "fNoCompleteFormat differs";
    if (!(FinA == FinB)) return "FinalDyn differs";
    return {};
}

// The two controls, A held to the general walk, and the steps they take together.
struct TPair {
    explicit TPair(const TCase& C) {
        C.Make(HA, &CountsA);
        C.Make(HB, &CountsB);
        A.SetHighlighter(HA.Main);
        B.SetHighlighter(HB.Main);
    }
    ~TPair() {
        A.SetHighlighter(nullptr);
        B.SetHighlighter(nullptr);
    }
    template <class F>
    void Both(F&& Step) {
        {
            TGeneralWalk general;
            Step(A, FinA);
        }
        Step(B, FinB);
    }
    std::string Diff() { return DiffParse(A, B, FinA, FinB); }
    THilit HA, HB;
    TCounts CountsA, CountsB;
    TKestoMemo A{nullptr}, B{nullptr};
    DynInfoRec FinA, FinB;
};

uint32_t BaseSeed() {
    if (const char* s = std::getenv("KESTO_SEED")) return uint32_t(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

// Lazy parses in random steps over the whole text, then random edits (the control's own
// re-parse), each followed by a lazy parse to a random paragraph or a full pass.
void RunScenario(TPair& P, std::mt19937& Rng, int32_t LongestStep, int Edits, const std::string& Label) {
    for (int32_t n = 0; n < P.A.ParagraphCount();) {
        n += std::uniform_int_distribution<int32_t>(1, LongestStep)(Rng);
        P.Both([&](TKestoMemo& M, DynInfoRec& F) { kssParseStartStopNow(&M, n, F); });
        const std::string d = P.Diff();
        ASSERT_EQ(d, "") << Label << ": lazy parse to " << n;
    }
    for (int k = 0; k < Edits; ++k) {
        const int32_t chars = int32_t(P.A.Text().size());
        const int32_t pos = std::uniform_int_distribution<int32_t>(0, chars)(Rng);
        const int32_t len = std::min(chars - pos, std::uniform_int_distribution<int32_t>(0, 5)(Rng));
        const String t = RandomText(Rng, std::uniform_int_distribution<int>(0, 3)(Rng));
        const int what = std::uniform_int_distribution<int>(0, 4)(Rng);
        const double upTo01 = std::uniform_real_distribution<double>(0.0, 1.0)(Rng);
        P.Both([&](TKestoMemo& M, DynInfoRec& F) {
            M.SetSelStart(pos);
            M.SetSelLength(len);
            M.SetSelText(t);
            const int32_t upTo = std::min(M.ParagraphCount() - 1, int32_t(upTo01 * M.ParagraphCount()));
            if (what == 0)
                kssDoDynParse(&M, 0, upTo, false, F);
            else if (what == 1)
                M.ReApplyKeywords();
            else
                kssParseStartStopNow(&M, upTo, F);
        });
        const std::string d = P.Diff();
        ASSERT_EQ(d, "") << Label << ": edit " << k << " at " << pos;
    }
    P.Both([&](TKestoMemo& M, DynInfoRec& F) { kssDoDynParse(&M, 0, M.ParagraphCount() - 1, false, F); });
    ASSERT_EQ(P.Diff(), "") << Label << ": final parse";
    ASSERT_EQ(DiffShown(P.A, P.B), "") << Label;
}

TEST(HighlighterPassesParagraphs, RealHeadersGiveTheGeneralResult) {
    const String text = Headers(size_t(160) << 10);
    ASSERT_GT(text.size(), size_t(100000)) << "the compiler's C++ headers are needed";
    const uint32_t seed = BaseSeed();
    std::printf("HighlighterPassesParagraphs.RealHeaders seed %u (set KESTO_SEED to repeat)\n", seed);
    for (const TCase& c : Cases()) {
        TPair p(c);
        p.A.SetText(text);
        p.B.SetText(text);
        std::mt19937 rng(seed);
        RunScenario(p, rng, 1200, 30, std::string(c.Name) + " seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

TEST(HighlighterPassesParagraphs, RandomTextsGiveTheGeneralResult) {
    const uint32_t base = BaseSeed();
    std::printf("HighlighterPassesParagraphs.RandomTexts seed %u (set KESTO_SEED to repeat)\n", base);
    for (const TCase& c : Cases()) {
        for (uint32_t round = 0; round < 10; ++round) {
            const uint32_t seed = base + round;
            std::mt19937 rng(seed);
            TPair p(c);
            const String text = RandomText(rng, 400);
            p.A.SetText(text);
            p.B.SetText(text);
            RunScenario(p, rng, 30, 80, std::string(c.Name) + " seed " + std::to_string(seed));
            if (HasFatalFailure()) return;
        }
    }
}

// A highlighter without sections that says so for every paragraph.
class TPassAll : public TKestoHighlighter {
  public:
    using TKestoHighlighter::TKestoHighlighter;
    bool FindStart(TKestoNavigator*, TKestoNavigator*, int32_t) override {
        ++Starts;
        return false;
    }
    bool PassesParagraph(const DynInfoRec&, PCChar, int32_t, int32_t) override {
        ++Passed;
        return true;
    }
    int Starts = 0, Passed = 0;
};

TEST(HighlighterPassesParagraphs, TheEngineTakesTheAnswer) {
    TPassAll a(nullptr), b(nullptr);
    TKestoMemo ma(nullptr), mb(nullptr);
    ma.SetHighlighter(&a);
    mb.SetHighlighter(&b);
    const String text = u"one\r\ntwo\r\n\r\nfour";
    DynInfoRec fa, fb;
    {
        TGeneralWalk general;
        ma.SetText(text);
        kssParseStartStopNow(&ma, 3, fa);
    }
    mb.SetText(text);
    kssParseStartStopNow(&mb, 3, fb);
    // Only an edit's own re-parse, of the first line, still asks.
    EXPECT_EQ(a.Passed, 0);
    EXPECT_LE(b.Starts, 1);
    EXPECT_GE(b.Passed, 3);
    EXPECT_EQ(b.Starts + b.Passed, a.Starts);
    EXPECT_EQ(DiffParse(ma, mb, fa, fb), "");
    ma.SetHighlighter(nullptr);
    mb.SetHighlighter(nullptr);
}

TEST(HighlighterPassesParagraphs, OnlyClassesThatFindSectionsTheEnginesWayAreAsked) {
    // A sub-highlighter of a class of its own answers no: every line takes the general walk,
    // which asks it once per line either way.
    TPair p(Cases()[6]);
    const String text = u"int a;\r\nint b;\r\n/* c */\r\nint d;\r\n";
    p.A.SetText(text);
    p.B.SetText(text);
    p.Both([](TKestoMemo& M, DynInfoRec& F) { kssParseStartStopNow(&M, M.ParagraphCount() - 1, F); });
    ASSERT_EQ(p.Diff(), "");
    EXPECT_GE(p.CountsA.FindStart, 4);
    EXPECT_EQ(p.CountsB.FindStart, p.CountsA.FindStart);
}

TEST(HighlighterPassesParagraphs, PassedLinesInsideAndOutsideSectionsKeepTheirClasses) {
    TPair q(Cases()[0]);
    const String cpp = u"int a = 1;\r\n  # define X \"s\" // c\r\nchar c = 'x'; /* open\r\n still\r\n*/ int z;\r\n";
    q.A.SetText(cpp);
    q.B.SetText(cpp);
    q.Both([](TKestoMemo& M, DynInfoRec& F) { kssDoDynParse(&M, 0, M.ParagraphCount() - 1, false, F); });
    ASSERT_EQ(q.Diff(), "");
    EXPECT_EQ(ContextString(q.B, 0), "111.....5.");
    EXPECT_EQ(ContextString(q.B, 3), "333333");
    EXPECT_EQ(ContextString(q.B, 4).substr(0, 3), "33.");
}

}  // namespace
}  // namespace kesto::hilittest

namespace kesto::hilittest {
namespace {

// Which paragraphs the C++ highlighter parses in one walk, and what it hands back there.
TEST(HighlighterParsesParagraphs, TheCppHighlighterWalksLinesWhereNoSectionNests) {
    struct TRow {
        const char16_t* Line;
        bool Walked;
        size_t Codes;
        int32_t FirstOffset = 0;  // of the first code, where there is one
    };
    const TRow rows[] = {
        {u"int a = \"x\"; // c", true, 4, 8},  // a string, and a comment that ends with the line
        {u"char c = 'a'; /* b */ int d;", true, 4, 9},
        {u"int plain = 1;", true, 0},
        {u"  #include <bits/a.h>", true, 2},     // a directive, its code moved to the line start
        {u"#define S \"x\"", false, 0},         // a string inside a directive: the general walk
        {u"/* # in a comment */", true, 2},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(StringToUtf8(r.Line));
        TCPPHighlighter c(nullptr);
        TKestoMemo m(nullptr);
        m.SetText(String(u"x\r\n") + r.Line);
        m.SetHighlighter(&c);
        ASSERT_EQ(GetDynCount(*m.IParList()->getParPointers(1)), 0);
        std::vector<DynInfoRec> codes;
        EXPECT_EQ(c.ParseParagraph(&m, 1, 0, codes), r.Walked) << StringToUtf8(r.Line);
        EXPECT_EQ(codes.size(), r.Codes) << StringToUtf8(r.Line);
        if (!codes.empty()) {
            EXPECT_EQ(codes[0].DynOffset, r.FirstOffset);
        }
        // An application's handler is asked through the general walk only.
        c.OnStart = [](TObject*, TKestoNavigator*, TKestoNavigator*, int32_t, bool&) {};
        codes.clear();
        EXPECT_FALSE(c.ParseParagraph(&m, 1, 0, codes)) << StringToUtf8(r.Line);
        EXPECT_TRUE(codes.empty());
        m.SetHighlighter(nullptr);
    }
}

// A highlighter that parses every paragraph itself: the engine lays what it hands back.
class TOneCodePerLine : public TKestoHighlighter {
  public:
    using TKestoHighlighter::TKestoHighlighter;
    bool FindStart(TKestoNavigator*, TKestoNavigator*, int32_t) override {
        ++Starts;
        return false;
    }
    bool ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t, std::vector<DynInfoRec>& Codes) override {
        ++Walked;
        if (GetParLength(*Memo->IParList()->getParPointers(ParNb)) < 3) return true;
        DynInfoRec r;
        r.DynStyle = ksDynActive | ksDynLevelRecord;
        r.Level = 0;
        r.Context = 9;
        r.KeyIndex[0] = ksSSKeyIndex(0);
        r.DynOffset = 1;
        Codes.push_back(r);
        r.DynStyle = 0;
        r.Level = -1;
        r.Context = 0;
        r.KeyIndex[0] = 0;
        r.DynOffset = 2;
        Codes.push_back(r);
        return true;
    }
    int Starts = 0, Walked = 0;
};

TEST(HighlighterParsesParagraphs, TheEngineLaysTheCodesItIsHanded) {
    TOneCodePerLine h(nullptr);
    TKestoMemo m(nullptr);
    m.SetHighlighter(&h);
    m.SetText(u"abc\r\ndef\r\nghi");
    DynInfoRec f;
    kssParseStartStopNow(&m, 2, f);
    // The edit's own re-parse took the first line; the others are handed over.
    EXPECT_GE(h.Walked, 2);
    for (int32_t i = 1; i < 3; ++i) {
        pParInfo p = m.IParList()->getParPointers(i);
        ASSERT_EQ(GetDynCount(*p), 2) << i;
        EXPECT_EQ(p->ParExtra()->DynCodes[0].DynOffset, 1);
        EXPECT_EQ(p->ParExtra()->DynCodes[0].Context, 9);
        EXPECT_TRUE(p->ParState.Contains(kspSSDone));
    }
    EXPECT_EQ(ContextString(m, 1), ".9.");
    m.SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::hilittest

namespace kesto::hilittest {
namespace {

// What the quick answers keep from the lists lasts one parse run: a pair changed in place
// between two parses is read afresh by the next one.
TEST(HighlighterParsesParagraphs, APairChangedBetweenParsesIsReadAgain) {
    auto make = [](int32_t Scope) {
        auto h = std::make_unique<TExtHighlighter>(nullptr);
        TExtStartStopList* s = h->StartStopKeys();
        s->AddExStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 2, 0, 1, 0, -1, 0x80, {ssoParStop});
        s->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 5, Scope, 0, 0, -1, -1, {});
        return h;
    };
    const String text = u"a \"s\" <b>\r\n<c> x\r\nplain\r\n\"<e>\"";
    auto changed = make(2);  // "<" only inside strings
    auto fresh = make(0);
    auto mc = NewMemo(changed.get(), text);
    EXPECT_EQ(ContextString(*mc, 1), ".....");
    changed->StartStopKeys()->Items(1)->Scope = 0;
    mc->ReApplyKeywords();
    ParseAll(*mc);
    auto mf = NewMemo(fresh.get(), text);
    EXPECT_EQ(DiffShown(*mc, *mf), "");
    EXPECT_EQ(ContextString(*mc, 1), "555..");
    mc->SetHighlighter(nullptr);
    mf->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::hilittest
