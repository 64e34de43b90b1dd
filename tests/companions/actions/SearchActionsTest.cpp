// The search actions on a focused control and on a QLineEdit: the dialog's find and replace
// events search and replace the target, find first starts over the whole text, find next
// repeats the linked find, and a failed search shows the not-found message once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "companions/ksActions.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/qt/QtInterop.h"

namespace kesto::searchtest {
namespace {

// Runs the search actions as a user would: a target gets the focus, the action is executed to show
// its dialog, the dialog is filled in and its button clicked, and then the target's selection or
// text is read. The fixture holds a window with a control and a QLineEdit, and gathers shown
// messages in a list instead of a message box. Focus has to be settled before an action is
// executed, because the focused field becomes its target. The derived fixture runs the replace
// action over three kinds of Qt text field through one set of function objects.
class SearchActions : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(500, 300);
        M = std::make_unique<TKestoMemo>(nullptr);
        qt::SetParentWidget(M.get(), Top.get());
        M->SetBounds(10, 10, 300, 200);
        M->HandleNeeded();
        Line = new QLineEdit(Top.get());
        Line->setGeometry(10, 230, 200, 30);
        Top->show();
        QApplication::setActiveWindow(Top.get());
        // Offsets used throughout: "cat" at 0, "dog" at 4, "cat" at 8 and "Cat" at 13, since the
        // line break counts as two characters. The caret at 4 makes a downward search meet 8
        // first, not 0.
        M->SetText(u"cat dog cat\r\nCat");
        M->SetSelStart(4);
        M->SetFocus();
        Application->ProcessMessages();
        // The hook captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        SetShowMessageHook([this](const String& S) { Messages.push_back(S); });
    }
    void TearDown() override {
        SetShowMessageHook(nullptr);
        // The control goes while its parent window still exists. Line needs no deletion here: it
        // is a child of Top and goes with it.
        M.reset();
        Top.reset();
    }
    // Gives the left end of the selection whichever way it runs: a start of 11 with a length of -3
    // gives 8, the same as a start of 8 with a length of 3.
    int32_t SelFrom() const { return std::min(M->SelStart(), M->SelStart() + M->SelLength()); }
    std::unique_ptr<QWidget> Top;
    std::unique_ptr<TKestoMemo> M;
    QLineEdit* Line = nullptr;
    std::vector<String> Messages;
};

TEST_F(SearchActions, CaptionsAndCategories) {
    TksSearchFind F(nullptr);
    TksSearchFindFirst FF(nullptr);
    TksSearchFindNext FN(nullptr);
    TksSearchReplace R(nullptr);
    EXPECT_EQ(F.Caption(), u"&Find");
    EXPECT_EQ(FF.Caption(), u"Find f&irst");
    EXPECT_EQ(FN.Caption(), u"Find &Next");
    EXPECT_EQ(R.Caption(), u"&Replace");
    for (TBasicAction* A : std::initializer_list<TBasicAction*>{&F, &FF, &FN, &R}) EXPECT_EQ(A->Category(), u"Search");
}

TEST_F(SearchActions, FindFromTheCaretThenNotFound) {
    TksSearchFind F(nullptr);
    F.Update();
    ASSERT_TRUE(F.Enabled());
    ASSERT_TRUE(F.Execute());
    EXPECT_TRUE(F.Dialog()->Showing());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown, frMatchCase});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(SelFrom(), 8);
    // Under match case the "Cat" at 13 does not count, so nothing is left after 8. The failed
    // search reports once and leaves the selection where it was.
    F.Dialog()->ClickFindNext();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], u"Search string \"cat\" not found");
    EXPECT_EQ(SelFrom(), 8);
}

// With the caret at 4 a search from the caret would stop at 8; finding 0 shows that the caret is
// ignored.
TEST_F(SearchActions, FindFirstSearchesTheWholeText) {
    TksSearchFindFirst F(nullptr);
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(SelFrom(), 0);
}

