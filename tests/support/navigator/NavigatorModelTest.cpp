// Navigator moves over a real text (a licence every Debian machine has) against a direct
// computation on the flat text, in which every paragraph break is the two characters CR LF.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/navigator/TestMemo.h"

namespace kesto::test {
namespace {

// Reads a long licence text, sets it in a control wrapped at 23 columns, and compares navigator
// moves, word motions and text reads with answers computed straight from the flat string. The
// loader drops each CR and writes each LF as CR LF, so an index in the string equals a position in
// the control. The fixture builds the model, gives the control the same text, random codes and
// wrapping, and stops if their counts differ. The random moves and word motions are then checked
// by ExpectAt, which derives paragraph, line, column and codes in force from the expected
// position.
String LoadLicence() {
    for (const char* Name : {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-2",
                             "/usr/share/common-licenses/Apache-2.0"}) {
        std::ifstream In(Name, std::ios::binary);
        // A file that cannot be opened leaves the stream failed, and the next name is tried.
        if (!In) continue;
        std::stringstream Data;
        Data << In.rdbuf();
        String Text;
        for (char16_t c : Utf8ToString(Data.str())) {
            if (c == u'\r') continue;
            if (c == u'\n')
                Text += u"\r\n";
            else
                Text += c;
        }
        return Text;
    }
    // Reached when none of the files opens; the length check in SetUp then fails.
    return String();
}

// The flat text with its paragraph and line structure computed directly.
struct Model {
    String Text;
    std::vector<int32_t> ParStart;   // position of each paragraph's first character
    std::vector<int32_t> LineStart;  // position of each display line's first character
    int32_t Columns = 0;

    explicit Model(String T, int32_t Cols) : Text(std::move(T)), Columns(Cols) {
        ParStart.push_back(0);
        // A break at i starts a paragraph at i + 2, so a text ending in CR LF has an empty last
        // paragraph at Size(). Writing the bound as i + 1 also keeps an empty text from wrapping
        // below zero.
        for (size_t i = 0; i + 1 < Text.size(); ++i)
            if (Text[i] == u'\r' && Text[i + 1] == u'\n') ParStart.push_back(int32_t(i + 2));
        for (size_t p = 0; p < ParStart.size(); ++p) {
            const int32_t Len = ParLen(int32_t(p));
            int32_t s = 0;
            // Runs at least once, so an empty paragraph still has one line. A length of 50 at 23
            // columns gives lines at 0, 23 and 46; a length of 46 gives 0 and 23, with no empty
            // third line.
            do {
                LineStart.push_back(ParStart[p] + s);
                s = std::min(Len, s + Columns);
            } while (s < Len);
        }
    }
    int32_t Size() const { return int32_t(Text.size()); }
    int32_t ParCount() const { return int32_t(ParStart.size()); }
    int32_t ParLen(int32_t p) const {
        // Takes off the CR and LF of the break; the last paragraph has none.
        const int32_t End = p + 1 < ParCount() ? ParStart[size_t(p + 1)] - 2 : Size();
        return End - ParStart[size_t(p)];
    }
    // The paragraph owning a position (its CR and LF included).
    int32_t ParOf(int32_t Pos) const {
        // Finds the first start beyond Pos and steps back one. With starts 0, 12 and 14, position
        // 12 gives index 2 and so paragraph 1.
        return int32_t(std::upper_bound(ParStart.begin(), ParStart.end(), Pos) - ParStart.begin()) - 1;
    }
    // The display line of a position: an offset exactly at a wrap point is on the later
    // line; the CR and LF of a break are on the paragraph's last line.
    int32_t LineOf(int32_t Pos) const {
        const int32_t p = ParOf(Pos);
        const int32_t First = FirstLineOf(p);
        const int32_t Last = p + 1 < ParCount() ? FirstLineOf(p + 1) - 1 : int32_t(LineStart.size()) - 1;
        // The search is confined to the paragraph's own lines. With lines at 0, 23 and 46 and a
        // length of 50, position 23 is on the second line and the LF at 51 is on the third.
        int32_t l = int32_t(std::upper_bound(LineStart.begin() + First, LineStart.begin() + Last + 1, Pos) -
                            LineStart.begin()) -
                    1;
        return std::max(l, First);
    }
    int32_t FirstLineOf(int32_t p) const {
        // Each paragraph start is also a line start, so the search hits it exactly.
        return int32_t(std::lower_bound(LineStart.begin(), LineStart.end(), ParStart[size_t(p)]) - LineStart.begin());
    }
    // The end of the text reads as CR, as the navigator reports it.
    Char At(int32_t Pos) const { return Pos < Size() ? Text[size_t(Pos)] : Char(13); }
    bool Del(const TksCharSet& D, int32_t Pos) const { return D[ksChar(At(Pos))]; }
    // Inside the paragraph text: not on the CR or LF of a break, not at the end.
    bool InPar(int32_t Pos) const { return Pos < Size() && Text[size_t(Pos)] != u'\r' && Text[size_t(Pos)] != u'\n'; }
    bool AtParStart(int32_t Pos) const { return Pos == 0 || Text[size_t(Pos - 1)] == u'\n'; }

