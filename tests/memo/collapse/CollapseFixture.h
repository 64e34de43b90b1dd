// Helpers of the folding tests: a control with a window (so that lines wrap), and a direct
// computation of what the store must hold from its block levels and dynamic codes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "highlighters/ExtHilit.h"
#include "memo/KestoMemo.h"
#include "support/store/StyleCursor.h"

namespace kesto::collapsetest {

inline std::unique_ptr<TKestoMemo> WindowedMemo(bool Wrap, int W = 260, int H = 200) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetUpdateMode(umImmediate);
    m->SetWordWrap(Wrap);
    m->Font()->SetName(u"DejaVu Sans");
    m->Font()->SetSize(10);
    m->SetBounds(0, 0, W, H);
    m->SetScrollTime(0);
    m->HandleNeeded();
    return m;
}

// Collapsible { } sections and /* */ comments, the way an application asks for foldable
// braces: a brace opens at the top level and inside braces (context 7), a comment too; inside
// a comment nothing opens.
inline std::unique_ptr<TExtHighlighter> BraceHighlighter(TKestoMemo& m) {
    auto h = std::make_unique<TExtHighlighter>(nullptr);
    TExtStartStopList* ss = h->StartStopKeys();
    for (int32_t Scope : {0, 7}) {
        ss->AddExStartStopKey(u"{", u"}", {}, {}, 7, Scope, 1, 0, clNone, clNone, {ssoCollapsible});
        ss->AddExStartStopKey(u"/*", u"*/", {}, {kfsItalic}, 8, Scope, 1, 0, clNone, 0x008000,
                              {ssoCollapsible});
    }
    m.SetHighlighter(h.get());
    m.ReApplyKeywords();
    return h;
}

// A static block as paragraph numbers.
struct TBlock {
    int32_t Start, Stop, Level;
    bool Collapsed;
};

// The static blocks as the block states of the paragraphs describe them. Fails the test
// when the levels do not nest (a block's start and end levels disagree with its
// neighbours) or when the paragraphs of one block disagree about its collapsed flag.
inline std::vector<TBlock> BlocksFromRecords(TParagraphsList* L) {
    std::vector<TBlock> Done, Open;
    int32_t Prev = 0;
    for (int32_t i = 0; i < L->Count(); ++i) {
        const ParInfo& P = *L->ParAt(i);
        const int32_t Lv = GetParLevel(P), S = kssGetParBlockStartLevel(P),
                      E = kssGetParBlockEndLevel(P);
        EXPECT_EQ(S, Prev) << "start level of paragraph " << i;
        EXPECT_LE(S, Lv);
        EXPECT_LE(E, Lv);
        for (int32_t l = S + 1; l <= Lv; ++l) Open.push_back({i, -1, l, kssGetParCollapsed(P, l)});
        for (const TBlock& b : Open)
            EXPECT_EQ(kssGetParCollapsed(P, b.Level), b.Collapsed)
                << "flag of level " << b.Level << " at " << i;
        while (!Open.empty() && Open.back().Level > E) {
            Open.back().Stop = i;
            Done.push_back(Open.back());
            Open.pop_back();
        }
        Prev = E;
    }
    EXPECT_TRUE(Open.empty()) << "blocks left open at the end of the text";
    EXPECT_EQ(Prev, 0);
    return Done;
}

// Paragraphs hidden by the static blocks: inside a collapsed block, not its first.
inline std::vector<bool> StaticHidden(int32_t n, const std::vector<TBlock>& Blocks) {
    std::vector<bool> h(size_t(n), false);
    for (const TBlock& b : Blocks)
        if (b.Collapsed)
            for (int32_t i = b.Start + 1; i <= b.Stop; ++i) h[size_t(i)] = true;
    return h;
}