TEST_F(SearchActions, FindNextRepeatsTheLinkedFindOnly) {
    TksSearchFindNext Next(nullptr);
    // Without a linked find there is nothing to repeat, so Execute reports false.
    EXPECT_FALSE(Next.Execute());
    TksSearchFind F(nullptr);
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    ASSERT_EQ(SelFrom(), 8);
    // The link is made after the search has run: Next takes the find text and options from F's
    // dialog and goes on from the selection at 8.
    Next.SetSearchFind(&F);
    Next.Update();
    EXPECT_TRUE(Next.Execute());
    EXPECT_EQ(SelFrom(), 13);  // "Cat": the case does not matter
}

TEST_F(SearchActions, ReplaceAllThroughTheDialog) {
    TksSearchReplace R(nullptr);
    R.Update();
    ASSERT_TRUE(R.Enabled());
    ASSERT_TRUE(R.Execute());
    R.ReplaceDialog()->SetFindText(u"cat");
    R.ReplaceDialog()->SetReplaceText(u"a cat");
    R.ReplaceDialog()->SetOptions({frDown});
    // The argument asks for Replace All although the options hold just frDown. Work starts at the
    // caret, so the "cat" at 0 stays, and the "cat" inside an inserted "a cat" is not replaced
    // again.
    R.ReplaceDialog()->ClickReplace(true);
    EXPECT_EQ(M->Text(), u"cat dog a cat\r\na cat");
    EXPECT_TRUE(Messages.empty());
    R.ReplaceDialog()->SetFindText(u"bird");
    // A find text that does not occur gives one message, where the successful replacement before
    // it gave none.
    R.ReplaceDialog()->ClickReplace(true);
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(SearchActions, ReplaceIsNotOfferedOnAReadOnlyControl) {
    M->SetReadOnly(true);
    TksSearchReplace R(nullptr);
    R.Update();
    EXPECT_FALSE(R.Enabled());
    // Execute refuses as well, so the text is kept even if a caller ignores the disabled state.
    EXPECT_FALSE(R.Execute());
    EXPECT_EQ(M->Text(), u"cat dog cat\r\nCat");
}

TEST_F(SearchActions, AQLineEditIsSearchedAsItself) {
    Line->setText(QStringLiteral("one two one"));
    // The caret stands inside the first "one", so the next full match is the one at 8. The
    // control's empty selection shows that the search did not touch it.
    Line->setCursorPosition(1);
    Line->setFocus();
    Application->ProcessMessages();
    TksSearchFind F(nullptr);
    F.Update();
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"one");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(Line->selectionStart(), 8);
    EXPECT_EQ(M->SelLength(), 0);
}

// The linked find supplies what to search for, while the focus decides where. F searched the
// control, yet Next finds "cat" at 2 in the line edit and leaves the control at 8; back in the
// control it goes on from there to 13.
TEST_F(SearchActions, FindNextRepeatsTheSearchOnTheFocusedTarget) {
    TksSearchFind F(nullptr);
    TksSearchFindNext Next(nullptr);
    Next.SetSearchFind(&F);
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"cat");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    ASSERT_EQ(SelFrom(), 8);
    Line->setText(QStringLiteral("a cat"));
    Line->setCursorPosition(0);
    // The dialog took the activation: the user comes back to the window.
    Top->activateWindow();
    QApplication::setActiveWindow(Top.get());
    Application->ProcessMessages();
    Line->setFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(Line->hasFocus());
    Next.Update();
    ASSERT_TRUE(Next.Execute());
    EXPECT_EQ(Line->selectionStart(), 2);
    EXPECT_EQ(SelFrom(), 8);
    M->SetFocus();
    Application->ProcessMessages();
    Next.Update();
    ASSERT_TRUE(Next.Execute());
    EXPECT_EQ(SelFrom(), 13);
}

