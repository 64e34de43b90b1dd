// The views Paragraphs (index = paragraph) and Lines (index = display line).
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"

#include "LoadSaveFixture.h"

namespace kesto::lstest {
namespace {

// With wrapping off, a display line and a paragraph are the same thing, so both views can be
// checked against the same indexes.
class ViewsTest : public ::testing::Test {
protected:
    TViewMemo Memo;
    void SetUp() override { Memo.SetWordWrap(false); }
};

TEST_F(ViewsTest, ParagraphCountHidesTheFinalEmptyParagraph) {
    EXPECT_EQ(Memo.Paras.Count(), 0);
    EXPECT_EQ(Memo.Lines.Count(), 0);
    // The text has two paragraphs, "a" and an empty one, but the view counts one.
    Memo.SetTextBuf(u"a\r\n");
    EXPECT_EQ(Memo.Paras.Count(), 1);
    EXPECT_EQ(Memo.Paras.Strings(0), u"a");
    // The new item takes the place of the hidden empty paragraph, index 1, and the text still ends
    // with a break.
    EXPECT_EQ(Memo.Paras.Add(u"b"), 1);
    EXPECT_EQ(Memo.AllText(), u"a\r\nb\r\n");
    Memo.SetTextBuf(u"a");
    EXPECT_EQ(Memo.Paras.Add(u"b"), 1);
    // Without a final break beforehand, adding writes one in front of the new item and none behind
    // it.
    EXPECT_EQ(Memo.AllText(), u"a\r\nb");
    EXPECT_EQ(Memo.Lines.Count(), 2);
}

TEST_F(ViewsTest, ParagraphEditsChangeTheTextAsStated) {
    struct Case {
        const char* Name;
        // The edits go through the TStrings base, so they exercise the view as any caller that
        // knows just the general list would.
        std::function<void(TStrings&)> Edit;
        String Want;
    } Cases[] = {
        {"put", [](TStrings& s) { s.SetStrings(1, u"B"); }, u"a\r\nB\r\nc"},
        {"put with a break splits", [](TStrings& s) { s.SetStrings(0, u"x\ry"); }, u"x\r\ny\r\nb\r\nc"},
        {"put at the count appends", [](TStrings& s) { s.SetStrings(3, u"d"); }, u"a\r\nb\r\nc\r\nd"},
        {"delete middle", [](TStrings& s) { s.Delete(1); }, u"a\r\nc"},
        {"delete last keeps its break", [](TStrings& s) { s.Delete(2); }, u"a\r\nb\r\n"},
        {"insert before", [](TStrings& s) { s.Insert(0, u"z"); }, u"z\r\na\r\nb\r\nc"},
        {"insert at the end", [](TStrings& s) { s.Insert(3, u"z"); }, u"a\r\nb\r\nc\r\nz"},
        {"add", [](TStrings& s) { s.Add(u"d"); }, u"a\r\nb\r\nc\r\nd"},
        {"text", [](TStrings& s) { s.SetText(u"q\nr"); }, u"q\r\nr"},
        {"clear", [](TStrings& s) { s.Clear(); }, u""},
    };
    for (auto& c : Cases) {
        // Each case starts from the same three paragraphs, so index 3 is the count and stands for
        // the place after the last one.
        Memo.SetTextBuf(u"a\r\nb\r\nc");
        c.Edit(Memo.Paras);
        EXPECT_EQ(Memo.AllText(), c.Want) << c.Name;
    }
}

TEST_F(ViewsTest, ParagraphIndexErrors) {
    Memo.SetTextBuf(u"a\r\nb");
    // Index 2 is left out on purpose: it equals the count, and SetStrings takes that as an append.
    // Get and Delete below reject it.
    for (int i : {-1, 3, 1000000}) {
        EXPECT_THROW(Memo.Paras.SetStrings(i, u"x"), ERangeError) << i;
        // EXPECT_THROW checks only the type, so the call is repeated to read the message.
        try {
            Memo.Paras.SetStrings(i, u"x");
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), u"List index out of bounds");
        }
    }
    EXPECT_THROW(Memo.Paras.Get(-1), ERangeError);
    EXPECT_THROW(Memo.Paras.Get(2), ERangeError);
    EXPECT_THROW(Memo.Paras.Delete(2), ERangeError);
    // None of the rejected calls may have changed the text.
    EXPECT_EQ(Memo.AllText(), u"a\r\nb");
}

