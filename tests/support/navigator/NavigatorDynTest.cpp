// Dynamic-code walking, adding and removing codes, and the attribute in force.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tests/support/navigator/TestMemo.h"

namespace kesto::test {
namespace {

// Drives one navigator through four short paragraphs whose dynamic codes stand at known positions,
// and checks the position, the number of codes in force and the context after moves and edits.
// That number counts the codes of the paragraph the navigator has passed, so one position can go
// with several numbers: offset 5 of the first paragraph goes with 1, 2 or 3. SetPos coming from
// elsewhere arrives left of the codes at its target, while the walking calls can stop between
// them. The last test swaps the fixed text for random paragraphs and keeps a paragraph and code
// number that the walk must match.
class NavigatorDyn : public ::testing::Test {
protected:
    void SetUp() override {
        // Paragraph starts: 0, 12, 14, 24.
        Memo.SetParagraphs({u"0123456789", u"", u"abcdefgh", u"last one"});
        // Two codes share offset 5, so the position alone cannot tell which of them is in force.
        Memo.SetCodes(0, {Code(2, ksDynActive, 1), Code(5, ksDynActive, 2), Code(5, ksDynActive, 3)});
        // These stand at positions 14 and 20. The first is at the very start of its paragraph, and
        // the second has style byte 0, which makes it inactive.
        Memo.SetCodes(2, {Code(0, ksDynActive, 4), Code(6, 0, 5)});
    }
    TTestMemo Memo;
    // Built with the fixture, before SetUp supplies the text. Memo must stay declared above it,
    // because the constructor receives its address.
    TKestoNavigator* Nav = new TKestoNavigator(&Memo);
};

TEST_F(NavigatorDyn, CodesStandingAtTheNavigatorAreNotYetInForce) {
    // At 5 just the code at 2 counts, and at 6 the two codes at 5 count as well, giving 3.
    // Position 11 is the LF of the first break and still belongs to paragraph 0. At 21 both codes
    // of paragraph 2 are passed, but the second is inactive, so the context is 0.
    const struct {
        int32_t Pos, DynNb, Context;
    } Cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 1}, {5, 1, 1}, {6, 3, 3}, {11, 3, 3}, {14, 0, 0}, {15, 1, 4}, {21, 2, 0}};
    for (const auto& C : Cases) {
        Nav->SetPos(C.Pos);
        EXPECT_EQ(Nav->DynNb(), C.DynNb) << C.Pos;
        // An inactive record (style byte 0) reports no context even though it holds one.
        EXPECT_EQ(Nav->Context(), C.Context) << C.Pos;
        // DynAttr carries the context stored in the record, even where Context reports 0 for an
        // inactive one: at 21 it is 5.
        EXPECT_EQ(Nav->DynAttr().Context, C.DynNb == 0 ? 0 : Nav->pDynAttr()->Context);
    }
}

TEST_F(NavigatorDyn, RightOfDynAndAdvanceDynPassTheCodesAtTheNavigator) {
    Nav->SetPos(5);
    // Passes one of the two codes at 5, so the number goes from 1 to 2 while the position stays.
    EXPECT_TRUE(Nav->AdvanceDyn());
    EXPECT_EQ(Nav->DynNb(), 2);
    EXPECT_EQ(Nav->Context(), 2);
    Nav->SetPos(5);
    Nav->RightOfDyn();
    EXPECT_EQ(Nav->DynNb(), 3);
    // With 3 codes in force none is left to pass, and the failed call must not move the navigator.
    EXPECT_FALSE(Nav->AdvanceDyn());
    EXPECT_EQ(Nav->Pos(), 5);
}

TEST_F(NavigatorDyn, SetDynNbStandsRightOfTheCode) {
    Nav->SetPos(9);
    // Moves back from 9 to the offset of the second code. The third code is at the same offset but
    // stays out of force, so the number is 2 and not 3.
    Nav->setDynNb(2);
    EXPECT_EQ(Nav->Pos(), 5);
    EXPECT_EQ(Nav->DynNb(), 2);
    EXPECT_EQ(Nav->Context(), 2);
    Nav->setDynNb(4);  // beyond the codes: no effect
    EXPECT_EQ(Nav->Pos(), 5);
    // Zero has no code to stand beside, so it means the start of the paragraph.
    Nav->setDynNb(0);
    EXPECT_EQ(Nav->Pos(), 0);
    EXPECT_EQ(Nav->DynNb(), 0);
}