TEST_F(SearchActions, FindFirstInAQLineEditStartsOverTheWholeText) {
    Line->setText(QStringLiteral("one two one"));
    // From 5 a plain find would reach the "one" at 8, so a result of 0 can come only from starting
    // over.
    Line->setCursorPosition(5);
    Line->setFocus();
    Application->ProcessMessages();
    TksSearchFindFirst F(nullptr);
    F.Update();
    ASSERT_TRUE(F.Execute());
    F.Dialog()->SetFindText(u"one");
    F.Dialog()->SetOptions({frDown});
    F.Dialog()->ClickFindNext();
    EXPECT_EQ(Line->selectionStart(), 0);
}

// Qt's own text fields as targets of the replace action: a line edit, a plain-text edit and
// a rich-text edit, each set to a text with the caret or a selection.
struct TField {
    // Names the field in failure messages, since the same checks run on several kinds.
    const char* Kind;
    QWidget* Widget;
    // Replaces the text and selects From up to To; equal values place the caret.
    std::function<void(const QString& Text, int From, int To)> Set;
    std::function<QString()> Text;
    // Gives the start and end of the selection, or the caret position twice when nothing is
    // selected.
    std::function<std::pair<int, int>()> Selection;
    std::function<void()> Undo;
    std::function<void(bool)> SetReadOnly;
};

// Adds a plain-text and a rich-text edit beside the base fixture's line edit and wraps all three
// as TField, so that one test body can run over them.
class NativeReplace : public SearchActions {
protected:
    void SetUp() override {
        // Comes first because it creates Top and Line, which the code below uses.
        SearchActions::SetUp();
        auto* Plain = new QPlainTextEdit(Top.get());
        auto* Rich = new QTextEdit(Top.get());
        Plain->setGeometry(320, 10, 170, 100);
        Rich->setGeometry(320, 120, 170, 100);
        // Top is already visible, and Qt does not show children that are added to a visible parent
        // by itself.
        Plain->show();
        Rich->show();
        // The function objects capture this plain pointer, not the fixture, so they must not be
        // called once the widget is deleted.
        QLineEdit* L = Line;
        Fields.push_back(TField{
            "QLineEdit", L,
            [L](const QString& T, int a, int b) {
                L->setText(T);
                L->setSelection(a, b - a);
                // An empty range means a caret, which is placed explicitly rather than through a
                // selection of length zero.
                if (a == b) L->setCursorPosition(a);
            },
            [L] { return L->text(); },
            [L] {
                // QLineEdit reports a selection start of -1 when nothing is selected, so the
                // cursor position is used for that case.
                return L->hasSelectedText() ? std::pair<int, int>{L->selectionStart(),
                                                                  L->selectionStart() + int(L->selectedText().size())}
                                            : std::pair<int, int>{L->cursorPosition(), L->cursorPosition()};
            },
            [L] { L->undo(); }, [L](bool R) { L->setReadOnly(R); }});
        AddTextEdit("QPlainTextEdit", Plain);
        AddTextEdit("QTextEdit", Rich);
    }
    // A template, because the two edit classes offer these functions under the same names but
    // share no base class that declares them.
    template <class W>
    void AddTextEdit(const char* Kind, W* E) {
        Fields.push_back(
            TField{Kind, E,
                   [E](const QString& T, int a, int b) {
                       // Setting the text this way also clears the undo history, so a later undo
                       // can take back nothing but the replacement.
                       E->setPlainText(T);
                       QTextCursor C(E->document());
                       C.setPosition(a);
                       // The anchor stays at a and the caret moves to b; equal values leave no
                       // selection.
                       C.setPosition(b, QTextCursor::KeepAnchor);
                       E->setTextCursor(C);
                   },
                   [E] { return E->toPlainText(); },
                   [E] {
                       return std::pair<int, int>{E->textCursor().selectionStart(), E->textCursor().selectionEnd()};
                   },
                   [E] { E->undo(); }, [E](bool R) { E->setReadOnly(R); }});
    }
    // The dialog of an earlier round took the activation: the user comes back to the field.
    void Focus(QWidget* W) {
        Top->activateWindow();
        QApplication::setActiveWindow(Top.get());
        Application->ProcessMessages();
        W->setFocus();
        Application->ProcessMessages();
    }
    std::vector<TField> Fields;
};