TEST_F(ViewsTest, PutKeepsTheSelection) {
    Memo.SetTextBuf(u"one\r\ntwo\r\nthree");
    // "three" starts at offset 10, since each break counts as two characters, so the selection is
    // "re". Replacing "one" by "1" removes two characters in front of it and the start moves from
    // 12 to 10.
    Memo.SetSelStart(12);
    Memo.SetSelLength(2);
    Memo.Paras.SetStrings(0, u"1");
    EXPECT_EQ(Memo.SelStart(), 10);
    EXPECT_EQ(Memo.SelLength(), 2);
}

TEST_F(ViewsTest, ObjectsAreKeptNotOwned) {
    Memo.SetTextBuf(u"a\r\nb");
    // The object lives on the stack, so a view that tried to free it would break the test.
    TObject Obj;
    EXPECT_EQ(Memo.Paras.Objects(0), nullptr);
    EXPECT_EQ(Memo.Paras.Objects(1), nullptr);
    Memo.Paras.SetObjects(1, &Obj);
    EXPECT_EQ(Memo.Paras.Objects(1), &Obj);
    // The object pointer is held in the paragraph's extra record, which is created when needed.
    EXPECT_TRUE(Memo.IParList()->getParPointers(1)->HasExtra());
}

TEST_F(ViewsTest, AssignFromAPlainListCopiesStringsAndObjects) {
    TStringList List;
    TObject O1, O2;
    List.AddObject(u"first \u263A\U0001F600", &O1);
    // This single item contains a break and becomes two paragraphs, so the object of list item 2
    // is found at paragraph 3.
    List.Add(u"two\r\nlines");
    List.AddObject(String(u"codes \x02\x01 kept"), &O2);
    List.Add(u"");
    Memo.Paras.Assign(&List);
    // Every item is followed by a break, the empty last one too, which explains the two breaks at
    // the end.
    EXPECT_EQ(Memo.AllText(), String(u"first \u263A\U0001F600\r\ntwo\r\nlines\r\ncodes \x02\x01 kept\r\n\r\n"));
    EXPECT_EQ(Memo.Paras.Objects(0), &O1);
    EXPECT_EQ(Memo.Paras.Objects(3), &O2);
    EXPECT_EQ(Memo.Paras.Objects(1), nullptr);
    // Back into a plain list through the platform's own copying.
    TStringList Back;
    Back.Assign(&Memo.Paras);
    // The four items come back as five, because the split item is not put together again.
    ASSERT_EQ(Back.Count(), 5);
    EXPECT_EQ(Back.Strings(0), List.Strings(0));
    EXPECT_EQ(Back.Objects(3), &O2);
}

TEST_F(ViewsTest, AssignKeepsItemsAfterOneHoldingNul) {
    TStringList List;
    // The length 3 is needed to keep the NUL and the b behind it in the string.
    List.Add(String(u"a\0b", 3));
    List.Add(u"after");
    Memo.Paras.Assign(&List);
    // The NUL is replaced by U+FFFD when no replacement was chosen. If it ended the text as it
    // does in a plain load, "b" and the whole next item would be lost.
    EXPECT_EQ(Memo.AllText(), u"a\uFFFDb\r\nafter\r\n");
    Memo.SetNullReplacement(u'.');
    Memo.Paras.Assign(&List);
    EXPECT_EQ(Memo.AllText(), u"a.b\r\nafter\r\n");
}