    int32_t NextWord(const TksCharSet& D, int32_t p) const {
        // On a CR the move is just over the break, so it stops at the next paragraph even if that
        // begins with delimiters. Elsewhere it passes the rest of the word and then the
        // delimiters: in "ab  cd" it goes from 0 to 4.
        if (p < Size() && At(p) == 13) return p + 2;
        while (p < Size() && !Del(D, p)) ++p;
        while (p < Size() && Del(D, p)) ++p;
        return p;
    }
    int32_t PreviousWord(const TksCharSet& D, int32_t p) const {
        if (p == 0) return 0;
        // Steps back first, so that a start at the beginning of a word goes to the word before.
        --p;
        while (p > 0 && Del(D, p)) --p;
        bool Moved = false;
        while (p > 0 && !Del(D, p)) {
            --p;
            Moved = true;
        }
        // The loop ends one character too far left, on the delimiter, unless it reached the start
        // of the text. In "ab cd" from 5 it stops at 2 and the result is 3.
        return Moved && Del(D, p) ? p + 1 : p;
    }
    int32_t EndOfWord(const TksCharSet& D, int32_t p) const {
        while (InPar(p) && !Del(D, p)) ++p;
        return p;
    }
    int32_t StartOfWord(const TksCharSet& D, int32_t p) const {
        // The first loop goes back over delimiters but not past the paragraph start, so in "ab cd"
        // position 2 leads to 0. The second has no such bound: when the set lacks CR and LF they
        // count as word characters, and the walk goes on into the paragraph before.
        const int32_t From = p;
        while (!AtParStart(p) && Del(D, p)) --p;
        bool Moved = false;
        while (p > 0 && !Del(D, p)) {
            --p;
            Moved = true;
        }
        if (Moved && Del(D, p)) ++p;
        return std::min(p, From);
    }
    String WordAt(const TksCharSet& D, int32_t Pos) const {
        const int32_t p = ParOf(Pos);
        const int32_t Start = ParStart[size_t(p)], End = Start + ParLen(p);
        // A position on the break is drawn back to the end of the text in the paragraph. The word
        // then grows right and left from there, so in "ab cd" position 2, on the space, gives
        // "ab"; between two delimiters the result is empty.
        int32_t e = std::min(Pos, End);
        while (e < End && !Del(D, e)) ++e;
        int32_t s = e;
        while (s > Start && !Del(D, s - 1)) --s;
        return Text.substr(size_t(s), size_t(e - s));
    }
};

class NavigatorModel : public ::testing::Test {
protected:
    static constexpr int32_t Columns = 23;
    void SetUp() override {
        String Text = LoadLicence();
        // A fatal failure here keeps the test body from running, which would otherwise use an
        // unset M.
        ASSERT_GT(Text.size(), 10000u) << "no licence text found under /usr/share/common-licenses";
        M = std::make_unique<Model>(Text, Columns);
        Memo.SetTextCRLF(Text);
        const unsigned Seed = std::random_device{}();
        Rng.seed(Seed);
        // Kept in the test report as well as printed, so that a failing run can be repeated.
        RecordProperty("seed", int(Seed));
        std::printf("navigator model seed %u\n", Seed);
        // Dynamic codes in a third of the paragraphs.
        CodeOffsets.resize(size_t(M->ParCount()));
        for (int32_t p = 0; p < M->ParCount(); ++p) {
            if (Rng() % 3 != 0) continue;
            // One to three codes, possibly at the same offset. The offset may equal the length,
            // and the + 1 also avoids a remainder by zero for an empty paragraph.
            for (int n = 1 + int(Rng() % 3); n > 0; --n)
                CodeOffsets[size_t(p)].push_back(int32_t(Rng() % uint32_t(M->ParLen(p) + 1)));
            std::sort(CodeOffsets[size_t(p)].begin(), CodeOffsets[size_t(p)].end());
            std::vector<DynInfoRec> C;
            for (int32_t o : CodeOffsets[size_t(p)]) C.push_back(Code(o, ksDynActive, p));
            Memo.SetCodes(p, C);
        }
        Memo.WrapAll(Columns);
        Memo.SetWordWrap(true);
        // The tests map positions between the two sides, so text size, paragraphs and lines have
        // to agree before the first move.
        ASSERT_EQ(Memo.CharCount(), M->Size());
        ASSERT_EQ(Memo.ParagraphCount(), M->ParCount());
        ASSERT_EQ(Memo.LineCount(), int32_t(M->LineStart.size()));
    }
    int32_t RandomPos() { return std::uniform_int_distribution<int32_t>(0, M->Size())(Rng); }