// Runs each case on each field. Replaced text must not be searched again: "aaa" with "a" replaced
// by "ba" gives "bababa" after three replacements, and going backwards from 3 with "ab" gives
// "ababab".
TEST_F(NativeReplace, ReplaceInQtsTextFieldsAsInTheControl) {
    const struct {
        const char* Text;
        int From, To;  // the selection (or the caret)
        const char16_t* Find;
        const char16_t* With;
        TFindOptions Options;
        const char* Expected;
        size_t Messages;
        std::pair<int, int> Selection;  // afterwards; (-1, -1): not checked
    } Cases[] = {
        // Replace All; a replacement holding the find text is replaced once, in both directions.
        {"cat dog cat Cat", 0, 0, u"cat", u"a cat", {frDown, frReplaceAll}, "a cat dog a cat a cat", 0, {-1, -1}},
        {"cat dog cat Cat", 15, 15, u"cat", u"a cat", {frReplaceAll}, "a cat dog a cat a cat", 0, {-1, -1}},
        {"aaa", 0, 0, u"a", u"ba", {frDown, frReplaceAll}, "bababa", 0, {-1, -1}},
        {"aaa", 3, 3, u"a", u"ab", {frReplaceAll}, "ababab", 0, {-1, -1}},
        // ... from the caret on only, with the match-case and whole-word options.
        {"cat dog cat Cat", 4, 4, u"cat", u"dog", {frDown, frReplaceAll, frMatchCase}, "cat dog dog Cat", 0, {-1, -1}},
        {"cat concat cat", 0, 0, u"cat", u"x", {frDown, frReplaceAll, frWholeWord}, "x concat x", 0, {-1, -1}},
        // One replacement: a selection that is the find text goes, and the next one is selected.
        {"cat cat", 0, 3, u"cat", u"dog", {frDown}, "dog cat", 0, {4, 7}},
        // A selection that is not the find text under match case: the next occurrence is
        // found and replaced at once.
        {"Cat cat", 0, 3, u"cat", u"dog", {frDown, frMatchCase}, "Cat dog", 0, {7, 7}},
        {"cat dog cat", 1, 1, u"cat", u"cow", {frDown}, "cat dog cow", 0, {11, 11}},
        // Nothing to replace: the message, once; an empty find text finds nothing.
        {"cat dog cat", 0, 0, u"bird", u"x", {frDown, frReplaceAll}, "cat dog cat", 1, {-1, -1}},
        {"cat dog cat", 0, 0, u"", u"x", {frDown, frReplaceAll}, "cat dog cat", 1, {-1, -1}},
    };
    for (const TField& F : Fields) {
        for (const auto& c : Cases) {
            const QString Before = QString::fromUtf8(c.Text);
            F.Set(Before, c.From, c.To);
            Focus(F.Widget);
            // The list belongs to the fixture and would otherwise carry messages over from the
            // case before.
            Messages.clear();
            // A new action for each round, so no dialog text or options remain from the last one.
            TksSearchReplace R(nullptr);
            R.Update();
            ASSERT_TRUE(R.Enabled()) << F.Kind << " " << c.Text;
            ASSERT_TRUE(R.Execute()) << F.Kind;
            R.ReplaceDialog()->SetFindText(c.Find);
            R.ReplaceDialog()->SetReplaceText(c.With);
            R.ReplaceDialog()->SetOptions(c.Options);
            // The button clicked has to agree with the options: Replace All for cases with
            // frReplaceAll, a single replacement for the others.
            R.ReplaceDialog()->ClickReplace(c.Options.Contains(frReplaceAll));
            const std::string Where = std::string(F.Kind) + ": " + c.Text;
            EXPECT_EQ(F.Text(), QString::fromUtf8(c.Expected)) << Where;
            EXPECT_EQ(Messages.size(), c.Messages) << Where;
            if (c.Selection.first >= 0) {
                // After a single replacement the next match is selected: "cat cat" becomes "dog
                // cat" with 4 to 7 selected. When none follows, the caret stays behind the new
                // text, at 11 in "cat dog cow", and no message is shown.
                EXPECT_EQ(F.Selection(), c.Selection) << Where;
            }
            EXPECT_EQ(M->Text(), u"cat dog cat\r\nCat") << Where;  // the control is not the target
            // Undone in one step.
            if (F.Text() != Before) {
                F.Undo();
                EXPECT_EQ(F.Text(), Before) << Where;
            }
        }
    }
}