TEST_F(ViewsTest, AssignBetweenViewsCopiesTheTextExactly) {
    TViewMemo Other;
    Other.SetStaticFormat(true);
    // The text mixes style codes, a tab, trailing blanks and a lone CR.
    Other.SetTextBuf(String(u"bold \x02on\x02\r\n\tx  \rend").c_str());
    Memo.Lines.Assign(&Other.Paras);
    // Codes and blanks survive, the CR is written as CR LF, and no final break is added, unlike a
    // copy from a plain list.
    EXPECT_EQ(Memo.AllText(), String(u"bold \x02on\x02\r\n\tx  \r\nend"));
    Memo.Paras.Assign(&Other.Lines);
    EXPECT_EQ(Memo.Paras.Count(), 3);
}

TEST_F(ViewsTest, UnwrappedLinesAreParagraphs) {
    Memo.SetTextBuf(u"alpha\r\nbeta\r\ngamma\r\n");
    EXPECT_EQ(Memo.Lines.Count(), 3);
    EXPECT_EQ(Memo.Lines.Strings(1), u"beta");
    // Lines answers an index outside its range with an empty string, where Paragraphs raises an
    // error.
    EXPECT_EQ(Memo.Lines.Strings(7), u"");
    EXPECT_EQ(Memo.Lines.Strings(-1), u"");
    Memo.Lines.SetStrings(1, u"BETA");
    Memo.Lines.Insert(0, u"zero");
    // After the insertion the lines are zero, alpha, BETA, gamma, so index 2 removes BETA.
    Memo.Lines.Delete(2);
    EXPECT_EQ(Memo.AllText(), u"zero\r\nalpha\r\ngamma\r\n");
    // Edits far outside the range are ignored without an exception and leave the text as it was.
    Memo.Lines.SetStrings(9, u"ignored");
    Memo.Lines.Delete(9);
    Memo.Lines.Insert(9, u"ignored");
    EXPECT_EQ(Memo.AllText(), u"zero\r\nalpha\r\ngamma\r\n");
    EXPECT_EQ(Memo.Lines.Add(u"end"), 3);
    // Adding a line leaves the caret at the end of the text.
    EXPECT_EQ(Memo.SelStart(), Memo.CharCount());
}

// Wrapped at 10 one-pixel characters.
class WrappedLinesTest : public ::testing::Test {
protected:
    TViewMemo Memo;
    void SetUp() override {
        Memo.SetWordWrap(true);
        // In this mode the layout waits until something asks for it, which the tests below use to
        // see how much was formatted. With both margins at 0, the full width of 10 is available
        // for text.
        Memo.SetUpdateMode(umOnNeed);
        Memo.SetWidth(10);
        Memo.SetLeftMargin(0);
        Memo.SetRightMargin(0);
    }
    std::vector<String> AllLines() {
        std::vector<String> r;
        // Count is asked again on every turn; the first call already lays out everything pending,
        // so later calls see the final number.
        for (int i = 0; i < Memo.Lines.Count(); ++i) r.push_back(Memo.Lines.Strings(i));
        return r;
    }
};

TEST_F(WrappedLinesTest, LinesAreDisplayLinesAndCountFormatsFirst) {
    TMemoryStream In;
    Fill(In, B("aaaa bbbb cccc dddd\nee\nffff gggg\n"));
    Memo.Lines.LoadFromStream(&In);
    // Nothing is formatted yet: the count still formats everything pending first.
    EXPECT_EQ(Memo.IParList()->fTrueLineCount, 4);
    const int n = Memo.Lines.Count();
    EXPECT_GT(n, 3);
    // The view leaves out the one empty line behind the final break.
    EXPECT_EQ(Memo.Lines.Count(), Memo.IParList()->fTrueLineCount - 1);
    String Joined;
    for (const String& l : AllLines()) {
        EXPECT_LE(l.size(), 10u) << StringToUtf8(l);
        Joined += l;
    }
    // A line keeps the blank it was wrapped at, so joining the lines gives back the text without
    // its breaks.
    EXPECT_EQ(Joined, u"aaaa bbbb cccc ddddeeffff gggg");
    // A copy made by looping over Count gets every line.
    TStringList Copy;
    Copy.Assign(&Memo.Lines);
    EXPECT_EQ(Copy.Count(), n);
    EXPECT_EQ(Memo.Paras.Count(), 3);
}

