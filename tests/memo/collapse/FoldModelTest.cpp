// Random folding against a direct computation: static blocks are kept in a list beside the
// control and compared with the paragraphs' block states; after every step the hidden
// marks, StartLine, line counts, line numbers and the Lines view are computed afresh from
// the blocks and the dynamic codes and compared with what the store holds.

#include <algorithm>
#include <random>

#include "CollapseFixture.h"

namespace kesto::collapsetest {
namespace {

// Gives 0 to MaxWords words of 2 to 8 lowercase letters joined by single spaces, so it never
// brings a break, brace or comment mark of its own. With MaxWords 0 the result is empty, but one
// number is still drawn from rng.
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

// Takes copies and sorts both by the same key, so the order in which blocks were added does not
// count, while a duplicate or a differing fold state does.
bool SameBlocks(std::vector<TBlock> a, std::vector<TBlock> b) {
    auto key = [](const TBlock& x) { return std::tuple(x.Start, x.Level, x.Stop, x.Collapsed); };
    auto less = [&](const TBlock& x, const TBlock& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (key(a[i]) != key(b[i])) return false;
    return true;
}

// Both ends of a block belong to it: for a block 4..6 the paragraphs 4, 5 and 6 all count. Outside
// every block the level is 0.
int32_t LevelAt(const std::vector<TBlock>& B, int32_t p) {
    int32_t l = 0;
    for (const TBlock& b : B)
        if (b.Start <= p && p <= b.Stop) l = std::max(l, b.Level);
    return l;
}

// The innermost block containing p, or null.
const TBlock* Innermost(const std::vector<TBlock>& B, int32_t p) {
    const TBlock* r = nullptr;
    for (const TBlock& b : B)
        if (b.Start <= p && p <= b.Stop && (!r || b.Level > r->Level)) r = &b;
    return r;
}

// A random range that nests: inside the innermost block at its start, not cutting a
// deeper block in two. False when none starts at s.
bool PickRange(const std::vector<TBlock>& B, int32_t n, std::mt19937& rng, int32_t& s, int32_t& e) {
    // A block spans at least two paragraphs; the test also keeps the modulo below from dividing by
    // zero when n is 1.
    if (n < 2) return false;
    s = int32_t(rng() % unsigned(n - 1));
    const int32_t lv = LevelAt(B, s);
    // The new block would get level lv + 1, so 31 is the deepest level ever asked for.
    if (lv + 1 >= 32) return false;
    const TBlock* In = Innermost(B, s);
    const int32_t Bound = In ? In->Stop : n - 1;
    std::vector<int32_t> ok;
    // When s is the last paragraph of its innermost block, Bound equals s, no candidate is tried
    // and the function returns false.
    for (int32_t c = s + 1; c <= Bound; ++c) {
        bool cuts = false;
        // With s = 3 and a deeper block 5..9, the ends 5 to 8 would cut that block and are
        // refused; 4 stays in front of it and 9 takes it in whole.
        for (const TBlock& b : B)
            if (b.Level > lv && b.Start > s && b.Start <= c && b.Stop > c) cuts = true;
        if (!cuts) ok.push_back(c);
    }
    if (ok.empty()) return false;
    e = ok[rng() % ok.size()];
    return true;
}

// Deeper blocks wholly inside the new range are dropped, not moved one level down. With 2..10 at
// level 1 and 4..6 at level 2, making 3..8 erases 4..6 and adds 3..8 at level 2, unfolded.
void ModelMake(std::vector<TBlock>& B, int32_t s, int32_t e) {
    const int32_t lv = LevelAt(B, s);
    std::erase_if(B, [&](const TBlock& b) { return b.Level > lv && b.Start > s && b.Stop <= e; });
    B.push_back({s, e, lv + 1, false});
}

// Removes the innermost block at p together with all blocks nested in it; outside every block
// nothing happens.
void ModelRemove(std::vector<TBlock>& B, int32_t p) {
    const TBlock* In = Innermost(B, p);
    if (!In) return;
    // A copy is needed because In points into B, and erase_if moves the elements while the
    // predicate still compares against them.
    const TBlock X = *In;
    std::erase_if(B, [&](const TBlock& b) {
        return b.Level >= X.Level && b.Start >= X.Start && b.Stop <= X.Stop;
    });
}

// Replaces a random stretch of text (inside, around or across blocks) by a random text
// with up to two breaks.
std::string RandomEdit(TKestoMemo& m, std::mt19937& rng) {
    const int32_t Count = m.CharCount();
    int32_t a = int32_t(rng() % unsigned(Count + 1));
    int32_t len = int32_t(rng() % 40);
    if (a + len > Count) len = Count - a;
    String t = Words(rng, 3);
    // Keep the text from shrinking away under the deletions.
    const int breaks = int(rng() % 3) + (m.ParagraphCount() < 24 ? 2 : 0);
    for (int k = 0; k < breaks; ++k) t.insert(size_t(rng() % (t.size() + 1)), u"\r\n");
    TKestoNavigator A(&m), Z(&m);
    A.SetPos(a);
    Z.SetPos(a + len);
    // Built before the edit, because the paragraph numbers and offsets describe the text as it
    // was.
    const std::string What = "edit " + std::to_string(A.GetParNb()) + ":" +
                             std::to_string(A.GetOffset()) + " .. " + std::to_string(Z.GetParNb()) +
                             ":" + std::to_string(Z.GetOffset()) + ", " + std::to_string(breaks) +
                             " breaks";
    m.SetSelStart(a);
    m.SetSelLength(len);
    m.SetSelText(t);
    return What;
}

class StaticFoldModel : public ::testing::TestWithParam<bool> {};

// Each step does one operation on the control and the same on the list B, then compares the two.
// The parameter is word wrap; the fixed seeds make a failing step repeatable.
TEST_P(StaticFoldModel, RandomBlocksFoldsAndEditsAgreeWithTheBlockList) {
    const bool Wrap = GetParam();
    auto m = WindowedMemo(Wrap);
    std::mt19937 rng(Wrap ? 7 : 11);
    String Text;
    // Every fifth paragraph is empty, and with the closing "end" the text starts with 37
    // paragraphs.
    for (int i = 0; i < 36; ++i) Text += Words(rng, i % 5 == 0 ? 0 : 18) + u"\r\n";
    Text += u"end";
    m->SetText(Text);
    TParagraphsList* L = m->IParList();
    std::vector<TBlock> B;
    int Folds = 0, Hides = 0;
    for (int step = 0; step < 500; ++step) {
        SCOPED_TRACE(step);
        const int32_t n = L->Count();
        // Of the 13 values, 0 to 2 make a block, 3 removes one, 4 to 6 fold, 7 and 8 unfold, 9 to
        // 11 edit the text and 12 folds or unfolds all.
        const unsigned op = rng() % 13;
        std::string What;
        if (op == 12) {
            const bool c = rng() % 2 != 0, Inners = rng() % 2 != 0;
            L->CollapseExpandAll(c, Inners);
            for (TBlock& b : B)
                if (Inners || b.Level == 1) b.Collapsed = c;
            What = std::string(c ? "collapse" : "expand") + " all" + (Inners ? " levels" : "");
        } else if (op < 3) {
            int32_t s, e;
            if (!PickRange(B, n, rng, s, e)) continue;
            L->MakeCollapsibleBlock(s, e);
            ModelMake(B, s, e);
            What = "make " + std::to_string(s) + ".." + std::to_string(e);
        } else if (op < 4) {
            const int32_t p = int32_t(rng() % unsigned(n));
            L->RemoveCollapsibleBlock(p);
            ModelRemove(B, p);
            What = "remove at " + std::to_string(p);
        } else if (op < 9) {
            if (B.empty()) continue;
            TBlock& b = B[rng() % B.size()];
            const bool c = op < 7;
            // Taken while B still holds the old fold state. The call must return true exactly when
            // some hidden mark changes, so folding a block that is already folded has to return
            // false.
            const std::vector<bool> Before = StaticHidden(n, B);
            const bool Changed = L->CollapseExpandBlock(b.Start, b.Level, c);
            b.Collapsed = c;
            EXPECT_EQ(Changed, Before != StaticHidden(n, B)) << "result of folding";
            Folds += c;
            What = (c ? "collapse " : "expand ") + std::to_string(b.Start) + " level " +
                   std::to_string(b.Level);
        } else {
            What = RandomEdit(*m, rng);
            // The model does not predict how an edit reshapes blocks, so the list is read back
            // from the records and later steps build on it. After an edit it is therefore
            // CheckLines that carries the step.
            B = BlocksFromRecords(L);
        }
        What += " (step " + std::to_string(step) + ")";
        ASSERT_TRUE(SameBlocks(BlocksFromRecords(L), B)) << What;
        // The count is read again because an edit may have changed it since n was taken.
        const std::vector<bool> H = StaticHidden(L->Count(), B);
        Hides += int(std::count(H.begin(), H.end(), true));
        CheckLines(*m, H, What);
        // A failure inside CheckLines does not leave this function by itself; stopping here keeps
        // the first bad step from being buried under its consequences.
        if (HasFatalFailure() || HasFailure()) return;
    }
    // These bounds show that the random run really exercised folding. Hides adds up over the
    // steps, so one paragraph hidden for ten checked steps counts ten times.
    EXPECT_GT(Folds, 50);
    EXPECT_GT(Hides, 200);
    // Unfolding everything gives back every line.
    for (const TBlock& b : B) L->CollapseExpandBlock(b.Start, b.Level, false);
    CheckLines(*m, std::vector<bool>(size_t(L->Count()), false), "all unfolded");
    EXPECT_EQ(L->fVisibleLineCount, L->fTrueLineCount);
}

INSTANTIATE_TEST_SUITE_P(WordWrap, StaticFoldModel, ::testing::Values(false, true),
                         [](const auto& I) {
                             return I.param ? std::string("On") : std::string("Off");
                         });

// Dynamic ranges: { } and /* */ sections that fold; edits re-parse them.
String BraceText(std::mt19937& rng, int Pars) {
    String t;
    // Number of braces still open, at most 5. Openers come twice as often as closers, and what is
    // left open at the end is closed in paragraphs of its own, so the text starts out balanced.
    int depth = 0;
    for (int i = 0; i < Pars; ++i) {
        String p = Words(rng, 12);
        const unsigned r = rng() % 6;
        if (r < 2 && depth < 5) {
            p += u" {";
            ++depth;
        } else if (r == 2 && depth > 0) {
            p = u"} " + p;
            --depth;
        }
        t += p + u"\r\n";
    }
    while (depth-- > 0) t += u"}\r\n";
    return t + u"end";
}

// OpeningPositions and the hidden marks are read from stored codes, so the whole text has to be
// parsed before either is used.
void FullParse(TKestoMemo& m) {
    m.DoDynParse(0, m.ParagraphCount() - 1, true);
}

// Positions just after the opening codes of collapsible ranges.
std::vector<int32_t> OpeningPositions(TKestoMemo& m) {
    std::vector<int32_t> r;
    TParagraphsList* L = m.IParList();
    for (int32_t p = 0; p < L->Count(); ++p)
        for (const DynInfoRec& c : GetDynArray(*L->ParAt(p)))
            if (c.IsActive() && c.CollpsState.Contains(ksdCollapsible))
                r.push_back(L->ParAt(p)->StartOffset + c.DynOffset);
    return r;
}

// The pieces include lone openers and closers, so the text may become unbalanced. The empty piece
// makes a pure deletion, or no change at all when len is 0.
void RandomBraceEdit(TKestoMemo& m, std::mt19937& rng) {
    static const char16_t* Bits[] = {u"{",    u"}", u"/*",    u"*/",   u"x",
                                     u"\r\n", u"",  u"{\r\n", u"\r\n}"};
    const int32_t Count = m.CharCount();
    const int32_t a = int32_t(rng() % unsigned(Count + 1));
    const int32_t len = std::min<int32_t>(int32_t(rng() % 12), Count - a);
    m.SetSelStart(a);
    m.SetSelLength(len);
    m.SetSelText(Bits[rng() % std::size(Bits)]);
}

TEST(DynamicFoldModel, RandomFoldsAndEditsAgreeWithTheCodes) {
    auto m = WindowedMemo(false);
    auto h = BraceHighlighter(*m);
    std::mt19937 rng(3);
    m->SetText(BraceText(rng, 60));
    FullParse(*m);
    TParagraphsList* L = m->IParList();
    int Folded = 0;
    int WrappedSteps = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Folds made without word wrap stay while lines wrap; only new folds are refused.
        if (step % 80 == 79) m->SetWordWrap(!m->WordWrap());
        // Wrap is switched at steps 79, 159, 239, 319 and 399, which leaves it on for 161 of the
        // 400 steps.
        const bool Wrapped = m->WordWrap();
        // Counts a step only if some paragraph really takes more than one line, not merely because
        // the option is on.
        WrappedSteps += Wrapped && L->fTrueLineCount > L->Count();
        const unsigned op = rng() % 10;
        std::string What;
        TKestoNavigator Nav(m.get());
        if (op < 4) {
            const auto O = OpeningPositions(*m);
            if (O.empty()) continue;
            Nav.SetPos(O[rng() % O.size()]);
            Nav.RightOfDyn();
            const bool Done = Nav.Collapse(false);
            // While word wrap is on, Collapse must report false; with wrap off either result is
            // accepted, since there may be nothing to fold at that place.
            EXPECT_TRUE(!Wrapped || !Done) << "refused while lines wrap";
            Folded += Done;
            What = "collapse at " + std::to_string(Nav.Pos());
        } else if (op < 5) {
            Nav.SetPos(int32_t(rng() % unsigned(m->CharCount() + 1)));
            const bool Done = Nav.Collapse(true);
            EXPECT_TRUE(!Wrapped || !Done) << "refused while lines wrap";
            Folded += Done;
            What = "collapse outer at " + std::to_string(Nav.Pos());
        } else if (op < 7) {
            Nav.SetPos(int32_t(rng() % unsigned(m->CharCount() + 1)));
            if (op == 5)
                Nav.Expand(true);
            else
                Nav.ExpandAllLevels();
            What = "expand at " + std::to_string(Nav.Pos());
        } else {
            RandomBraceEdit(*m, rng);
            What = "edit";
        }
        // Done after folds as well as edits, so that DynamicHidden works from codes that cover the
        // whole text.
        FullParse(*m);
        CheckLines(*m, DynamicHidden(L), What + " (step " + std::to_string(step) + ")");
        if (HasFatalFailure() || HasFailure()) return;
    }
    EXPECT_GT(Folded, 40);
    EXPECT_GT(WrappedSteps, 100);
    // Unfolding everything gives back every line.
    for (int32_t p = 0; p < L->Count(); ++p) {
        TKestoNavigator Nav(m.get());
        Nav.setParNb(p);
        // A paragraph with 2 codes has 3 places to stand, before, between and after them, hence
        // the inclusive bound.
        for (int32_t k = 0; k <= GetDynCount(*L->ParAt(p)); ++k) {
            Nav.setDynNb(k);
            Nav.ExpandAllLevels();
        }
    }
    CheckLines(*m, std::vector<bool>(size_t(L->Count()), false), "all unfolded");
}

// The control's fold-all and unfold-all walk the codes once; the result must be what the
// navigator gives when it folds or unfolds at every opening code in text order, from any
// mix of folded and unfolded ranges: hidden marks, StartLine, line counts and the collapsed
// mark of every code and start attribute.
void NavigatorPass(TKestoMemo& m, bool Collapse, bool Inners) {
    TParagraphsList* L = m.IParList();
    TKestoNavigator Nav(&m);
    // Collapse level after the previous code, carried across paragraph ends. A code that raises it
    // opens a range.
    int32_t c = 0;
    for (int32_t p = 0; p < L->Count(); ++p)
        for (int32_t k = 0; k < GetDynCount(*L->ParAt(p)); ++k) {
            const int32_t l = DynToCollapseLevel(GetDynArray(*L->ParAt(p))[size_t(k)]);
            // For the levels 1, 2, 1, 0 the first two codes are openings; the third is at level 1
            // too but comes down from 2. Without Inners only the first is acted on.
            if (l > c && (Inners || l == 1)) {
                Nav.setParNb(p);
                Nav.setDynNb(k + 1);
                if (Collapse)
                    Nav.Collapse(false);
                else
                    Nav.Expand(false);
            }
            // Updated for skipped codes too, otherwise the return from level 2 to 1 would look
            // like an opening.
            c = l;
        }
}

// Puts the state into one text, a line per paragraph, so two controls compare with a single
// equality. "3h7:S.C" reads: paragraph 3, hidden, StartLine 7, start attribute collapsed, first
// code not collapsed, second collapsed.
std::string FoldState(TKestoMemo& m) {
    TParagraphsList* L = m.IParList();
    std::string r;
    for (int32_t p = 0; p < L->Count(); ++p) {
        const ParInfo& P = *L->ParAt(p);
        r += std::to_string(p) + (P.ParState.Contains(kspHidden) ? "h" : "v") + std::to_string(P.StartLine) + ":";
        r += GetStartDynAttrib(P)->CollpsState.Contains(ksdCollapsed) ? "S" : "s";
        for (const DynInfoRec& c : GetDynArray(P)) r += c.CollpsState.Contains(ksdCollapsed) ? 'C' : '.';
        r += '\n';
    }
    return r + "visible " + std::to_string(L->fVisibleLineCount);
}

TEST(DynamicFoldModel, FoldAllInOnePassEqualsTheNavigatorAtEveryOpening) {
    int Changed = 0;
    for (unsigned Seed = 1; Seed <= 12; ++Seed)
        for (const bool Collapse : {true, false})
            for (const bool Inners : {true, false}) {
                SCOPED_TRACE("seed " + std::to_string(Seed) + (Collapse ? " fold" : " unfold") +
                             (Inners ? " every level" : " level 1"));
                // Seeded anew in each of the four variants, so all of them start from the same
                // text and the same folds for a given seed.
                std::mt19937 rng(Seed);
                const String Text = BraceText(rng, 50);
                auto a = WindowedMemo(false), b = WindowedMemo(false);
                auto ha = BraceHighlighter(*a), hb = BraceHighlighter(*b);
                a->SetText(Text);
                b->SetText(Text);
                FullParse(*a);
                FullParse(*b);
                // Some ranges folded beforehand, the same in both.
                const auto O = OpeningPositions(*a);
                for (size_t i = 0; i < O.size(); ++i) {
                    // Drawn once per opening, outside the loop over the two controls, so both get
                    // the same folds, at about a third of the openings.
                    if (rng() % 3) continue;
                    for (TKestoMemo* m : {a.get(), b.get()}) {
                        TKestoNavigator Nav(m);
                        Nav.SetPos(O[i]);
                        Nav.RightOfDyn();
                        Nav.Collapse(false);
                    }
                }
                // Unless both start alike, the comparison after the pass would say nothing about
                // the pass.
                ASSERT_EQ(FoldState(*a), FoldState(*b));
                const std::string Before = FoldState(*a);
                if (Collapse)
                    a->CollapseAll(Inners, false, true);
                else
                    a->ExpandAll(Inners, false, true);
                b->BeginUpdate();
                NavigatorPass(*b, Collapse, Inners);
                b->EndUpdate();
                EXPECT_EQ(FoldState(*a), FoldState(*b));
                // Counts the runs in which the pass had something to do; more than 30 of the 48
                // (12 seeds, two directions, two depths) must.
                Changed += FoldState(*a) != Before;
                CheckLines(*a, DynamicHidden(a->IParList()), "after the pass");
                a->CheckIntegrity();
                // Detached while everything is still alive: ha and hb are declared after the
                // controls and so are destroyed before them.
                a->SetHighlighter(nullptr);
                b->SetHighlighter(nullptr);
            }
    EXPECT_GT(Changed, 30);
}

}  // namespace
}  // namespace kesto::collapsetest