TEST_F(NativeReplace, AReadOnlyFieldIsNotReplacedIn) {
    for (const TField& F : Fields) {
        F.Set(QStringLiteral("cat dog"), 0, 0);
        F.SetReadOnly(true);
        Focus(F.Widget);
        TksSearchReplace R(nullptr);
        R.Update();
        EXPECT_FALSE(R.Enabled()) << F.Kind;
        // Made read-only while the dialog is open: the dialog changes nothing either.
        F.SetReadOnly(false);
        // The action was last updated while the field was read-only, so its state is refreshed
        // before it is executed.
        R.Update();
        ASSERT_TRUE(R.Execute()) << F.Kind;
        F.SetReadOnly(true);
        R.ReplaceDialog()->SetFindText(u"cat");
        R.ReplaceDialog()->SetReplaceText(u"cow");
        R.ReplaceDialog()->SetOptions({frDown, frReplaceAll});
        R.ReplaceDialog()->ClickReplace(true);
        EXPECT_EQ(F.Text(), QStringLiteral("cat dog")) << F.Kind;
        // The refusal is silent; it does not count as a failed search.
        EXPECT_TRUE(Messages.empty()) << F.Kind;
    }
}

TEST_F(NativeReplace, AFieldThatGoesWhileTheDialogIsOpenIsForgotten) {
    Line->setText(QStringLiteral("cat"));
    Focus(Line);
    TksSearchReplace R(nullptr);
    R.Update();
    ASSERT_TRUE(R.Execute());
    R.ReplaceDialog()->SetFindText(u"cat");
    R.ReplaceDialog()->SetOptions({frDown, frReplaceAll});
    // The stored function objects hold pointers to Line, so they are dropped before it is deleted.
    Fields.clear();
    delete Line;
    // Deleting the child also removes it from Top, so TearDown does not delete it a second time.
    Line = nullptr;
    EXPECT_EQ(R.Control(), nullptr);
    // With the target gone both buttons do nothing, and no not-found message appears.
    R.ReplaceDialog()->ClickReplace(true);
    R.ReplaceDialog()->ClickFindNext();
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SearchActions, TheDialogsDirectionFollowsTheOptionsBothWays) {
    TksSearchFind F(nullptr);
    ASSERT_TRUE(F.Execute());
    // The direction is switched on and then off again, so a setting that works one way only would
    // be caught. The text "x" does not occur in the control, and the resulting messages land in
    // the hook's list unchecked.
    for (TFindOptions O : {TFindOptions{}, TFindOptions{frDown}, TFindOptions{}}) {
        F.Dialog()->SetOptions(O);
        F.Dialog()->SetFindText(u"x");
        F.Dialog()->ClickFindNext();  // reads the window back
        EXPECT_EQ(F.Dialog()->Options().Contains(frDown), O.Contains(frDown));
    }
    F.Dialog()->CloseDialog();
    // Set while the dialog is closed, so there is no open window to take the change; the next
    // showing has to pick it up.
    F.Dialog()->SetOptions({});
    ASSERT_TRUE(F.Execute());  // shown anew from the options
    F.Dialog()->ClickFindNext();
    EXPECT_FALSE(F.Dialog()->Options().Contains(frDown));
}

}  // namespace
}  // namespace kesto::searchtest
