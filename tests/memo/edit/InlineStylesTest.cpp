// Inline style commands, dynamic attributes set by the application, the dynamic text
// string, column-block insertion, the upper-case cache and font selection.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/GraphicsObjects.h"
#include "tests/memo/edit/EditFixture.h"

namespace kesto::edittest {
namespace {

// A String and not a Char: added to a u"" literal, a bare character would move the literal's
// pointer instead of joining the text.
const String B(1, Char(2));  // the bold code
const String I(1, Char(1));  // the italic code

// The text goes in only after static format is on, so codes inside it arrive with the mode already
// in force. Passing the text to NewMemo would set it before the switch.
std::unique_ptr<TEditMemo> StaticMemo(const String& Text) {
    auto m = NewMemo();
    m->SetStaticFormat(true);
    m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

// Afterwards the codes stand at 4 and 8 with "two" at 5 to 7, so the selection runs from 4 to 9.
// Position 6 lies inside the pair; 2 and 10 lie on either side of it.
TEST(MemoInlineStyles, SetBoldWrapsTheSelectionAndSelStyleReportsIt) {
    auto m = StaticMemo(u"one two three");
    m->SetSelStart(4);
    m->SetSelLength(3);
    m->SetBold();
    EXPECT_EQ(m->Text(), u"one " + B + u"two" + B + u" three");
    // The selection covers the codes and the text, the caret where it was.
    EXPECT_EQ(m->SelStart(), 4);
    EXPECT_EQ(m->SelLength(), 5);
    m->SetSelStart(6);
    EXPECT_TRUE(m->SelStyle().Contains(kfsBold));
    m->SetSelStart(2);
    EXPECT_FALSE(m->SelStyle().Contains(kfsBold));
    m->SetSelStart(10);
    EXPECT_FALSE(m->SelStyle().Contains(kfsBold));
}

// The selection runs backwards from 7 to 4. The two codes widen it to 4 to 9, and because the
// length stays negative, SelStart is the far end, 9.
TEST(MemoInlineStyles, ANegativeSelectionKeepsTheCaretAtItsEnd) {
    auto m = StaticMemo(u"one two three");
    m->SetSelStart(7);
    m->SetSelLength(-3);
    m->SetItalic();
    EXPECT_EQ(m->Text(), u"one " + I + u"two" + I + u" three");
    EXPECT_EQ(m->SelStart(), 9);
    EXPECT_EQ(m->SelLength(), -5);
}

// One row of the table: the command is a pointer to member, so the same test body can run each of
// them on a fresh control.
struct CodeCase {
    void (TKestoMemo::*Command)();
    Char Code;
    TKestoFontStyle Style;
};

class MemoStyleCommands : public ::testing::TestWithParam<CodeCase> {};

TEST_P(MemoStyleCommands, EachCommandInsertsItsCode) {
    const CodeCase& c = GetParam();
    auto m = StaticMemo(u"abc");
    m->SetSelStart(1);
    m->SetSelLength(1);
    (m.get()->*c.Command)();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(m->Text(), (String{u'a', c.Code, u'b', c.Code, u'c'}));
    // The codes are now at 1 and 3 with b at 2, so 3 is the place right after b, before the
    // closing code.
    m->SetSelStart(3);
    EXPECT_TRUE(m->SelStyle().Contains(c.Style));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MemoStyleCommands,
    ::testing::Values(CodeCase{&TKestoMemo::SetBold, Char(2), kfsBold},
                      CodeCase{&TKestoMemo::SetItalic, Char(1), kfsItalic},
                      CodeCase{&TKestoMemo::SetUnderline, Char(21), kfsUnderline},
                      CodeCase{&TKestoMemo::SetHighlight, Char(3), kfsHighlight},
                      CodeCase{&TKestoMemo::SetAltFont, Char(4), kfsAltFont}));

// NewMemo leaves static format at its default, so a selection alone is not enough for the command
// to insert codes.
TEST(MemoInlineStyles, NothingWithoutStaticFormat) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(0);
    m->SetSelLength(2);
    m->SetBold();
    EXPECT_EQ(m->Text(), u"abc");
}

// The fresh pair encloses nothing, yet it must outlive the command that made it, or there would be
// no place to type bold text. The caret lands at 2, between the codes at 1 and 2, so x falls
// inside them.
TEST(MemoInlineStyles, WithoutASelectionTheCaretGoesBetweenThePair) {
    auto m = StaticMemo(u"ab");
    m->SetSelStart(1);
    m->SetBold();
    EXPECT_EQ(m->Text(), u"a" + B + B + u"b");
    EXPECT_EQ(m->SelStart(), 2);
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"a" + B + u"x" + B + u"b");
    EXPECT_TRUE(m->SelStyle().Contains(kfsBold));
    // Another change elsewhere leaves a pair with text between its codes alone.
    m->SetSelStart(0);
    Type(*m, u"y");
    EXPECT_EQ(m->Text(), u"ya" + B + u"x" + B + u"b");
}

TEST(MemoInlineStyles, BoldTwiceOverTheSameTextIsStrippedAgain) {
    auto m = StaticMemo(u"a" + B + u"x" + B + u"b");
    // Units 1 to 4 are the first code, x and the second code, so the new pair goes directly around
    // the old one and each side gets two codes in a row.
    m->SetSelStart(1);
    m->SetSelLength(3);
    m->SetBold();
    // #2 #2 x #2 #2 loses both adjacent pairs in the same change; x stays selected.
    EXPECT_EQ(m->Text(), u"axb");
    EXPECT_EQ(m->SelStart(), 1);
    EXPECT_EQ(m->SelLength(), 1);
    EXPECT_EQ(m->SelText(), u"x");
}

// The same steps as in the test above with stripping off: all four codes remain, and the selection
// is those four plus x, which makes 5.
TEST(MemoInlineStyles, WithoutStrippingThePairsStay) {
    auto m = StaticMemo(u"a" + B + u"x" + B + u"b");
    m->SetStripStrayCtrlCodes(false);
    m->SetSelStart(1);
    m->SetSelLength(3);
    m->SetBold();
    EXPECT_EQ(m->Text(), u"a" + B + B + u"x" + B + B + u"b");
    EXPECT_EQ(m->SelLength(), 5);
}

TEST(MemoInlineStyles, StrayPairsWithOnlyCodesBetweenGoAndTheirRemovalIsUndoable) {
    auto m = StaticMemo(u"");
    // Stripping is off while the text is loaded, so the stray pair is still there when z is typed.
    // Clearing the undo list afterwards makes the count below start from zero.
    m->SetStripStrayCtrlCodes(false);
    m->SetText(u"a" + B + I + B + u"c" + I);
    m->SetStripStrayCtrlCodes(true);
    m->ClearUndo();
    m->SetSelStart(0);
    Type(*m, u"z");
    // The two bold codes enclose only an italic code, so both go. The italic pair encloses c and
    // stays.
    EXPECT_EQ(m->Text(), u"za" + I + u"c" + I);
    // The typing and each of the two deletions are changes of their own.
    EXPECT_EQ(m->UndoCount(), 3);
}

TEST(MemoInlineStyles, ColumnBlockRowsAreStyledOneByOne) {
    auto m = StaticMemo(u"abcd\r\nefgh\r\nij");
    m->SetWordWrap(false);
    // The block of columns 1..3 over the three rows, as the mouse would select it.
    m->SelectColumnBlock(0, 1, 2, 3);
    m->SetBold();
    EXPECT_EQ(m->ParsArray(0), u"a" + B + u"bc" + B + u"d");
    EXPECT_EQ(m->ParsArray(1), u"e" + B + u"fg" + B + u"h");
    // The row "ij" ends at column 2, short of the block's right edge at 3, so the closing code
    // goes to the end of the paragraph and no blanks are filled in.
    EXPECT_EQ(m->ParsArray(2), u"i" + B + u"j" + B);
    EXPECT_EQ(m->ParagraphCount(), 3);
    EXPECT_TRUE(m->ColumnBlockSelection());
}

}  // namespace
}  // namespace kesto::edittest