TEST_F(NavigatorDyn, NextDynThenPreviousDynReturnsToTheStart) {
    const struct {
        // The start must be right of a code, because PreviousDyn lands there or at a paragraph
        // start; from 9 the round trip would not end at 9. In the second case both steps stay at
        // position 5 and just the number changes, 2 to 3 and back.
        int32_t Par, DynNb, Pos;
    } Starts[] = {{0, 1, 2}, {0, 2, 5}, {2, 1, 14}};
    for (const auto& S : Starts) {
        Nav->setParNb(S.Par);
        Nav->setDynNb(S.DynNb);  // right of a code
        ASSERT_EQ(Nav->Pos(), S.Pos);
        ASSERT_TRUE(Nav->NextDyn());
        ASSERT_TRUE(Nav->PreviousDyn());
        EXPECT_EQ(Nav->Pos(), S.Pos);
        EXPECT_EQ(Nav->ParNumber(), S.Par);
        EXPECT_EQ(Nav->DynNb(), S.DynNb);
    }
}

TEST_F(NavigatorDyn, ForwardToDynStopsAtMaxWithoutMoving) {
    Nav->SetPos(6);
    EXPECT_FALSE(Nav->ForwardToDyn(13));  // the next code is at 14
    EXPECT_EQ(Nav->Pos(), 6);
    EXPECT_EQ(Nav->DynNb(), 3);
    // The limit is inclusive, and the search crosses the empty paragraph at 12.
    EXPECT_TRUE(Nav->ForwardToDyn(14));
    EXPECT_EQ(Nav->Pos(), 14);
    EXPECT_EQ(Nav->ParNumber(), 2);
    EXPECT_EQ(Nav->DynNb(), 0);  // the code is just to its right
    // -1 means the line within the paragraph is not known; it is not carried into the new
    // paragraph.
    EXPECT_EQ(Nav->CachedParLine(), -1);
    EXPECT_TRUE(Nav->ForwardToDyn(14));  // already there
    EXPECT_EQ(Nav->Pos(), 14);
    Nav->SetPos(1);
    EXPECT_TRUE(Nav->ForwardToDyn(2));
    EXPECT_EQ(Nav->Pos(), 2);
}

TEST_F(NavigatorDyn, ForwardToDynSearchesTheLastParagraph) {
    Memo.SetCodes(3, {Code(4, ksDynActive, 9)});
    Nav->SetPos(22);
    // Position 22 is past both codes of paragraph 2, so the search must enter the last paragraph,
    // where offset 4 is position 28. ForwardToDyn stops left of the code, whereas NextDyn below
    // stops right of it and has context 9 in force.
    ASSERT_TRUE(Nav->ForwardToDyn(INT32_MAX));
    EXPECT_EQ(Nav->Pos(), 28);
    EXPECT_EQ(Nav->ParNumber(), 3);
    EXPECT_EQ(Nav->DynNb(), 0);
    Nav->SetPos(22);
    ASSERT_TRUE(Nav->NextDyn());
    EXPECT_EQ(Nav->Pos(), 28);
    EXPECT_EQ(Nav->Context(), 9);
    ASSERT_TRUE(Nav->PreviousDyn());  // back to the start of the last paragraph
    EXPECT_EQ(Nav->Pos(), 24);
    EXPECT_EQ(Nav->DynNb(), 0);
}

TEST_F(NavigatorDyn, BackToDynStopsAtMinWithoutMoving) {
    Nav->SetPos(24);
    EXPECT_FALSE(Nav->BackToDyn(21));  // the code before is at 20
    EXPECT_EQ(Nav->Pos(), 24);
    // The lower limit is inclusive too: 21 failed above, 20 succeeds.
    EXPECT_TRUE(Nav->BackToDyn(20));
    EXPECT_EQ(Nav->Pos(), 20);
    EXPECT_EQ(Nav->DynNb(), 1);  // the code is to its right
    EXPECT_TRUE(Nav->BackToDyn(0));
    EXPECT_EQ(Nav->Pos(), 14);
    EXPECT_TRUE(Nav->BackToDyn(0));  // over the empty paragraph
    EXPECT_EQ(Nav->Pos(), 5);
    // Going back stops left of the last code at 5, so the other code there is still in force.
    EXPECT_EQ(Nav->DynNb(), 2);
    Nav->SetPos(1);
    EXPECT_FALSE(Nav->BackToDyn(0));
    EXPECT_EQ(Nav->Pos(), 1);
}