TEST_F(WrappedLinesTest, DeletingTheLastLineOfAWrappedParagraphJoinsTheNext) {
    // This wraps to "aaaa bbbb ", "cccc" and "next".
    Memo.SetTextBuf(u"aaaa bbbb cccc\r\nnext");
    std::vector<String> Before = AllLines();
    ASSERT_EQ(Before.size(), 3u);
    Memo.Lines.Delete(1);
    EXPECT_EQ(Memo.Paras.Count(), 1);
    EXPECT_EQ(Memo.Paras.Strings(0).substr(0, 5), u"aaaa ");
    EXPECT_NE(Memo.Paras.Strings(0).find(u"next"), String::npos);
    EXPECT_EQ(Memo.Paras.Strings(0).find(u"cccc"), String::npos);
}

TEST_F(WrappedLinesTest, ReadingALineFormatsOnlyUpToItsParagraph) {
    std::string Text;
    for (int i = 0; i < 200; ++i) Text += "aaaa bbbb cccc\n";
    TMemoryStream In;
    Fill(In, B(Text));
    Memo.Lines.LoadFromStream(&In);
    // Two lines per paragraph: "aaaa bbbb " and "cccc".
    EXPECT_EQ(Memo.Lines.Strings(4), u"aaaa bbbb ");  // paragraph 2, first line
    const int32_t Formatted = Memo.IParList()->fUpdateStartPar;
    EXPECT_GE(Formatted, 2);
    EXPECT_LT(Formatted, 200);
    EXPECT_EQ(Memo.Lines.Strings(3), u"cccc");
    // Count needs the whole text, so now all 200 paragraphs are laid out at two lines each.
    EXPECT_EQ(Memo.Lines.Count(), 400);
}