namespace kesto::edittest {
namespace {

// ---- Dynamic text
// --------------------------------------------------------------------------------------

class MemoDynText : public ::testing::Test {
  protected:
    // In this text "bold" is 6 to 10 and "red" starts at 11, so position 10 between the two
    // attributes has none. The second one runs over the paragraph break to 18 and is the
    // content-dependent one, which the copying test relies on.
    void SetUp() override {
        a = NewMemo(u"plain bold red\r\nnext");
        a->SetDynStyle(6, 10, {kfsBold}, false, 11, -21, clYellow, clNavy, false);
        a->SetDynStyle(11, 18, {kfsItalic}, true, 12, -4, clNone, clRed, false);
    }
    std::unique_ptr<TEditMemo> a;
};

// The ends may come in either order; only equal ends give an empty string.
TEST_F(MemoDynText, EmptyForAnEmptyRangeAndTheSameForReversedEnds) {
    EXPECT_TRUE(a->DynText(5, 5).empty());
    EXPECT_EQ(a->DynText(2, 12), a->DynText(12, 2));
}

TEST_F(MemoDynText, TheStringHoldsOneSlotPerBoundaryAndThePlainText) {
    const String d = a->DynText(4, 12);
    ASSERT_GE(d.size(), 4u);
    // The count is 32 bits wide, split over two units with the low half first. It fixes the rest
    // of the layout: 4 units of header, 62 for each slot, then the text.
    const int32_t n = int32_t(d[0] | (d[1] << 16));
    // At 4 (none), the bold one at 6, its end at 10, the italic one at 11.
    EXPECT_EQ(n, 4);
    // With 4 slots and 8 characters this is 4 + 248 + 8 = 260. It is an assertion because the
    // reads below would run past a shorter string.
    ASSERT_EQ(d.size(), size_t(4 + 62 * n + 8));
    EXPECT_EQ(d.substr(size_t(4 + 62 * n)), u"n bold r");
    EXPECT_EQ(d[2], 0);
    EXPECT_EQ(d[3], 0);
    // Slot 1: style byte active and bold, context 11, at 2 from the start; reserved zeros.
    const size_t s1 = 4 + 62;
    // The mask takes the low byte of the unit: 0x80 for active plus 0x01 for bold.
    EXPECT_EQ(d[s1 + 2] & 0xFF, 0x81);
    EXPECT_EQ(d[s1 + 8], 11);
    // Positions count from the start of the range, so the attribute at 6 in a range from 4 is
    // stored as 2.
    EXPECT_EQ(d[s1 + 58], 2);
    for (size_t u = 29; u < 58; ++u) EXPECT_EQ(d[s1 + u], 0) << u;
}

TEST_F(MemoDynText, SetDynTextReproducesTheAttributesOnAnotherControl) {
    const String d = a->DynText(0, 22);
    auto b = NewMemo(u"XY");
    b->SetSelStart(0);
    b->SetSelLength(1);
    // Equal ends replace nothing, so the text goes in between X and Y, and position p of the
    // source is p + 1 here.
    b->SetDynText(1, 1, d);
    EXPECT_EQ(b->Text(), u"Xplain bold red\r\nnextY");
    for (int32_t p = 0; p < 22; ++p) {
        const DynInfoRec x = AttrAt(*a, p), y = AttrAt(*b, p + 1);
        EXPECT_EQ(x.IsActive(), y.IsActive()) << p;
        if (!x.IsActive()) continue;
        // Only the low six bits are compared. The source's second attribute is content dependent
        // and the restored one must not be, so whole bytes would differ.
        EXPECT_EQ(x.DynStyle & 0x3F, y.DynStyle & 0x3F) << p;
        EXPECT_EQ(x.Context, y.Context) << p;
        EXPECT_EQ(x.Cursor, y.Cursor) << p;
        EXPECT_EQ(x.Backgnd, y.Backgnd) << p;
        EXPECT_EQ(x.Foregnd, y.Foregnd) << p;
        // What is restored counts as set by the application.
        EXPECT_EQ(y.Level, -1) << p;
        EXPECT_EQ(y.DynStyle & ksDynContentDependent, 0) << p;
    }
    // The selection before the inserted text stays as it was.
    EXPECT_EQ(b->SelStart(), 0);
    EXPECT_EQ(b->SelLength(), 1);
    EXPECT_EQ(b->SelText(), u"X");
    // One change, one undo step of the replacement.
    EXPECT_GE(b->UndoCount(), 1);
}

TEST_F(MemoDynText, SetDynTextOnItsOwnRangeRestoresIt) {
    const String d = a->DynText(3, 14);
    a->SetSelStart(3);
    a->SetSelLength(11);
    a->SetSelText(u"gone");
    // "gone" now fills 3 to 7. With every attribute cleared first, the contexts found below can
    // only come from the string.
    a->ClearStyleRange(0, a->CharCount());
    a->SetDynText(3, 7, d);
    EXPECT_EQ(a->Text(), u"plain bold red\r\nnext");
    EXPECT_EQ(ContextAt(*a, 7), 11);
    EXPECT_EQ(ContextAt(*a, 10), 0);
    EXPECT_EQ(ContextAt(*a, 12), 12);
    EXPECT_EQ(ContextAt(*a, 2), 0);
}

// An empty string is what DynText gives for an empty range, so it is not refused as malformed. It
// does not delete the range 0 to 3 either.
TEST_F(MemoDynText, AnEmptyStringChangesNothing) {
    a->SetDynText(0, 3, String());
    EXPECT_EQ(a->Text(), u"plain bold red\r\nnext");
}

// Spoil damages a valid string in place, so each case is wrong in one respect; Why names the case
// when the string is accepted.
struct BadDyn {
    const char* Why;
    std::function<void(String&)> Spoil;
};

// MemoDynText already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MemoDynTextMalformed : public MemoDynText, public ::testing::WithParamInterface<BadDyn> {};

TEST_P(MemoDynTextMalformed, IsRefusedAndChangesNothing) {
    String d = a->DynText(4, 12);
    GetParam().Spoil(d);
    const String Before = a->Text();
    const int32_t Undo = a->UndoCount();
    // A try block instead of EXPECT_THROW, so that the message can be checked too. The checks
    // after it show that the refusal comes before any change and leaves no update lock behind.
    try {
        a->SetDynText(0, 2, d);
        FAIL() << "accepted: " << GetParam().Why;
    } catch (const EKestoMemoError& e) {
        EXPECT_EQ(e.Message(), u"Invalid dynamic text");
    }
    EXPECT_EQ(a->Text(), Before);
    EXPECT_EQ(a->UndoCount(), Undo);
    EXPECT_EQ(a->LockedCount(), 0);
    EXPECT_EQ(ContextAt(*a, 7), 11);
}

// The valid string has 4 slots at positions 0, 2, 6 and 7 and 8 characters of text. So position 1
// in slot 2 falls behind slot 1, 9 in slot 3 is past the text, and a cut at unit 200 is inside
// slot 3, which starts at 190. Units 58 and 59 of a slot are the low and high half of its
// position, so 0xFFFF in the high one makes it negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoDynTextMalformed,
    ::testing::Values(BadDyn{"shorter than its header", [](String& d) { d.resize(3); }},
                      BadDyn{"no slot", [](String& d) { d[0] = 0; }},
                      BadDyn{"negative count", [](String& d) { d[1] = 0x8000; }},
                      BadDyn{"more slots than data", [](String& d) { d[0] = 40; }},
                      BadDyn{"cut inside a slot", [](String& d) { d.resize(4 + 62 * 3 + 10); }},
                      BadDyn{"slot 0 not at 0", [](String& d) { d[4 + 58] = 1; }},
                      BadDyn{"slots out of order", [](String& d) { d[4 + 62 * 2 + 58] = 1; }},
                      BadDyn{"slot beyond the text", [](String& d) { d[4 + 62 * 3 + 58] = 9; }},
                      BadDyn{"negative slot position",
                             [](String& d) { d[4 + 62 * 3 + 59] = 0xFFFF; }},
                      BadDyn{"a NUL in the text", [](String& d) { d[d.size() - 2] = 0; }}));

// ---- Application styles
// ---------------------------------------------------------------------------------

TEST(MemoAppStyles, SetDynStyleLaysAnAttributeAndClearStyleTakesItAway) {
    auto m = NewMemo(u"one two three");
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->SetDynStyle(4, 7, {kfsUnderline}, false, 5, -21, clNone, clBlue, true);
    const DynInfoRec r = AttrAt(*m, 4);
    EXPECT_TRUE(r.IsActive());
    EXPECT_EQ(r.DynStyle, 0x80 | 0x04);
    EXPECT_EQ(r.Level, -1);
    EXPECT_EQ(r.Context, 5);
    EXPECT_EQ(r.Cursor, -21);
    EXPECT_EQ(r.Foregnd, int32_t(clBlue));
    EXPECT_TRUE(r.CollpsState.Contains(ksdCollapsible));
    EXPECT_EQ(r.Klen(), 0u);
    // The end is exclusive: an attribute laid from 4 to 7 is no longer in force at 7.
    EXPECT_EQ(ContextAt(*m, 7), 0);
    EXPECT_EQ(m->Text(), u"one two three");
    m->SetSelStart(5);
    EXPECT_TRUE(m->SelStyle().Contains(kfsUnderline));
    EXPECT_EQ(m->SelContext(), 5);

    m->ClearStyle(2);  // nothing there
    EXPECT_EQ(ContextAt(*m, 5), 5);
    m->SetDynStyle(9, 12, {kfsBold}, false, 6, 0, clNone, clBlue, false);
    // Any position inside the attribute will do: 5 removes the whole of 4 to 7 and leaves the one
    // at 9 to 12 alone.
    m->ClearStyle(5);
    EXPECT_EQ(ContextAt(*m, 4), 0);
    // At its first character an attribute is in force too.
    EXPECT_EQ(ContextAt(*m, 9), 6);
    m->ClearStyle(9);
    EXPECT_EQ(ContextAt(*m, 10), 0);
    EXPECT_EQ(ContextAt(*m, 6), 0);
    EXPECT_EQ(m->LockedCount(), 0);
}

TEST(MemoAppStyles, ClearStyleRangeClearsEverythingBetween) {
    auto m = NewMemo(u"abcdefghij\r\nklmnop");
    m->SetDynStyle(1, 3, {kfsBold}, false, 1, 0, clNone, clRed, false);
    m->SetDynStyle(5, 14, {kfsItalic}, false, 2, 0, clNone, clRed, false);
    // The first attribute lies wholly inside the range and disappears. The second, 5 to 14, is
    // only cut: it stays in force from 8 on, across the paragraph break.
    m->ClearStyleRange(0, 8);
    EXPECT_EQ(ContextAt(*m, 1), 0);
    EXPECT_EQ(ContextAt(*m, 6), 0);
    EXPECT_EQ(ContextAt(*m, 9), 2);
    EXPECT_EQ(ContextAt(*m, 13), 2);
    EXPECT_EQ(ContextAt(*m, 15), 0);
}

TEST(MemoAppStyles, AContentDependentAttributeIsReparsedAcrossAnEdit) {
    auto m = NewMemo(u"abcdefgh");
    m->SetDynStyle(2, 6, {kfsBold}, true, 9, 0, clNone, clRed, false);
    m->SetSelStart(4);
    Type(*m, u"X");
    EXPECT_EQ(m->Text(), u"abcdXefgh");
    EXPECT_EQ(ContextAt(*m, 3), 9);
    // Position 4 is the typed X itself, which takes on the attribute it was typed into.
    EXPECT_EQ(ContextAt(*m, 4), 9);
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// ---- Column blocks
// ----------------------------------------------------------------------------------------

TEST(MemoColumnBlock, InsertBlockPutsEachRowAtTheCaretColumnOfTheNextParagraph) {
    auto m = NewMemo(u"abcdef\r\nab\r\nabcdef");
    m->SetWordWrap(false);
    m->Font()->SetName(u"Courier New");
    m->SetSelStart(4);
    const int32_t Changes = m->UndoCount();
    // The three kinds of line break each end a row, so this is four rows for three paragraphs. The
    // caret's column 4 applies to all of them: "ab" gets two blanks first, and the added paragraph
    // gets four.
    m->InsertBlock(u"XY\r\nZW\nUV\rST");
    EXPECT_EQ(m->ParsArray(0), u"abcdXYef");
    EXPECT_EQ(m->ParsArray(1), u"ab  ZW");  // filled up to the column
    EXPECT_EQ(m->ParsArray(2), u"abcdUVef");
    EXPECT_EQ(m->ParsArray(3), u"    ST");  // a new paragraph at the end
    EXPECT_EQ(m->ParagraphCount(), 4);
    EXPECT_EQ(m->LockedCount(), 0);
    // All rows are one locked group of records.
    ASSERT_GT(m->UndoCount(), Changes);
    // The newest record has the highest index; the assertion before it keeps that index valid.
    EXPECT_GT(m->getUndoList(m->UndoCount() - 1).LockCount, 0);
}

TEST(MemoColumnBlock, SmartTabAppendsTheBlanksToEveryRowAndKeepsTheBlock) {
    auto m = NewMemo(u"ab     next\r\nabcd\r\nefgh\r\nij");
    m->SetWordWrap(false);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoSmartTabs});
    m->SelectColumnBlock(1, 1, 3, 2);
    Type(*m, u"\t");
    // From the caret's column 1 to "next" above: six blanks after each row's cell.
    EXPECT_EQ(m->ParsArray(1), u"ab      cd");
    EXPECT_EQ(m->ParsArray(2), u"ef      gh");
    EXPECT_EQ(m->ParsArray(3), u"ij      ");
    EXPECT_EQ(m->ParagraphCount(), 4);
    EXPECT_TRUE(m->ColumnBlockSelection());
    // The blanks go in behind the cells, so the block still covers just column 1 to 2 of each row.
    EXPECT_EQ(m->SelText(), u"b\r\nf\r\nj");
}