    // Where a navigator is, checked against the model. Line is the expected display line
    // (-1: the line the position belongs to, a wrap point being on the later line).
    void ExpectAt(TKestoNavigator& N, int32_t Pos, const char* What, int32_t Line = -1) {
        SCOPED_TRACE(What);
        ASSERT_EQ(N.Pos(), Pos);
        const int32_t p = M->ParOf(Pos);
        if (Line < 0) Line = M->LineOf(Pos);
        ASSERT_EQ(N.ParNumber(), p) << Pos;
        ASSERT_EQ(N.ParOffset(), Pos - M->ParStart[size_t(p)]) << Pos;
        ASSERT_EQ(N.Text(), M->At(Pos)) << Pos;
        ASSERT_EQ(N.TrueLineNumber(), Line) << Pos;
        ASSERT_EQ(N.VisibleLineNumber(), Line) << Pos;
        // Counted from the expected line, so at a wrap point the column is 23 on the earlier line
        // and 0 on the later one.
        ASSERT_EQ(N.Col(), Pos - M->LineStart[size_t(Line)]) << Pos;
        // Codes standing exactly at the navigator are not yet in force.
        const auto& Offs = CodeOffsets[size_t(p)];
        // Counts the codes strictly before the navigator: with offsets 3, 7 and 7, offset 7 gives
        // 1.
        const int32_t k = int32_t(std::lower_bound(Offs.begin(), Offs.end(), Pos - M->ParStart[size_t(p)]) - Offs.begin());
        ASSERT_EQ(N.DynNb(), k) << Pos;
        ASSERT_EQ(N.pDynAttr(), k == 0 ? &ksDefaultDynInfo : &GetDynArray(*N.Par())[size_t(k - 1)]) << Pos;
    }