TEST_F(WrappedLinesTest, ReplacingOrInsertingALineFormatsOnlyAsFarAsItNeeds) {
    std::string Text;
    for (int i = 0; i < 200; ++i) Text += "aaaa bbbb cccc\n";
    struct Case {
        const char* Name;
        int Line;
        void (*Edit)(TKestoLinesStrings&, int);
        const char16_t* Par2;  // paragraph 2 afterwards
    };
    const Case cases[] = {
        {"put", 5, [](TKestoLinesStrings& L, int i) { L.SetStrings(i, u"XY"); }, u"aaaa bbbb XY"},
        {"insert", 5, [](TKestoLinesStrings& L, int i) { L.Insert(i, u"XY"); }, u"aaaa bbbb XY"},
        {"insert", 4, [](TKestoLinesStrings& L, int i) { L.Insert(i, u"XY"); }, u"XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Line));
        TMemoryStream In;
        Fill(In, B(Text));
        // Loading again puts the whole text back to waiting for layout, so every case measures its
        // own work.
        Memo.Lines.LoadFromStream(&In);
        c.Edit(Memo.Lines, c.Line);
        EXPECT_EQ(Memo.Par(2), c.Par2);
        EXPECT_LT(Memo.IParList()->fUpdateStartPar, 100);
        EXPECT_EQ(Memo.Par(1), u"aaaa bbbb cccc");
    }
    // Past the estimated count the rest is laid out to find the line, and the line after
    // the last one is where Insert appends.
    TMemoryStream In;
    Fill(In, B(Text));
    Memo.Lines.LoadFromStream(&In);
    Memo.Lines.SetStrings(399, u"end");
    EXPECT_EQ(Memo.Par(199), u"aaaa bbbb end");
    Memo.Lines.Insert(402, u"after");  // beyond the final empty line: nothing
    EXPECT_EQ(Memo.Paras.Count(), 200);
    Memo.Lines.Insert(400, u"after");
    EXPECT_EQ(Memo.Par(200), u"after");
}

TEST_F(WrappedLinesTest, PutReplacesOneDisplayLine) {
    Memo.SetTextBuf(u"aaaa bbbb cccc");
    Memo.Lines.SetStrings(1, u"XY");
    EXPECT_EQ(Memo.AllText(), u"aaaa bbbb XY");
}

TEST_F(WrappedLinesTest, InsertGoesToTheStartOfTheDisplayLine) {
    Memo.SetTextBuf(u"aaaa bbbb cccc");
    // A break follows the inserted X, but none goes in front of it, because the wrap point before
    // "cccc" is not a break in the text.
    Memo.Lines.Insert(1, u"X");
    EXPECT_EQ(Memo.Paras.Count(), 2);
    // "aaaa bbbb " is line 0, "cccc" line 1.
    EXPECT_EQ(Memo.Paras.Strings(0), u"aaaa bbbb X");
    EXPECT_EQ(Memo.Paras.Strings(1), u"cccc");
}

// Lines laid out wrapped and still held after wrapping was switched off (the on-need mode
// lays them out again only when asked): the view reads one line per paragraph.
TEST_F(WrappedLinesTest, LinesAfterWrappingIsSwitchedOff) {
    Memo.SetTextBuf(u"abc de abc de abc de abc de\r\nxy\r\nabc de abc de abc de abc de abc");
    ASSERT_EQ(Memo.Lines.Count(), 7);  // laid out wrapped
    Memo.SetWordWrap(false);
    // Without this call the lines laid out at width 10 would still be held.
    Memo.Reformat();
    EXPECT_EQ(Memo.Lines.Count(), 3);
    EXPECT_EQ(AllLines(), (std::vector<String>{u"abc de abc de abc de abc de", u"xy",
                                               u"abc de abc de abc de abc de abc"}));
    // The index now means a whole paragraph, so the full third paragraph is replaced and not a
    // ten-character piece of it.
    Memo.Lines.SetStrings(2, u"z");
    Memo.Lines.Insert(1, u"w");
    EXPECT_EQ(Memo.AllText(), u"abc de abc de abc de abc de\r\nw\r\nxy\r\nz");
}

TEST_F(ViewsTest, NothingIsStoredForAnEmptyText) {
    auto Stored = [&]() {
        TMemoryStream m;
        {
            // The writer lives in a block of its own so that it is finished before the stream's
            // size is read.
            TWriter W(&m);
            Memo.Lines.DefineProperties(&W);
        }
        return m.Size();
    };
    EXPECT_EQ(Stored(), 0);
    Memo.SetTextBuf(u"x");
    EXPECT_GT(Stored(), 0);
}

TEST_F(ViewsTest, ViewUpdatesNestWithTheControls) {
    Memo.SetTextBuf(u"a");
    Memo.Paras.BeginUpdate();
    Memo.Lines.BeginUpdate();
    // Both views lock the same control, so their updates add up, and each BeginUpdate needs its
    // own EndUpdate.
    EXPECT_EQ(Memo.LockDepth(), 2);
    Memo.Lines.EndUpdate();
    Memo.Paras.EndUpdate();
    EXPECT_EQ(Memo.LockDepth(), 0);
}

TEST_F(ViewsTest, StringsPropertyStoresParagraphs) {
    auto RoundTrip = [](TViewMemo& From, TViewMemo& To) {
        TMemoryStream m;
        {
            TWriter W(&m);
            From.Lines.WriteData(&W);
        }
        // Reading has to start at the beginning, while the writer left the position at the end.
        m.SetPosition(0);
        TReader R(&m);
        To.Lines.ReadData(&R);
    };
    TViewMemo Target;
    // An empty first paragraph and a style code at the very end are the parts a line-based store
    // could easily lose.
    Memo.SetTextBuf(String(u"\r\nabc\x02").c_str());
    RoundTrip(Memo, Target);
    EXPECT_EQ(Target.ParagraphCount(), 2);
    EXPECT_EQ(Target.Par(0), u"");
    EXPECT_EQ(Target.Par(1), String(u"abc\x02"));
    Memo.SetTextBuf(u"one\r\ntwo\r\n");
    RoundTrip(Memo, Target);
    // The same target is read into twice, so the second text must replace the first, and its final
    // break must come through.
    EXPECT_EQ(Target.AllText(), u"one\r\ntwo\r\n");
}

}  // namespace
}  // namespace kesto::lstest