// ---- Upper-case cache and fonts
// -------------------------------------------------------------------

TEST(MemoUpText, ARequestOverlappingTheCacheGrowsItWithEveryCharacterRight) {
    auto m = NewMemo(u"abcdefghijkl\r\nmnop");
    // The result is read with an explicit length, so nothing here depends on where the returned
    // text ends. This request covers 2 to 6 and the next 4 to 10, so they share 4 to 6.
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 2, 4), 4), u"CDEF");
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 4, 6), 6), u"EFGHIJ");
    // Growing to the left too, and a request inside the cached piece.
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 0, 3), 3), u"ABC");
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 1, 8), 8), u"BCDEFGHI");
    // Another paragraph reloads.
    EXPECT_EQ(String(m->GetUpText(nullptr, 1, 1, 2), 2), u"NO");
    // A request past the paragraph's end is cut at the end.
    EXPECT_EQ(String(m->GetUpText(nullptr, 1, 2, 10), 2), u"OP");
}

// A start-stop list assigned to the control keeps the control's case mode, whatever the
// mode of the list it came from, so that its keys and the text are folded alike.
TEST(MemoUpText, AnAssignedStartStopListFoldsLikeTheControl) {
    for (TksUpperCase Mode : {ksuAscii, ksuAnsi}) {
        SCOPED_TRACE(int(Mode));
        auto m = NewMemo();
        m->SetUpperCaseType(Mode);
        TStartStopKeyList Source;
        // The source gets the opposite mode, so a list that brought its own mode along would fail
        // the check below.
        Source.setUpperCaseType(Mode == ksuAscii ? ksuAnsi : ksuAscii);
        // The ä makes the modes differ: only ksuAnsi folds letters beyond ASCII. A key folded one
        // way and text folded the other would never match.
        Source.AddStartStopKey(u"\u00e4b", u"", {}, {kfsBold}, 5, 0, clNone, clNone, true);
        m->SetStartStopKeys(&Source);
        EXPECT_EQ(m->StartStopKeys()->UpperCaseType(), Mode);
        m->SetText(u"x \u00e4b y");
        m->DoDynParse(0, 0, false);
        EXPECT_EQ(ContextAt(*m, 0), 0);
        EXPECT_EQ(ContextAt(*m, 3), 5);
    }
}

