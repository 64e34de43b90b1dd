// Keys whose effect is more than a new caret and selection: Tab in a window with other
// controls, repainting after key-up, column blocks, persistent blocks, paging, display-only
// scrolling and the hot keys.
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/controls/Menus.h"
#include "tests/memo/keys/KeysFixture.h"

namespace kesto::keystest {
namespace {

class KeyBehaviour : public KeysFixture {};

// Runs the same keys with tabs wanted and then not wanted. The letter typed before the Tab gives
// the text a known state, so a stray tab character or a lost key would show in the markup.
TEST_F(KeyBehaviour, TabTypesATabOnlyWithWantTabs) {
    // A second focusable widget beside the control: a Tab the control does not want moves
    // the focus there.
    QLineEdit Other(Top.get());
    Other.move(0, 320);
    Other.show();
    for (bool Want : {true, false}) {
        Memo->SetWantTabs(Want);
        Memo->SetText(u"");
        // Needed on every pass: a Tab that was not wanted leaves the focus in the line edit, and
        // the keys below must start from the control.
        Memo->SetFocus();
        Application->ProcessMessages();
        ASSERT_TRUE(Client->hasFocus());
        Key(Qt::Key_A, Qt::NoModifier, "A");
        Key(Qt::Key_Tab, Qt::NoModifier, "\t");
        if (Want) {
            // A letter after the Tab shows that keys still reach the control and that the tab
            // character was inserted in front of it, not just displayed.
            Key(Qt::Key_B, Qt::NoModifier, "B");
            EXPECT_EQ(Utf8(Markup(*Memo)), "A\tB|");
            EXPECT_TRUE(Client->hasFocus());
        } else {
            EXPECT_EQ(Utf8(Markup(*Memo)), "A|");
            EXPECT_TRUE(Other.hasFocus());
        }
    }
}

TEST_F(KeyBehaviour, DisplayOnlyDoesNotWantTab) {
    Memo->SetDisplayOnly(true);
    EXPECT_EQ(Memo->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
    // The same question is asked again with the mode off, so the missing bit above can only come
    // from display-only and not from the control's tab setting.
    Memo->SetDisplayOnly(false);
    EXPECT_NE(Memo->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
    EXPECT_NE(Memo->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

// Key() ends with a key-up, while a bare WM_CHAR brings none. The test uses that difference to act
// out a single key press and then a held key.
TEST_F(KeyBehaviour, TypedCharacterRepaintsAtOnceOnlyWhileKeysRepeat) {
    Memo->SetText(u"abc");
    Memo->SetSelStart(3);
    Application->ProcessMessages();
    // A key-up arrived: the next character leaves painting to the event loop.
    Key(Qt::Key_X, Qt::NoModifier, "x");
    ASSERT_TRUE(Memo->ReceivedKeyUp());
    // Flushes the painting still due for the x; otherwise it would be counted after Before is
    // taken.
    Application->ProcessMessages();
    int64_t Before = Memo->PaintedLineCount();
    Memo->Perform(WM_CHAR, 'y', 0);
    EXPECT_EQ(Memo->PaintedLineCount(), Before) << "painted before the event loop ran";
    Application->ProcessMessages();
    EXPECT_GT(Memo->PaintedLineCount(), Before);
    // Auto-repeat sends no key-up: each character is painted at once.
    Before = Memo->PaintedLineCount();
    // The y was sent without a key-up, so this second bare character looks like auto-repeat. No
    // event loop runs between it and the check, so the added count is painting done inside
    // Perform.
    Memo->Perform(WM_CHAR, 'z', 0);
    EXPECT_GT(Memo->PaintedLineCount(), Before);
    EXPECT_EQ(Memo->Text(), u"abcxyz");
}

TEST_F(KeyBehaviour, ShiftAltRightMakesAColumnBlock) {
    Memo->SetWordWrap(false);
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoBlockSelection);
    Memo->SetOptions(O);
    Memo->SetText(u"abcdefgh\r\nijklmnop\r\nqrstuvwx");
    Memo->SetSelStart(4);
    // Three steps right take the caret from column 4 to 7, and Down adds row 1. Right is exclusive
    // and Bottom inclusive, so the block holds columns 4 to 6 of rows 0 and 1.
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_TRUE(Memo->ColumnBlockSelection());
    const TRect R = Memo->ColumnBlockXY();
    EXPECT_EQ(R.Left, 4);
    EXPECT_EQ(R.Right, 7);
    EXPECT_EQ(R.Top, 0);
    EXPECT_EQ(R.Bottom, 1);
    EXPECT_EQ(Memo->SelText(), u"efg\r\nmno");
    // The Alt press typed nothing (the character of a block key is ignored).
    EXPECT_EQ(Memo->Text(), u"abcdefgh\r\nijklmnop\r\nqrstuvwx");
}

TEST_F(KeyBehaviour, KeyboardColumnBlockStartsAtTheDisplayColumn) {
    // After a tab the caret stands at display column 8, not at character 1.
    Memo->SetWordWrap(false);
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoBlockSelection);
    Memo->SetOptions(O);
    Memo->SetText(u"\tabcdef\r\n0123456789ab");
    Memo->SetSelStart(1);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    const TRect R = Memo->ColumnBlockXY();
    // The tab fills columns 0 to 7, so the block covers columns 8 and 9: "ab" in the first row,
    // "89" in the second. Counting characters instead would give 1 to 3 and pick "12" from the
    // second row.
    EXPECT_EQ(R.Left, 8);
    EXPECT_EQ(R.Right, 10);
    EXPECT_EQ(Memo->SelText(), u"ab\r\n89");
}

TEST_F(KeyBehaviour, ColumnBlockRowsGetTheirStyleCodes) {
    Memo->SetWordWrap(false);
    Memo->SetStaticFormat(true);
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoBlockSelection);
    Memo->SetOptions(O);
    Memo->SetText(u"abcdef\r\nghijkl");
    Memo->SetSelStart(1);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_B, Qt::ControlModifier);
    // Each row gets its own pair of codes, so "def" and "g", which lie between the two pieces in
    // the text, stay unstyled. The literals are split because a hex escape takes in every hex
    // digit after it: "\x02bc" would be one character.
    EXPECT_EQ(Memo->Text(),
              u"a\x02"
              u"bc\x02"
              u"def\r\ng\x02"
              u"hi\x02"
              u"jkl");
}

TEST_F(KeyBehaviour, PersistentBlockStaysWhileTheCaretMoves) {
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoPersistentBlocks);
    Memo->SetOptions(O);
    Memo->SetText(u"abcdef\r\nghijkl");
    Memo->SetSelStart(1);
    Memo->SetSelLength(2);
    for (int K :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right})
        Key(K);
    EXPECT_EQ(Memo->SelStartNav()->Pos(), 1);
    EXPECT_EQ(Memo->SelStopNav()->Pos(), 3);
    EXPECT_EQ(Memo->SelText(), u"bc");
    // SelStart answers the caret here, not the start of the block. From 1 the keys take it to 0,
    // 1, 2, down and back up to 2, then to 3, while the block stays at 1 to 3.
    EXPECT_EQ(Memo->SelStart(), 3);
}

