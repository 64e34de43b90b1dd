// Inline style commands, dynamic attributes set by the application, the dynamic text
// string, column-block insertion, the upper-case cache and font selection.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/GraphicsObjects.h"
#include "tests/memo/edit/EditFixture.h"

namespace kesto::edittest {
namespace {

const String B(1, Char(2));  // the bold code
const String I(1, Char(1));  // the italic code

std::unique_ptr<TEditMemo> StaticMemo(const String& Text) {
    auto m = NewMemo();
    m->SetStaticFormat(true);
    m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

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

TEST(MemoInlineStyles, ANegativeSelectionKeepsTheCaretAtItsEnd) {
    auto m = StaticMemo(u"one two three");
    m->SetSelStart(7);
    m->SetSelLength(-3);
    m->SetItalic();
    EXPECT_EQ(m->Text(), u"one " + I + u"two" + I + u" three");
    EXPECT_EQ(m->SelStart(), 9);
    EXPECT_EQ(m->SelLength(), -5);
}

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
    EXPECT_EQ(m->Text(), (String{u'a', c.Code, u'b', c.Code, u'c'}));
    m->SetSelStart(3);
    EXPECT_TRUE(m->SelStyle().Contains(c.Style));
}

INSTANTIATE_TEST_SUITE_P(Codes, MemoStyleCommands,
                         ::testing::Values(CodeCase{&TKestoMemo::SetBold, Char(2), kfsBold},
                                           CodeCase{&TKestoMemo::SetItalic, Char(1), kfsItalic},
                                           CodeCase{&TKestoMemo::SetUnderline, Char(21), kfsUnderline},
                                           CodeCase{&TKestoMemo::SetHighlight, Char(3), kfsHighlight},
                                           CodeCase{&TKestoMemo::SetAltFont, Char(4), kfsAltFont}));

TEST(MemoInlineStyles, NothingWithoutStaticFormat) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(0);
    m->SetSelLength(2);
    m->SetBold();
    EXPECT_EQ(m->Text(), u"abc");
}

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
    m->SetSelStart(1);
    m->SetSelLength(3);
    m->SetBold();
    // #2 #2 x #2 #2 loses both adjacent pairs in the same change; x stays selected.
    EXPECT_EQ(m->Text(), u"axb");
    EXPECT_EQ(m->SelStart(), 1);
    EXPECT_EQ(m->SelLength(), 1);
    EXPECT_EQ(m->SelText(), u"x");
}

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
    m->SetStripStrayCtrlCodes(false);
    m->SetText(u"a" + B + I + B + u"c" + I);
    m->SetStripStrayCtrlCodes(true);
    m->ClearUndo();
    m->SetSelStart(0);
    Type(*m, u"z");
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
    EXPECT_EQ(m->ParsArray(2), u"i" + B + u"j" + B);
    EXPECT_EQ(m->ParagraphCount(), 3);
    EXPECT_TRUE(m->ColumnBlockSelection());
}

}  // namespace
}  // namespace kesto::edittest