TEST(MemoUpText, TheCaseModeDecides) {
    auto m = NewMemo(u"straße ÿé");
    m->SetUpperCaseType(ksuAscii);
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 0, 9), 9), u"STRAßE ÿé");
    // The same range is asked for again after the switch, so a piece cached under the old mode
    // must not be returned. The ß stays in both modes, which keeps the length at 9.
    m->SetUpperCaseType(ksuAnsi);
    EXPECT_EQ(String(m->GetUpText(nullptr, 0, 0, 9), 9), u"STRAßE ŸÉ");
}

TEST(MemoFonts, SetupFontTakesTheAlternateFontForBitFive) {
    auto m = NewMemo();
    m->Font()->SetName(u"Arial");
    m->AltFont()->SetName(u"Courier New");
    TFont f;
    m->SetupFont(&f, TKestoFontStyles{kfsBold, kfsUnderline});
    EXPECT_EQ(f.Name(), u"Arial");
    EXPECT_EQ(f.Style(), (TFontStyles{fsBold, fsUnderline}));
    // The same TFont is used again, so bold and underline from the first call must be replaced,
    // not added to. Highlight has no counterpart among the font styles and is left out.
    m->SetupFont(&f, TKestoFontStyles{kfsAltFont, kfsItalic, kfsHighlight});
    EXPECT_EQ(f.Name(), u"Courier New");
    EXPECT_EQ(f.Style(), (TFontStyles{fsItalic}));
}

TEST(MemoFonts, AttrToExtFontStylesCombinesStaticAndDynamicStyles) {
    auto m = NewMemo();
    // The italic code meets an italic font and switches it off, which leaves only bold in the
    // first result.
    m->Font()->SetStyle({fsItalic});
    // No active attribute: the codes toggle the font's style.
    EXPECT_EQ(m->AttrToExtFontStyles({kfsBold, kfsItalic}, 0x03), (TKestoFontStyles{kfsBold}));
    // An active attribute decides alone; strike-out and highlight together become bit 7.
    EXPECT_EQ(m->AttrToExtFontStyles({kfsBold}, 0x80 | 0x04).Bits(), 0x04);
    // 0x18 is the strike-out and highlight pair, which turns into 0x80; bold, 0x01, passes
    // through, giving 0x81. In the argument 0x80 marks the attribute active, in the result it is a
    // style bit.
    EXPECT_EQ(m->AttrToExtFontStyles({}, 0x80 | 0x18 | 0x01).Bits(), 0x81);
}

}  // namespace
}  // namespace kesto::edittest