TEST_F(KeyBehaviour, DisplayOnlyKeysScrollAndNeverMoveACaret) {
    String T;
    for (int i = 0; i < 60; ++i) T += u"line " + IntToStr(i) + u"\r\n";
    Memo->SetText(T);
    Memo->SetSelStart(0);
    Memo->SetDisplayOnly(true);
    const int LH = Memo->LineHeightRT();
    Key(Qt::Key_Down);
    EXPECT_EQ(Memo->TopOrigin(), LH);
    EXPECT_EQ(Memo->SelStart(), 0);
    Key(Qt::Key_PageDown);
    // TopOrigin is in pixels, and a page is the window less one line. With 10 display lines, the
    // top line goes from 1 to 10, then Up brings it back to 9.
    EXPECT_EQ(Memo->TopOrigin(), (1 + Memo->DisplayLines() - 1) * LH);
    Key(Qt::Key_Up);
    EXPECT_EQ(Memo->TopOrigin(), (Memo->DisplayLines() - 1) * LH);
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Memo->TopOrigin(), 0);
    // Already at the top, so this must not scroll to a negative origin.
    Key(Qt::Key_Up);
    EXPECT_EQ(Memo->TopOrigin(), 0);
    EXPECT_EQ(Memo->SelStart(), 0);
    EXPECT_EQ(Memo->SelLength(), 0);
}