TEST_F(NavigatorDyn, AddDynPutsTheCodeInForceAtTheNavigator) {
    Nav->SetPos(5);
    // Offset 99 lies outside the ten-character paragraph. AddDyn replaces it with the navigator's
    // own offset, 5, and keeps the other fields.
    DynInfoRec R = Code(99, ksDynActive | 0x01, 7);
    R.Level = 3;
    Nav->AddDyn(R);
    EXPECT_EQ(Nav->DynNb(), 2);
    EXPECT_EQ(Nav->Context(), 7);
    const auto C = GetDynArray(Memo.ParRec(0));
    ASSERT_EQ(C.size(), 4u);
    EXPECT_EQ(C[1].DynOffset, 5);  // before the codes already standing at 5
    EXPECT_EQ(C[1].Level, 3);
    EXPECT_EQ(C[2].Context, 2);
    // A compact paragraph becomes extended.
    ASSERT_FALSE(Memo.ParRec(3).HasExtra());
    // Position 27 is offset 3 of the paragraph that starts at 24, which is the offset the stored
    // code must get.
    Nav->SetPos(27);
    Nav->AddDyn(Code(0, ksDynActive, 8));
    EXPECT_TRUE(Memo.ParRec(3).HasExtra());
    EXPECT_EQ(Nav->Context(), 8);
    EXPECT_EQ(GetDynArray(Memo.ParRec(3))[0].DynOffset, 3);
}

TEST_F(NavigatorDyn, RemoveDynNeedsACodeAtTheNavigator) {
    Nav->SetPos(5);
    // Asks for the line first, so that there is a cached value for RemoveDyn to drop.
    Nav->ParLine();
    Nav->RemoveDyn();
    EXPECT_EQ(Nav->DynNb(), 1);
    EXPECT_EQ(Nav->CachedParLine(), -1);
    ASSERT_EQ(GetDynCount(Memo.ParRec(0)), 2);
    // The code removed is the first one right of the navigator, context 2; the one with context 3
    // moves up to index 1.
    EXPECT_EQ(GetDynArray(Memo.ParRec(0))[1].Context, 3);
    // No code stands at offset 4. The code at 2, though in force there, does not count as being at
    // the navigator.
    Nav->SetPos(4);
    try {
        Nav->RemoveDyn();
        FAIL() << "no error raised";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Internal KestoMemo error");
    }
    Nav->SetPos(30);  // a compact paragraph without codes
    EXPECT_THROW(Nav->RemoveDyn(), EKestoMemoError);
}

TEST_F(NavigatorDyn, TheAttributeInForceIsFetchedWithinTheCodesThatExist) {
    Nav->SetPos(8);
    // Reading the number here makes sure 3 is cached before the codes are cut to one.
    ASSERT_EQ(Nav->DynNb(), 3);
    // Codes disappear behind the navigator's back (as a store edit may do before the
    // navigators are told): the cached number is clamped when the record is fetched.
    Memo.ParRec(0).ParExtra()->DynCodes.resize(1);
    EXPECT_EQ(Nav->pDynAttr(), &GetDynArray(Memo.ParRec(0))[0]);
    EXPECT_EQ(Nav->Context(), 1);
    EXPECT_EQ(Nav->DynNb(), 1);
    Memo.ParRec(0).ParExtra()->DynCodes.clear();
    // With no codes left the number clamps to 0 and the default record is in force. Neither walk
    // then finds a code to pass, since this is also the first paragraph.
    EXPECT_EQ(Nav->pDynAttr(), &ksDefaultDynInfo);
    EXPECT_FALSE(Nav->PreviousDyn());
    EXPECT_FALSE(Nav->AdvanceDyn());
}

TEST_F(NavigatorDyn, CollapseLevelsOfTheNavigatorsLine) {
    // Dynamic ranges: level 1 from offset 2, level 2 (collapsed) from 5, back to 0 at 8.
    Memo.SetParagraphs({u"0123456789", u"abc"});
    DynInfoRec Open1 = Code(2), Open2 = Code(5), Close = Code(8, 0);
    Open1.CollpsLevel = 1;
    Open1.CollpsState = {ksdCollapsible};
    Open2.CollpsLevel = 2;
    Open2.CollpsState = {ksdCollapsible, ksdCollapsed};
    Memo.SetCodes(0, {Open1, Open2, Close});
    Memo.WrapAll(4);  // lines 0-4, 4-8, 8-10
    int32_t S = -1, E = -1, B = -1;
    Nav->SetPos(1);
    EXPECT_FALSE(Nav->GetCollapseLevels(S, E, B));
    EXPECT_EQ((std::vector<int32_t>{S, E, B}), (std::vector<int32_t>{0, 1, 1}));
    Nav->SetPos(6);
    EXPECT_TRUE(Nav->GetCollapseLevels(S, E, B));
    EXPECT_EQ((std::vector<int32_t>{S, E, B}), (std::vector<int32_t>{1, 2, 2}));
    // Static blocks: a level-2 paragraph whose level-1 block is collapsed.
    pParInfo P = &Memo.ParRec(1);
    SetParLevel(*P, 2);
    SetParCollapsed(*P, 1, true);
    Nav->setParNb(1);
    EXPECT_TRUE(Nav->GetCollapseLevels(S, E, B));
    EXPECT_EQ(B, 1);
}