// Paragraphs hidden by collapsed dynamic ranges: a range opens where the collapse level
// rises and ends in the paragraph where it drops below its level again (that paragraph is
// folded too); its first paragraph stays visible.
inline std::vector<bool> DynamicHidden(TParagraphsList* L) {
    const int32_t n = L->Count();
    std::vector<bool> h(size_t(n), false);
    struct TOpen {
        int32_t Par, Level;
        bool Collapsed;
    };
    std::vector<TOpen> Open;
    auto Close = [&](const TOpen& o, int32_t End) {
        if (o.Collapsed)
            for (int32_t i = o.Par + 1; i <= End; ++i) h[size_t(i)] = true;
    };
    for (int32_t p = 0; p < n; ++p)
        for (const DynInfoRec& c : GetDynArray(*L->ParAt(p))) {
            const int32_t l = DynToCollapseLevel(c);
            while (!Open.empty() && Open.back().Level > l) {
                Close(Open.back(), p);
                Open.pop_back();
            }
            if (l > (Open.empty() ? 0 : Open.back().Level))
                Open.push_back({p, l, c.CollpsState.Contains(ksdCollapsed)});
        }
    while (!Open.empty()) {
        Close(Open.back(), n - 1);
        Open.pop_back();
    }
    return h;
}

// The block state of paragraphs From..To for failure messages.
inline std::string Describe(TParagraphsList* L, int32_t From, int32_t To) {
    std::string r;
    for (int32_t i = std::max(From, 0); i <= std::min(To, L->Count() - 1); ++i) {
        const ParInfo& P = *L->ParAt(i);
        r += "\n  par " + std::to_string(i) + ": level " + std::to_string(GetParLevel(P)) +
             " start " + std::to_string(kssGetParBlockStartLevel(P)) + " end " +
             std::to_string(kssGetParBlockEndLevel(P)) + " collapsed";
        for (int32_t l = 1; l <= GetParLevel(P); ++l)
            if (kssGetParCollapsed(P, l)) r += " " + std::to_string(l);
        r += P.ParState.Contains(kspHidden) ? " hidden" : "";
    }
    return r;
}

inline String LineText(const ParInfo& P, int32_t Line) {
    const LineInfo li = ksParLine(P, Line);
    return String(P.ParText + li.Start, P.ParText + li.Stop);
}

// Everything that follows from which paragraphs are hidden: marks, StartLine, both line
// counts, true and visible line numbers of every line both ways, and the Lines view.
inline void CheckLines(TKestoMemo& m, const std::vector<bool>& Hidden, const std::string& Where) {
    SCOPED_TRACE(Where);
    TParagraphsList* L = m.IParList();
    const int32_t n = L->Count();
    ASSERT_EQ(int32_t(Hidden.size()), n);
    int32_t v = 0, t = 0;
    TKestoNavigator Nav(&m);
    std::vector<String> Expected;
    for (int32_t i = 0; i < n; ++i) {
        const ParInfo& P = *L->ParAt(i);
        ASSERT_EQ(P.ParState.Contains(kspHidden), Hidden[size_t(i)])
            << "hidden mark of paragraph " << i << Describe(L, i - 3, i + 3);
        ASSERT_EQ(int32_t(P.StartLine), v) << "StartLine of paragraph " << i;
        const int32_t lc = GetLineCount(P);
        for (int32_t j = 0; j < lc; ++j) {
            Nav.SetPos(P.StartOffset + ksParLine(P, j).Start);
            Nav.SetParLine(j);
            ASSERT_EQ(Nav.GetParNb(), i);
            EXPECT_EQ(Nav.IsVisible(), !Hidden[size_t(i)]);
            EXPECT_EQ(Nav.GetLineNb(), t + j) << "true line of paragraph " << i << " line " << j;
            EXPECT_EQ(Nav.getVisibleLineNumber(), v + (Hidden[size_t(i)] ? 0 : j));
            TKestoNavigator Back(&m);
            Back.SetLineNb(t + j);
            EXPECT_EQ(Back.GetParNb(), i) << "paragraph of true line " << t + j;
            EXPECT_EQ(Back.GetParLine(), j);
            Expected.push_back(LineText(P, j));
        }
        if (!Hidden[size_t(i)]) v += lc;
        t += lc;
    }
    EXPECT_EQ(L->fVisibleLineCount, v);
    EXPECT_EQ(L->fTrueLineCount, t);
    TStrings* Lines = m.Lines();
    int32_t Count = t;
    if (Expected.back().empty()) --Count;
    ASSERT_EQ(Lines->Count(), Count);
    for (int32_t k = 0; k < Count; ++k)
        ASSERT_EQ(Lines->Get(k), Expected[size_t(k)]) << "Lines[" << k << "]";
}

}  // namespace kesto::collapsetest