    TTestMemo Memo;
    std::unique_ptr<Model> M;
    std::vector<std::vector<int32_t>> CodeOffsets;  // per paragraph
    std::mt19937 Rng;
};

TEST_F(NavigatorModel, RandomMovesByPositionParagraphOffsetAndLine) {
    TKestoNavigator* N = new TKestoNavigator(&Memo);
    std::uniform_int_distribution<int> Op(0, 6);
    for (int Step = 0; Step < 20000; ++Step) {
        int32_t Expected = 0, Line = -1;
        switch (Op(Rng)) {
            case 0:  // anywhere
                Expected = RandomPos();
                N->SetPos(Expected);
                break;
            case 1: {  // a short step forward, through the incremental caches
                // Both calls fill their caches, so SetPos starts with a known line and code number
                // to carry forward.
                N->ParLine();
                N->DynNb();
                Expected = std::min(M->Size(), N->Pos() + std::uniform_int_distribution<int32_t>(0, 30)(Rng));
                N->SetPos(Expected);
                break;
            }
            case 2: {  // a short step back
                Expected = std::max(0, N->Pos() - std::uniform_int_distribution<int32_t>(0, 30)(Rng));
                N->SetPos(Expected);
                break;
            }
            case 3: {
                const int32_t p = std::uniform_int_distribution<int32_t>(0, M->ParCount() - 1)(Rng);
                N->setParNb(p);
                Expected = M->ParStart[size_t(p)];
                break;
            }
            case 4: {
                const int32_t p = N->ParNumber();
                const int32_t o = std::uniform_int_distribution<int32_t>(0, 80)(Rng);
                // Must be read before the move, since it decides which side of a wrap point the
                // navigator will be on.
                const bool LineKnown = N->CachedParLine() != -1;
                N->setParOffset(o);
                Expected = M->ParStart[size_t(p)] + std::min(o, M->ParLen(p));
                // With the line known, an offset at a wrap point stays on the earlier line.
                const int32_t l = M->LineOf(Expected);
                // With lines at 0, 23 and 46, offset 23 is expected on the first line at column 23
                // if the line was known, and on the second at column 0 if not. A paragraph's first
                // line is left out because no wrap point precedes it.
                if (LineKnown && M->LineStart[size_t(l)] == Expected && l > M->FirstLineOf(p)) Line = l - 1;
                break;
            }
            case 5: {
                // Goes past the last line on purpose; the expected result is then the start of the
                // last line.
                const int32_t l = std::uniform_int_distribution<int32_t>(0, int32_t(M->LineStart.size()) + 5)(Rng);
                if (Step % 2)
                    N->SetLineNb(l);
                else
                    N->setVisibleLineNumber(l);
                Expected = M->LineStart[size_t(std::min<int32_t>(l, int32_t(M->LineStart.size()) - 1))];
                break;
            }
            case 6: {  // a column in the current line
                const int32_t l = M->LineOf(N->Pos());
                const int32_t Start = M->LineStart[size_t(l)];
                const int32_t p = M->ParOf(Start);
                // The line ends where the next one begins if both are in one paragraph, otherwise
                // before the CR of the break.
                const int32_t Stop = size_t(l + 1) < M->LineStart.size() && M->ParOf(M->LineStart[size_t(l + 1)]) == p
                                         ? M->LineStart[size_t(l + 1)]
                                         : M->ParStart[size_t(p)] + M->ParLen(p);
                // Columns up to 26 exceed the width of 23, so the stop at the line's end is
                // reached too.
                const int32_t c = std::uniform_int_distribution<int32_t>(0, Columns + 3)(Rng);
                N->SetColNb(c);
                Expected = std::min(Start + c, Stop);
                // The line stays even at its end (a wrap point).
                ASSERT_EQ(N->ParLine(), l - M->FirstLineOf(p));
                // Has to follow the line check above. At a wrap point the navigator still holds
                // the earlier line, and dropping the cache lets ExpectAt find the later one, as
                // LineOf does.
                N->InvalidateDynAndLine();
                break;
            }
        }
        ExpectAt(*N, Expected, "after a move", Line);
        // Forgets an earlier line kept at a wrap point. The column case takes the current line
        // from LineOf, which would differ from the navigator's.
        if (Line >= 0) N->InvalidateDynAndLine();
        // A failed assertion inside ExpectAt returns from that helper alone, so the loop has to be
        // ended here.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "step " << Step;
            return;
        }
    }
}

TEST_F(NavigatorModel, WordMotionsAndWordsAgreeWithTheText) {
    TKestoNavigator* N = new TKestoNavigator(&Memo);
    // The middle set has just the space, which makes CR and LF word characters and lets words run
    // across breaks.
    const TksCharSet Dels[] = {Memo.Delimiters(), ksCharSet(u" "), ksCharSet(u" \r\n.,()")};
    for (int Step = 0; Step < 6000; ++Step) {
        const TksCharSet& D = Dels[Step % 3];
        const int32_t From = RandomPos();
        // Together with Step % 3 this goes through all 15 pairs of set and motion in every 15
        // steps.
        const int Kind = (Step / 3) % 5;
        N->SetPos(From);
        int32_t Expected = 0;
        switch (Kind) {
            case 0:
                N->ToNextWord(D);
                Expected = M->NextWord(D, From);
                break;
            case 1:
                N->ToPreviousWord(D);
                Expected = M->PreviousWord(D, From);
                break;
            case 2:
                N->ToEndOfWord(D);
                Expected = M->EndOfWord(D, From);
                break;
            case 3:
                N->ToStartOfWord(D);
                Expected = M->StartOfWord(D, From);
                break;
            case 4:
                if (From < M->Size()) {
                    // Word takes no set and is compared using the control's own delimiters. It
                    // must also leave the navigator where it was, hence the expected position
                    // From.
                    ASSERT_EQ(N->Word(), M->WordAt(Memo.Delimiters(), From)) << From;
                }
                Expected = From;
                break;
        }
        ASSERT_EQ(N->Pos(), Expected) << "kind " << Kind << " from " << From;
        ExpectAt(*N, Expected, "after a word motion");
        if (HasFatalFailure()) return;
    }
}

TEST_F(NavigatorModel, WalkingWordByWordCoversTheWholeText) {
    TKestoNavigator* N = new TKestoNavigator(&Memo);
    const TksCharSet& D = Memo.Delimiters();
    int32_t Expected = 0, Steps = 0;
    // No SetPos between the steps: each motion starts where the last one ended, so state left
    // behind by one would show in the next.
    while (Expected < M->Size()) {
        N->ToNextWord(D);
        Expected = M->NextWord(D, Expected);
        ASSERT_EQ(N->Pos(), Expected);
        ++Steps;
    }
    // Guards against a walk that covers the text in a few large jumps.
    EXPECT_GT(Steps, 1000);
    while (Expected > 0) {
        N->ToPreviousWord(D);
        Expected = M->PreviousWord(D, Expected);
        ASSERT_EQ(N->Pos(), Expected);
    }
}

TEST_F(NavigatorModel, TextCopiesAgreeWithTheText) {
    TKestoNavigator* N = new TKestoNavigator(&Memo);
    // Holds the longest copy and its terminating null. It is reused without clearing, and the
    // comparison below reads up to the null, so a missing terminator would let older text show
    // through.
    std::vector<char16_t> Buf(size_t(M->Size()) + 2);
    for (int Step = 0; Step < 3000; ++Step) {
        const int32_t From = RandomPos();
        // Every tenth step may ask for as much as the whole text, mostly running past its end.
        const int32_t Len = std::uniform_int_distribution<int32_t>(0, Step % 10 == 0 ? M->Size() : 300)(Rng);
        N->SetPos(From);
        const int32_t Got = N->GetTextBuf(Buf.data(), Len);
        // substr shortens at the end of the text in the same way the copy has to, so the returned
        // count can be less than Len.
        const String Expected = M->Text.substr(size_t(From), size_t(Len));
        ASSERT_EQ(Got, int32_t(Expected.size()));
        ASSERT_EQ(String(Buf.data()), Expected) << From << " " << Len;
    }
}

TEST_F(NavigatorModel, DisplayLinesReadBackTheText) {
    TKestoNavigator* N = new TKestoNavigator(&Memo);
    for (size_t l = 0; l < M->LineStart.size(); ++l) {
        N->SetLineNb(int32_t(l));
        ASSERT_EQ(N->Pos(), M->LineStart[l]);
        const int32_t p = M->ParOf(M->LineStart[l]);
        // Line has to give the text without its break, so the last line of a paragraph ends before
        // the CR and an empty paragraph reads as an empty string.
        const int32_t End = l + 1 < M->LineStart.size() && M->ParOf(M->LineStart[l + 1]) == p
                                ? M->LineStart[l + 1]
                                : M->ParStart[size_t(p)] + M->ParLen(p);
        ASSERT_EQ(N->Line(), M->Text.substr(size_t(M->LineStart[l]), size_t(End - M->LineStart[l]))) << l;
    }
}

}  // namespace
}  // namespace kesto::test