TEST_F(KeyBehaviour, PageDownAndUpMoveByAWindowLessOneLine) {
    String T;
    for (int i = 0; i < 100; ++i) T += u"line " + IntToStr(i) + u"\r\n";
    Memo->SetText(T);
    Memo->SetSelStart(0);
    const int n = Memo->DisplayLines();
    ASSERT_GT(n, 3);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Memo->SelLine(), n - 1);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Memo->SelLine(), 2 * (n - 1));
    EXPECT_EQ(Memo->TopOrigin(), 2 * (n - 1) * Memo->LineHeightRT());
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Memo->SelLine(), n - 1);
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(Memo->SelLine(), 2 * (n - 1));
    // The length is negative because it runs from the caret back to the anchor: the caret has
    // moved to the later line, and the selection began at the earlier one.
    EXPECT_EQ(Memo->SelLength(), Memo->PargrphOffset(n - 1) - Memo->PargrphOffset(2 * (n - 1)));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Memo->SelStart(), Memo->GetTextLen());
}

TEST_F(KeyBehaviour, HotKeysStyleTheSelection) {
    Memo->SetStaticFormat(true);
    Memo->SetText(u"abcd");
    Memo->SetSelStart(1);
    Memo->SetSelLength(2);
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Memo->Text(),
              u"a\x02"
              u"bc\x02"
              u"d");
    // The first code takes position 1, so position 2 is just before "b", inside the bold run.
    Memo->SetSelStart(2);
    EXPECT_TRUE(Memo->SelStyle().Contains(kfsBold));
    // Off with ReadOnly or without hot keys; AltGr (Ctrl+Alt) never triggers them.
    Memo->SetText(u"abcd");
    Memo->SetSelStart(1);
    Memo->SetSelLength(2);
    Memo->SetEnableHotKeys(false);
    // Each of the three presses has one thing that blocks it, and the settings are restored in
    // between. None may change the text, so one comparison at the end covers them all.
    Key(Qt::Key_B, Qt::ControlModifier);
    Memo->SetEnableHotKeys(true);
    Memo->SetReadOnly(true);
    Key(Qt::Key_B, Qt::ControlModifier);
    Memo->SetReadOnly(false);
    Key(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Memo->Text(), u"abcd");
}

TEST_F(KeyBehaviour, ContextMenuKeyPopsTheMenuOnce) {
    TPopupMenu Menu(nullptr);
    int Shown = 0;
    Menu.OnPopup = [&](TObject*) { ++Shown; };
    // Stands in for the user closing the menu without a choice, so the test does not wait for
    // input.
    TPopupMenu::SetPopupChooser([](TPopupMenu*) { return nullptr; });
    Memo->SetPopupMenu(&Menu);
    Key(Qt::Key_Menu);
    Application->ProcessMessages();
    EXPECT_EQ(Shown, 1);
    // The menu is a local and dies before the control does, so it is detached first. The chooser
    // is static and would otherwise stay in force for later tests.
    Memo->SetPopupMenu(nullptr);
    TPopupMenu::SetPopupChooser(nullptr);
}

}  // namespace
}  // namespace kesto::keystest

namespace kesto::keystest {
namespace {

TEST_F(KeyBehaviour, CtrlZDoesNothingWhenReadOnly) {
    Memo->SetText(u"ab");
    Memo->SetSelStart(2);
    Key(Qt::Key_C, Qt::NoModifier, "c");
    // Without something to undo, the unchanged text below would prove nothing.
    ASSERT_TRUE(Memo->CanUndo());
    Memo->SetReadOnly(true);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Memo->Text(), u"abc");
    Memo->SetReadOnly(false);
    // The same key now undoes the typing, which shows that the refused press left the undo step in
    // place.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Memo->Text(), u"ab");
}

}  // namespace
}  // namespace kesto::keystest

namespace kesto::keystest {
namespace {

TEST_F(KeyBehaviour, DeletionKeysKeepAPersistentBlockWithNoOverwriteBlocks) {
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoPersistentBlocks);
    O.Include(ksoNoOverwriteBlocks);
    Memo->SetOptions(O);
    Memo->SetText(u"abcdef");
    Memo->SetSelStart(1);
    Memo->SetSelLength(2);  // "bc", caret at 1
    Key(Qt::Key_End);
    // The caret is at 6, away from the block, so Backspace removes only "f". Home and Delete then
    // remove "a", and the block moves with its text from 1 to 3 to 0 to 2, still "bc".
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Memo->Text(), u"abcde");
    EXPECT_EQ(Memo->SelText(), u"bc");
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Memo->Text(), u"bcde");
    EXPECT_EQ(Memo->SelText(), u"bc");
    // Without the option the selection goes.
    Memo->SetOptions(Memo->Options() -
                     TKestoMemoOptions{ksoNoOverwriteBlocks, ksoPersistentBlocks});
    Memo->SetSelStart(0);
    Memo->SetSelLength(2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Memo->Text(), u"de");
}

}  // namespace
}  // namespace kesto::keystest