// The code walk as a state machine over (paragraph, codes in force), against random codes.
TEST(NavigatorDynModel, RandomWalksVisitEveryCodeInOrder) {
    const unsigned Seed = std::random_device{}();
    // Each run draws a new seed; the printed value is what lets a failing run be repeated.
    std::printf("dynamic-code walk seed %u\n", Seed);
    std::mt19937 Rng(Seed);
    TTestMemo Memo;
    std::vector<String> Pars;
    for (int i = 0; i < 60; ++i) Pars.push_back(String(size_t(Rng() % 12), u'x'));
    Memo.SetParagraphs(Pars);
    std::vector<std::vector<int32_t>> Off(Pars.size());
    int32_t Total = 0;
    for (size_t p = 0; p < Pars.size(); ++p) {
        // Leaves about a third of the paragraphs without codes, so that the walk has to cross
        // gaps, sometimes several paragraphs long.
        if (Rng() % 3 == 0) continue;
        const int n = int(Rng() % 4);
        // The offset may equal the length, which puts a code at the end of the text, and
        // duplicates are kept. Sorting then makes index k - 1 the last of k codes in force.
        for (int i = 0; i < n; ++i) Off[p].push_back(int32_t(Rng() % (Pars[p].size() + 1)));
        std::sort(Off[p].begin(), Off[p].end());
        std::vector<DynInfoRec> C;
        for (int32_t o : Off[p]) C.push_back(Code(o, ksDynActive, Total++));
        if (!C.empty()) Memo.SetCodes(int32_t(p), C);
    }
    auto Start = [&](size_t p) { return Memo.ParRec(int32_t(p)).StartOffset; };
    auto Count = [&](size_t p) { return int32_t(Off[p].size()); };
    TKestoNavigator* N = new TKestoNavigator(&Memo);

    size_t q = 0;  // model state: paragraph q with k codes in force
    int32_t k = 0;
    auto ExpectState = [&](const char* What) {
        ASSERT_EQ(N->ParNumber(), int32_t(q)) << What;
        ASSERT_EQ(N->DynNb(), k) << What;
        // With no code in force the walk rests at the paragraph start, otherwise at the offset of
        // the last code passed.
        ASSERT_EQ(N->Pos(), Start(q) + (k == 0 ? 0 : Off[q][size_t(k - 1)])) << What;
        ASSERT_EQ(N->pDynAttr(), k == 0 ? GetStartDynAttrib(Memo.ParRec(int32_t(q)))
                                        : &GetDynArray(Memo.ParRec(int32_t(q)))[size_t(k - 1)]);
    };
    for (int Step = 0; Step < 5000; ++Step) {
        const int Op = int(Rng() % 5);
        if (Op == 0) {
            const int32_t Pos = int32_t(Rng() % uint32_t(Memo.CharCount() + 1));
            // Setting the position it has leaves a navigator right of the codes it passed.
            if (Pos == N->Pos()) continue;
            N->SetPos(Pos);
            q = size_t(N->ParNumber());
            k = 0;
            while (k < Count(q) && Off[q][size_t(k)] < Pos - Start(q)) ++k;
            ASSERT_EQ(N->DynNb(), k);
            // Brings the navigator to a resting place of the walk. With codes at offsets 2 and 5
            // and a jump to offset 4, k is 1 and the navigator goes back to offset 2; with k at 0
            // it goes to the paragraph start below.
            if (k > 0) N->setDynNb(k);  // right of the code, as the walk leaves it
            ASSERT_EQ(N->Pos(), Start(q) + (k == 0 ? Pos - Start(q) : Off[q][size_t(k - 1)]));
            if (k == 0) N->setParOffset(0);
            continue;
        }
        if (Op <= 2) {
            bool Expected = true;
            if (k < Count(q)) {
                ++k;
            } else {
                size_t r = q + 1;
                while (r < Pars.size() && Count(r) == 0) ++r;
                if (r < Pars.size()) {
                    q = r;
                    // Entering a later paragraph passes its first code at once, so k is 1 and not
                    // 0.
                    k = 1;
                } else {
                    Expected = false;
                }
            }
            ASSERT_EQ(N->NextDyn(), Expected);
            ExpectState("NextDyn");
        } else {
            bool Expected = true;
            if (k > 0) {
                --k;
            } else {
                size_t r = q;
                while (r > 0 && Count(r - 1) == 0) --r;
                if (r > 0) {
                    q = r - 1;
                    // Going back over the last code takes it out of force: a paragraph with 3
                    // codes is entered with k at 2, at the offset of its second code.
                    k = Count(q) - 1;
                } else {
                    Expected = false;
                }
            }
            ASSERT_EQ(N->PreviousDyn(), Expected);
            // Runs after a failed step too, where q and k are unchanged, so it also shows that
            // failure leaves the navigator in place.
            ExpectState("PreviousDyn");
        }
    }
}

}  // namespace
}  // namespace kesto::test
