// Edits of a text of thousands of paragraphs, which the store keeps in many record blocks
// with a count each: Return, Backspace at a line start, pastes of many lines and deletions
// across many paragraphs, between folded static blocks, with and without word wrap. After
// every step the offsets, StartLine, both line counts and the hidden marks are computed
// afresh and compared with what the store keeps, and the true and visible numbers of the
// lines of some paragraphs are checked both ways (of every line once at the end).

#include <algorithm>
#include <random>

#include "CollapseFixture.h"
#include "platform/controls/Messages.h"

namespace kesto::collapsetest {
namespace {

String Words(std::mt19937& rng, int MaxWords) {
    String s;
    const int n = int(rng() % unsigned(MaxWords + 1));
    for (int w = 0; w < n; ++w) {
        if (!s.empty()) s += u' ';
        const int len = 2 + int(rng() % 7);
        for (int k = 0; k < len; ++k) s += Char(u'a' + rng() % 26);
    }
    return s;
}

String Lines(std::mt19937& rng, int Count) {
    String t;
    for (int i = 0; i < Count; ++i) {
        if (i > 0) t += u"\r\n";
        t += Words(rng, 9);
    }
    return t;
}

// A new level-1 block over paragraphs that lie in no block yet.
bool MakeTopBlock(TParagraphsList* L, std::mt19937& rng) {
    const int32_t n = L->Count();
    const int32_t s = int32_t(rng() % unsigned(n - 1));
    const int32_t e = std::min(n - 1, s + 1 + int32_t(rng() % 700));
    for (int32_t p = s; p <= e; ++p)
        if (GetParLevel(*L->ParAt(p)) != 0) return false;
    L->MakeCollapsibleBlock(s, e);
    return true;
}

// Offset of a paragraph's start, and of a place between two of its words.
int32_t ParStart(TKestoMemo& m, int32_t Par) { return m.IParList()->ParAt(Par)->StartOffset; }
int32_t WordGap(TKestoMemo& m, int32_t Par, std::mt19937& rng) {
    const String s = m.getParString(Par);
    std::vector<int32_t> gaps{0, int32_t(s.size())};
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == u' ') gaps.push_back(int32_t(i));
    return ParStart(m, Par) + gaps[rng() % gaps.size()];
}

// One random edit; returns what it did and the change of the paragraph count it must make.
std::string RandomEdit(TKestoMemo& m, std::mt19937& rng, int32_t& ParChange) {
    const int32_t n = m.ParagraphCount();
    const int32_t p = int32_t(rng() % unsigned(n));
    const unsigned kind = rng() % 10;
    if (kind < 4) {
        m.SetSelStart(WordGap(m, p, rng));
        m.SetSelTextBuf(u"\r\n");
        ParChange = 1;
        return "Return in paragraph " + std::to_string(p);
    }
    if (kind < 7 && p > 0) {
        m.SetSelStart(ParStart(m, p));
        m.Perform(WM_KEYDOWN, VK_BACK, 0);
        ParChange = -1;
        return "Backspace at the start of paragraph " + std::to_string(p);
    }
    if (kind < 8 || n < 3000) {
        const int Count = 50 + int(rng() % 2000);
        m.SetSelStart(WordGap(m, p, rng));
        m.SetSelTextBuf(Lines(rng, Count).c_str());
        ParChange = Count - 1;
        return "paste of " + std::to_string(Count) + " lines into paragraph " + std::to_string(p);
    }
    const int32_t q = std::min(n - 1, p + 1 + int32_t(rng() % 1000));
    const int32_t a = WordGap(m, p, rng), z = WordGap(m, q, rng);
    m.SetSelStart(a);
    m.SetSelLength(z - a);
    m.SetSelTextBuf(u"");
    ParChange = -(q - p);
    return "deletion from paragraph " + std::to_string(p) + " to " + std::to_string(q);
}

// True and visible numbers of the lines of some paragraphs, both ways, against the numbers
// counted from the start (TrueStart: the true line of each paragraph's first line).
void CheckSomeLines(TKestoMemo& m, const std::vector<bool>& Hidden, const std::vector<int32_t>& TrueStart,
                    std::mt19937& rng) {
    TParagraphsList* L = m.IParList();
    for (int k = 0; k < 12; ++k) {
        const int32_t i = int32_t(rng() % unsigned(L->Count()));
        const ParInfo& P = *L->ParAt(i);
        for (int32_t j = 0; j < GetLineCount(P); ++j) {
            const int32_t Line = TrueStart[size_t(i)] + j;
            TKestoNavigator Nav(&m);
            Nav.SetPos(P.StartOffset + ksParLine(P, j).Start);
            Nav.SetParLine(j);
            ASSERT_EQ(Nav.GetParNb(), i);
            ASSERT_EQ(Nav.GetLineNb(), Line) << "true line of paragraph " << i << " line " << j;
            ASSERT_EQ(Nav.getVisibleLineNumber(), P.StartLine + (Hidden[size_t(i)] ? 0 : j));
            TKestoNavigator Back(&m);
            Back.SetLineNb(Line);
            ASSERT_EQ(Back.GetParNb(), i) << "paragraph of true line " << Line;
            ASSERT_EQ(Back.GetParLine(), j);
        }
    }
}

// Steps per run; fewer under the sanitizers, which slow every check down tenfold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSteps = 50;
#else
constexpr int kSteps = 160;
#endif

class ManyBlocksEdit : public ::testing::TestWithParam<bool> {};

TEST_P(ManyBlocksEdit, CountersAndOffsetsStayExact) {
    const bool Wrap = GetParam();
    auto m = WindowedMemo(Wrap);
    m->SetOptions(m->Options() - TKestoMemoOptions{ksoAutoIndent, ksoDiscardTrailingSpaces, ksoBackIndent});
    std::mt19937 rng(Wrap ? 29 : 31);
    m->SetText(Lines(rng, 4000));
    TParagraphsList* L = m->IParList();
    ASSERT_TRUE(L->Packed());
    int Folds = 0, Edits = 0;
    int32_t MinCount = L->Count();
    for (int step = 0; step < kSteps; ++step) {
        std::string What;
        const unsigned op = rng() % 8;
        if (op < 1) {
            if (!MakeTopBlock(L, rng)) continue;
            What = "make block";
        } else if (op < 3) {
            const std::vector<TBlock> B = BlocksFromRecords(L);
            if (B.empty()) continue;
            const TBlock& b = B[rng() % B.size()];
            L->CollapseExpandBlock(b.Start, b.Level, !b.Collapsed);
            Folds += !b.Collapsed;
            What = (b.Collapsed ? "expand " : "collapse ") + std::to_string(b.Start);
        } else {
            const int32_t Before = m->ParagraphCount();
            int32_t Change = 0;
            What = RandomEdit(*m, rng, Change);
            ++Edits;
            EXPECT_EQ(m->ParagraphCount() - Before, Change) << What;
        }
        MinCount = std::min(MinCount, L->Count());
        What += " (step " + std::to_string(step) + ")";
        SCOPED_TRACE(What);
        EXPECT_NO_THROW(m->CheckIntegrity());
        const std::vector<TBlock> B = BlocksFromRecords(L);
        const std::vector<bool> H = StaticHidden(L->Count(), B);
        int32_t v = 0, t = 0;
        std::vector<int32_t> TrueStart(size_t(L->Count()));
        for (int32_t i = 0; i < L->Count(); ++i) {
            const ParInfo& P = *L->ParAt(i);
            ASSERT_EQ(P.ParState.Contains(kspHidden), bool(H[size_t(i)])) << "hidden mark of paragraph " << i;
            ASSERT_EQ(int32_t(P.StartLine), v) << "StartLine of paragraph " << i;
            TrueStart[size_t(i)] = t;
            if (!H[size_t(i)]) v += GetLineCount(P);
            t += GetLineCount(P);
        }
        ASSERT_EQ(L->fVisibleLineCount, v);
        ASSERT_EQ(L->fTrueLineCount, t);
        CheckSomeLines(*m, H, TrueStart, rng);
        if (HasFatalFailure() || HasFailure()) return;
    }
    CheckLines(*m, StaticHidden(L->Count(), BlocksFromRecords(L)), "at the end");
    EXPECT_FALSE(L->Packed());
    EXPECT_GT(Edits, kSteps / 2);
    EXPECT_GT(Folds, 0);
    EXPECT_GT(MinCount, L->ElementsPerBuffer()) << "the text always spanned several record blocks";
    if (Wrap) {
        EXPECT_GT(L->fTrueLineCount, L->Count());
    }
}

INSTANTIATE_TEST_SUITE_P(WordWrap, ManyBlocksEdit, ::testing::Values(false, true),
                         [](const auto& I) { return I.param ? std::string("On") : std::string("Off"); });

}  // namespace
}  // namespace kesto::collapsetest
