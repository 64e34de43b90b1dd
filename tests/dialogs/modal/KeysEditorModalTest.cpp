// The keywords editor run through EditKeywordList and EditStartStopList, driven by clicks and
// keys inside their modal loops, with the toolkit's own colour and input dialogs: OK rewrites
// the edited list with what was done, Cancel leaves it as it was.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "dialogs/KestoKeys.h"
#include "tests/dialogs/modal/ModalScript.h"

namespace kesto {
namespace {

using namespace testing_support;

// TopLevel matches a window by this object name, and TModalScript::Showing waits on the same name,
// so a step that is ready can rely on W() finding the window.
constexpr const char* Keys = "DlgExtKeysEditor";

// Looked up afresh on each call. It is null whenever no visible window has the name, and Child
// passes that null on, so List() is null then too.
QWidget* W() { return TopLevel(Keys); }
QTreeWidget* List() { return Child<QTreeWidget>(W(), "lvKeys"); }
// The list's in-place editor while an item is being edited.
QLineEdit* ItemEditor() {
    // An item view parents its in-place editors to the viewport. A closed editor can stay there
    // hidden until it is deleted, so a hidden one counts as none.
    auto* E = List() ? List()->viewport()->findChild<QLineEdit*>() : nullptr;
    return E && E->isVisible() ? E : nullptr;
}

// The OK button of the toolkit dialog running modally (colour, input).
QPushButton* ModalOk() {
    // Needs a modal window to be running, so call it only from a step that waited for one with
    // ModalIs. A dialog without a button box gives null, which Click reports as a failure.
    auto* Box = QApplication::activeModalWidget()->findChild<QDialogButtonBox*>();
    return Box ? Box->button(QDialogButtonBox::Ok) : nullptr;
}

// The two words differ in options, style and context number, so a check can tell whether an item
// kept its own data after the list was rewritten.
struct KeysEditorModal : ::testing::Test {
    void SetUp() override {
        fList.AddKeyWord(u"begin", {woMatchCase}, {}, 1, crDefault, clNone, clNone);
        fList.AddKeyWord(u"end", {}, {kfsItalic}, 2, crDefault, clNone, clNone);
    }
    bool RunKeywords() {
        // Start only queues the first step. The steps run once the call below turns its modal
        // loop, which is why nothing may come between the two.
        fScript.Start();
        const bool Rewritten = EditKeywordList(&fList, true, true);
        // Checked apart from the result: a script that gave up also closes the window, and that
        // could otherwise pass for a Cancel.
        EXPECT_TRUE(fScript.Done());
        return Rewritten;
    }
    void ExpectListUnchanged() {
        // A wrong count leaves this helper at once, so the lines below never ask for an item that
        // is not there.
        ASSERT_EQ(fList.Count(), 2);
        EXPECT_EQ(fList.getKeywords(0), u"begin");
        EXPECT_EQ(fList.getKeywords(1), u"end");
        EXPECT_EQ(fList.getKeyInfo(1).Style, TKestoFontStyles{kfsItalic});
        EXPECT_EQ(fList.getKeyInfo(0).Foregnd, clNone);
    }
    TKeywordList fList;
    // Declared after the list and so destroyed before it: steps still pending are dropped while
    // the list they may touch is alive.
    TModalScript fScript;
};

TEST_F(KeysEditorModal, AddTypedInPlaceWithBoldAndAColourThenOk) {
    fScript
        .Step("the editor shows", TModalScript::Showing(Keys),
              [&] {
                  // The editor opens with one item already selected, before anything has been
                  // clicked.
                  EXPECT_EQ(Child<QLabel>(W(), "lblSelCount")->text(), u"1 of 2 selected"_qs);
                  Click(Child<QPushButton>(W(), "btnAdd"));
              })
        .Step(
            "the new item is being edited",
            [&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
            [&] {
                // The step waited until a line edit had the keyboard, so these keys reach the
                // in-place editor. Return then commits the text, which the next step looks for in
                // the tree.
                QTest::keyClicks(QApplication::focusWidget(), u"finish"_qs);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            })
        .Step(
            "typed; Bold",
            [&] { return List()->topLevelItemCount() == 3 && List()->topLevelItem(2)->text(0) == u"finish"_qs; },
            [&] {
                // Still one selected, now out of three: the selection has moved to the new item,
                // so the style and colour below go to "finish" and not to "begin".
                EXPECT_EQ(Child<QLabel>(W(), "lblSelCount")->text(), u"1 of 3 selected"_qs);
                auto* Bold = Child<QCheckBox>(W(), "ChkBBold");
                Click(Bold);
                // isChecked is also true for a partly checked box, so the state itself is
                // compared.
                EXPECT_EQ(Bold->checkState(), Qt::Checked);
                // Opens a nested modal loop. The script lets the next step in as soon as another
                // window is the modal one, even though this action has not returned yet.
                Click(Child<QPushButton>(W(), "BtnForegnd"));
            })
        .Step("the colour dialog", TModalScript::ModalIs<QColorDialog>(),
              [&] {
                  // Three different channel values, so that swapped channels would show: red 0x12
                  // must end up in the low byte of the stored colour and blue 0x56 in the high
                  // one.
                  ModalOf<QColorDialog>()->setCurrentColor(QColor(0x12, 0x34, 0x56));
                  Click(ModalOk());
              })
        // The dialog's answer is taken once its loop has ended.
        .Step(
            "the colour is shown; OK", [&] { return !Child<QWidget>(W(), "ShpForegnd")->isHidden(); },
            [&] {
                // The colour dialog has gone and the editor is the modal window again, so the
                // click on OK is not blocked.
                EXPECT_EQ(QApplication::activeModalWidget(), W());
                EXPECT_FALSE(Child<QWidget>(W(), "btnClearForeground")->isHidden());
                Click(Child<QPushButton>(W(), "OKBtn"));
            });
    EXPECT_TRUE(RunKeywords());
    ASSERT_EQ(fList.Count(), 3);
    EXPECT_EQ(fList.getKeywords(2), u"finish");
    EXPECT_EQ(fList.getKeyInfo(2).Style, TKestoFontStyles{kfsBold});
    EXPECT_EQ(fList.getKeyInfo(2).Foregnd, TColor(0x563412));  // blue, green, red from high to low
    // Rewriting the list must also bring back the items nobody touched, with their options.
    EXPECT_EQ(fList.getKeywords(0), u"begin");
    EXPECT_EQ(fList.getKeyInfo(0).Options, TWordOptions{woMatchCase});
}

TEST_F(KeysEditorModal, CancelAfterDeleteAndStyleChangesLeavesTheList) {
    fScript
        .Step("the editor shows", TModalScript::Showing(Keys),
              [&] {
                  Click(Child<QCheckBox>(W(), "ChkBUnderline"));
                  // The next step waits for the item to go, so the unchanged list at the end is
                  // the work of Cancel and not of a delete that never happened.
                  Click(Child<QPushButton>(W(), "BtnDelete"));
              })
        .Step(
            "one item left; Cancel", [&] { return List()->topLevelItemCount() == 1; },
            [&] { Click(Child<QPushButton>(W(), "CancelBtn")); });
    EXPECT_FALSE(RunKeywords());
    ExpectListUnchanged();
}

// An edit typed in place and not yet confirmed when OK is clicked is kept.
TEST_F(KeysEditorModal, OkWhileAnItemIsBeingEditedKeepsTheEdit) {
    fScript.Step("the editor shows", TModalScript::Showing(Keys), [&] { Click(Child<QPushButton>(W(), "btnAdd")); })
        .Step(
            "the new item is being edited",
            [&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
            [&] {
                QTest::keyClicks(QApplication::focusWidget(), u"loop"_qs);
                // No Return was sent, so "loop" is still only in the in-place editor at this
                // moment and OK itself has to take it over.
                Click(Child<QPushButton>(W(), "OKBtn"));
            });
    EXPECT_TRUE(RunKeywords());
    ASSERT_EQ(fList.Count(), 3);
    EXPECT_EQ(fList.getKeywords(2), u"loop");
}

TEST_F(KeysEditorModal, ClosingTheWindowIsCancel) {
    fScript.Step("the editor shows", TModalScript::Showing(Keys), [&] {
        // Something must be deleted first: if closing counted as OK, the list would come back with
        // one word and the check below would fail.
        Click(Child<QPushButton>(W(), "BtnDelete"));
        W()->close();
    });
    EXPECT_FALSE(RunKeywords());
    ExpectListUnchanged();
}

// The edits take a changed value when the keyboard leaves them; the cursor list and the
// radio group work on the selected item; F2 renames the item clicked, Move up moves it.
TEST_F(KeysEditorModal, ContextCursorPositionRenameAndMoveThenOk) {
    // Filled in by a step and read after the loop has ended, so the test need not know which
    // cursor follows the first one in the list.
    QString Cursor;
    fScript
        .Step("the editor shows", TModalScript::Showing(Keys),
              [&] {
                  // Buttons are picked by caption. If none matched, nothing would be clicked here
                  // and only the check for woStartPar at the end would fail.
                  for (auto* R : Child<QWidget>(W(), "rgPosInfo")->findChildren<QRadioButton*>())
                      if (R->text() == u"Start of paragraph"_qs) Click(R);
                  auto* Ctx = Child<QLineEdit>(W(), "EdContext");
                  Click(Ctx);
                  TypeInto(Ctx, u"42"_qs);
                  Key(W(), Qt::Key_Tab);
              })
        .Step(
            "the context is taken; a cursor",
            [&] {
                auto* Ctx = Child<QLineEdit>(W(), "EdContext");
                // The text alone is right as soon as it is typed. Typing also marks the field
                // modified, so the cleared mark is what shows that the value was taken.
                return Ctx->text() == u"42"_qs && !Ctx->isModified();
            },
            [&] {
                auto* Cursors = Child<QComboBox>(W(), "cbCursors");
                QTest::keyClick(Cursors, Qt::Key_Down);
                Cursor = Cursors->currentText();
                EXPECT_NE(Cursor, u"crDefault"_qs);
                // The other item, clicked, then F2.
                QWidget* View = List()->viewport();
                // The item's rectangle is in viewport coordinates but the click goes to the
                // top-level window, so its centre is mapped from one to the other.
                QTest::mouseClick(W()->windowHandle(), Qt::LeftButton, {},
                                  View->mapTo(W(), List()->visualItemRect(List()->topLevelItem(1)).center()));
                Key(W(), Qt::Key_F2);
            })
        .Step(
            "F2 edits the clicked item", [&] { return ItemEditor() != nullptr; },
            [&] {
                EXPECT_EQ(List()->currentItem(), List()->topLevelItem(1));
                // TypeInto selects the old text first, so "start" replaces "end" instead of being
                // added to it.
                TypeInto(ItemEditor(), u"start"_qs);
                QTest::keyClick(ItemEditor(), Qt::Key_Return);
            })
        .Step(
            "renamed; Move up", [&] { return List()->topLevelItem(1)->text(0) == u"start"_qs; },
            [&] { Click(Child<QToolButton>(W(), "btnMoveUp")); })
        .Step(
            "moved; OK", [&] { return List()->topLevelItem(0)->text(0) == u"start"_qs; },
            [&] { Click(Child<QPushButton>(W(), "OKBtn")); });
    EXPECT_TRUE(RunKeywords());
    ASSERT_EQ(fList.Count(), 2);
    EXPECT_EQ(fList.getKeywords(0), u"start");
    EXPECT_EQ(fList.getKeywords(1), u"begin");
    // Context 2 and italic belonged to "end": the renamed item kept its data and took it along
    // when it moved up.
    EXPECT_EQ(fList.getKeyInfo(0).ContextNumber, 2);
    EXPECT_EQ(fList.getKeyInfo(0).Style, TKestoFontStyles{kfsItalic});
    const TKeywordInfo Info = fList.getKeyInfo(1);
    EXPECT_EQ(Info.ContextNumber, 42);
    // The radio button added woStartPar and left woMatchCase, which the word had from the start.
    EXPECT_EQ(Info.Options, (TWordOptions{woMatchCase, woStartPar}));
    EXPECT_EQ(CursorToString(Info.Cursor), Utf8ToString(Cursor.toStdString()));
}

TEST(KeysEditorModalPairs, AddAPairThroughTheInputDialogsThenOk) {
    TStartStopKeyList Pairs;
    Pairs.AddStartStopKey(u"(*", u"*)", {}, {}, 1, crDefault, clNone, clNone, false);
    TModalScript Script;
    const auto Answer = [&](const char* What, const QString& Prompt, const QString& Text) {
        // The step runs long after Answer has returned, so the prompt and the text are captured by
        // value.
        Script.Step(What, TModalScript::ModalIs<QInputDialog>(), [Prompt, Text] {
            auto* D = ModalOf<QInputDialog>();
            // Both answers wait for the same class of dialog. The prompt proves that the first
            // dialog got the start key and the second the stop key.
            EXPECT_EQ(D->labelText(), Prompt);
            TypeInto(D->findChild<QLineEdit*>(), Text);
            Click(ModalOk());
        });
    };
    Script.Step("the editor shows", TModalScript::Showing(Keys), [&] { Click(Child<QPushButton>(W(), "btnAdd")); });
    Answer("the start key", u"Enter the new start key"_qs, u"/*"_qs);
    Answer("the stop key", u"Enter the new stop key"_qs, u"*/"_qs);
    Script.Step(
        "both keys in the list; OK",
        [&] { return List()->topLevelItemCount() == 2 && List()->topLevelItem(1)->text(2) == u"*/"_qs; },
        [&] {
            // A pair shows its keys in columns 1 and 2, while a keyword is read from column 0 in
            // the tests above.
            EXPECT_EQ(List()->topLevelItem(1)->text(1), u"/*"_qs);
            EXPECT_EQ(QApplication::activeModalWidget(), W());
            Click(Child<QPushButton>(W(), "OKBtn"));
        });
    Script.Start();
    EXPECT_TRUE(EditStartStopList(&Pairs, false));
    EXPECT_TRUE(Script.Done());
    ASSERT_EQ(Pairs.Count(), 2);
    EXPECT_EQ(String(Pairs.Items(0)->StartKey.get()), u"(*");
    EXPECT_EQ(String(Pairs.Items(1)->StartKey.get()), u"/*");
    EXPECT_EQ(String(Pairs.Items(1)->StopKey.get()), u"*/");
}

}  // namespace
}  // namespace kesto
