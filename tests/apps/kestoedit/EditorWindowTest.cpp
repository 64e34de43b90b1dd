// kestoedit's window in this process: the status line follows the caret and the view
// toggles, highlighting follows the file's kind, and saving keeps what was read.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "apps/kestoedit/EditorWindow.h"
#include "platform/controls/OpenURL.h"
#include "apps/kestoedit/SourceFiles.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtInterop.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

// Each test gets a window of its own, created with false: it brings up no message boxes, and a
// save that needs an answer throws unless the test has set an asker.
class Window : public ::testing::Test {
protected:
    // The application has to be initialized before the first window is made. Handling the messages
    // after show() lets the window finish its layout and first updates before the test looks at
    // it.
    void SetUp() override {
        Application->Initialize();
        W = std::make_unique<TEditorWindow>(false);
        W->show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The window goes before the messages are handled, so that what its destruction leaves in
        // the queue is dealt with here and not in the next test.
        W.reset();
        Application->ProcessMessages();
    }
    // The caret's place as the status line shows it once the background formatting is done
    // (bounded, so that a status line that never settles fails instead of hanging).
    QString Position() const {
        Application->ProcessMessages();
        // At most 2000 rounds of 5 ms, about ten seconds. Messages are handled in each round
        // because the background formatting makes progress only through them.
        for (int i = 0; i < 2000 && W->StatusPending(); ++i) {
            QThread::msleep(5);
            Application->ProcessMessages();
        }
        EXPECT_FALSE(W->StatusPending());
        // The status line is a row of fields parted by " | ", and the first one holds the
        // position.
        return W->StatusLine().section(QStringLiteral(" | "), 0, 0);
    }
    std::unique_ptr<TEditorWindow> W;
};

TEST_F(Window, TheStatusLineFollowsTheCaret) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("status.txt", "first\nsecond line\nthird\n"))));
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 1, line 1, column 1"));
    TKestoMemo* M = W->Memo();
    // Offset 7 in "second line" lies in front of the "l"; columns count from 1, so the status line
    // shows 8.
    M->SetSelStart(M->PargrphOffset(1) + 7);
    Application->ProcessMessages();
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 2, line 2, column 8"));
    // The break splits the paragraph at the caret, which ends up at the start of the new third
    // one. Typing CR LF must not change the format shown, which is that of the file.
    M->SetSelText(u"\r\n");
    Application->ProcessMessages();
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 3, line 3, column 1"));
    EXPECT_TRUE(W->StatusLine().endsWith(QStringLiteral("UTF-8, LF")));
}

TEST_F(Window, TypingUpdatesTheStatusLineAndTheModifiedMark) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("keys.txt", "ab\ncd\n"))));
    EXPECT_FALSE(W->isWindowModified());
    QWidget* Client = qt::ClientWidget(W->Memo());
    // sendEvent delivers the key at once, but the updates that follow from it, such as the status
    // line, may be queued. That is why the messages are handled after each key.
    const auto Press = [&](int Key, const QString& Text = QString()) {
        QKeyEvent Down(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(Client, &Down);
        QKeyEvent Up(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(Client, &Up);
        Application->ProcessMessages();
    };
    Press(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 1, line 1, column 2"));
    EXPECT_TRUE(W->isWindowModified());
    // The caret stands behind the typed x, so Return splits "xab" into "x" and "ab".
    Press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 2, line 2, column 1"));
    EXPECT_EQ(W->Memo()->ParsArray(0), u"x");
    EXPECT_EQ(W->Memo()->ParsArray(1), u"ab");
}

TEST_F(Window, EnterKeepsTheIndentationAndCtrlASelectsAll) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("indent.txt", "    indented\n"))));
    TKestoMemo* M = W->Memo();
    // The end of the paragraph: four blanks and the eight letters of "indented".
    M->SetSelStart(12);
    QWidget* Client = qt::ClientWidget(M);
    const auto Press = [&](int Key, Qt::KeyboardModifiers Mods, const QString& Text) {
        QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
        QApplication::sendEvent(Client, &Down);
        QKeyEvent Up(QEvent::KeyRelease, Key, Mods, Text);
        QApplication::sendEvent(Client, &Up);
        Application->ProcessMessages();
    };
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Press(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    EXPECT_EQ(M->ParsArray(1), u"    n");
    // What the X server delivers for Ctrl+A.
    Press(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    Press(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(M->Text(), u"z");
}

TEST_F(Window, TabTypesATabAndMouseAndKeysEdit) {
    const auto P = WriteFile("tabs.txt", "");
    ASSERT_TRUE(W->OpenFile(Q(P)));
    // The focus matters here because Qt would otherwise be free to use Tab to move it to another
    // widget. The check after the keys shows that the editor kept it.
    W->Memo()->SetFocus();
    Application->ProcessMessages();
    QWidget* Client = qt::ClientWidget(W->Memo());
    const auto Press = [&](int Key, const QString& Text = QString(), Qt::KeyboardModifiers M = {}) {
        QKeyEvent Down(QEvent::KeyPress, Key, M, Text);
        QApplication::sendEvent(Client, &Down);
        QKeyEvent Up(QEvent::KeyRelease, Key, M, Text);
        QApplication::sendEvent(Client, &Up);
        Application->ProcessMessages();
    };
    Press(Qt::Key_A, QStringLiteral("A"));
    Press(Qt::Key_Tab, QStringLiteral("\t"));
    Press(Qt::Key_B, QStringLiteral("B"));
    EXPECT_TRUE(Client->hasFocus());
    ASSERT_TRUE(W->Save());
    EXPECT_EQ(ReadFile(P), "A\tB");
    // Keys move and select; a double click selects a word.
    TKestoMemo* M = W->Memo();
    M->SetText(u"one two three");
    M->SetSelStart(0);
    // Ctrl+Right goes from the start to the beginning of "two", and Shift+End extends the
    // selection from there to the end of the line.
    Press(Qt::Key_Right, QString(), Qt::ControlModifier);
    Press(Qt::Key_End, QString(), Qt::ShiftModifier);
    EXPECT_EQ(M->SelText(), u"two three");
    TKestoNavigator N(M);
    // Position 5 is the "w" of "two". The navigator gives the character's left edge; one pixel
    // further and half a line down lies inside it, on the first line.
    N.SetPos(5);
    const QPoint At(N.GetDisplayX() + 1, M->LineHeightRT() / 2);
    // Two plain presses and releases at one point, without a separate double-click event: the
    // control has to recognise the double click itself.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent Down(QEvent::MouseButtonPress, QPointF(At), QPointF(Client->mapToGlobal(At)), Qt::LeftButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(Client, &Down);
        QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(At), QPointF(Client->mapToGlobal(At)), Qt::LeftButton,
                       Qt::NoButton, {});
        QApplication::sendEvent(Client, &Up);
    }
    EXPECT_EQ(M->SelText(), u"two");
}

TEST_F(Window, TheLineCountsDisplayLinesAndFollowsTheWrapToggle) {
    std::string Long;
    for (int i = 0; i < 80; ++i) Long += "wrapping words ";
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("wrap.txt", "top\n" + Long + "\n"))));
    TKestoMemo* M = W->Memo();
    W->SetWordWrap(true);
    // A paragraph break takes two characters in the memo's text, so two before the start of
    // paragraph 2 is the end of paragraph 1, counted from 0.
    M->SetSelStart(M->PargrphOffset(2) - 2);  // the end of the long paragraph
    Application->ProcessMessages();
    const QString Wrapped = Position();
    EXPECT_TRUE(Wrapped.startsWith(QStringLiteral("Paragraph 2, line "))) << Wrapped.toStdString();
    EXPECT_NE(Wrapped, QStringLiteral("Paragraph 2, line 2, column 1201"));
    // Half the width: the caret's line is further down, without the caret moving.
    W->resize(W->width() / 2, W->height());
    const QString Narrow = Position();
    // Compares the numbers between "line " and the comma that follows.
    EXPECT_GT(Narrow.section(QStringLiteral("line "), 1).section(QLatin1Char(','), 0, 0).toInt(),
              Wrapped.section(QStringLiteral("line "), 1).section(QLatin1Char(','), 0, 0).toInt())
        << Narrow.toStdString() << " after " << Wrapped.toStdString();
    W->SetWordWrap(false);
    Application->ProcessMessages();
    EXPECT_FALSE(M->WordWrap());
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 2, line 2, column 1201"));
}

// The action of a menu, found by its text without the accelerator marks.
QAction* MenuAction(QMainWindow* W, const QString& Menu, const QString& Item) {
    // Entries of the menu bar without a menu are passed over. When nothing matches, the failure is
    // recorded here and null returned, so callers still have to stop before they use the result.
    for (QAction* M : W->menuBar()->actions()) {
        if (M->text().remove(QLatin1Char('&')) != Menu || !M->menu()) continue;
        for (QAction* A : M->menu()->actions())
            if (A->text().remove(QLatin1Char('&')) == Item) return A;
    }
    ADD_FAILURE() << "no " << Menu.toStdString() << " > " << Item.toStdString();
    return nullptr;
}

TEST_F(Window, TheFileMenuHasTheStandardCommands) {
    // The shortcuts are compared with the platform's standard ones, except that of Save As, which
    // is spelled out.
    const struct {
        const char* Item;
        QKeySequence Key;
    } Items[] = {{"New", QKeySequence(QKeySequence::New)},
                 {"Open...", QKeySequence(QKeySequence::Open)},
                 {"Save", QKeySequence(QKeySequence::Save)},
                 {"Save As...", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
                 {"Quit", QKeySequence(QKeySequence::Quit)}};
    for (const auto& I : Items) {
        QAction* A = MenuAction(W.get(), QStringLiteral("File"), QString::fromLatin1(I.Item));
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->shortcut(), I.Key) << I.Item << ": " << A->shortcut().toString().toStdString();
    }
}

TEST_F(Window, FileNewAsksBeforeDroppingChanges) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("new-asks.txt", "kept\n"))));
    W->Memo()->SetText(u"changed");
    // The asker refers to this variable, so changing it later changes the reply to the next
    // question without setting a new asker.
    QMessageBox::StandardButton Answer = QMessageBox::Cancel;
    int Asked = 0;
    W->SetAsker([&](const TQuestion&) {
        ++Asked;
        return Answer;
    });
    QAction* New = MenuAction(W.get(), QStringLiteral("File"), QStringLiteral("New"));
    ASSERT_NE(New, nullptr);
    // Cancel must leave the changed text in place. Discard, further down, empties the editor and
    // drops the file name, but writes nothing to the file.
    New->trigger();
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(W->Memo()->Text(), u"changed");
    Answer = QMessageBox::Discard;
    New->trigger();
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(W->Memo()->CharCount(), 0);
    EXPECT_TRUE(W->FileName().isEmpty());
    EXPECT_EQ(ReadFile(OutputDir() / "new-asks.txt"), "kept\n");
}

TEST_F(Window, TheEditMenuActsAndIsEnabledOnlyWhenItCan) {
    const struct {
        const char* Item;
        QKeySequence::StandardKey Key;
    } Items[] = {{"Undo", QKeySequence::Undo}, {"Redo", QKeySequence::Redo},  {"Cut", QKeySequence::Cut},
                 {"Copy", QKeySequence::Copy}, {"Paste", QKeySequence::Paste}, {"Select all", QKeySequence::SelectAll}};
    std::map<std::string, QAction*> A;
    for (const auto& I : Items) {
        A[I.Item] = MenuAction(W.get(), QStringLiteral("Edit"), QString::fromLatin1(I.Item));
        ASSERT_NE(A[I.Item], nullptr) << I.Item;
        EXPECT_EQ(A[I.Item]->shortcut(), QKeySequence(I.Key)) << I.Item;
    }
    TKestoMemo* M = W->Memo();
    // The clipboard outlives a single test, so it is emptied to keep earlier contents from being
    // pasted.
    Clipboard()->Clear();
    Application->ProcessMessages();
    // With no text there is nothing to select either, so Select all is off along with the others.
    for (const char* Off : {"Undo", "Redo", "Cut", "Copy", "Select all"}) EXPECT_FALSE(A[Off]->isEnabled()) << Off;
    // Paste asks the control, which takes it whatever the clipboard holds; nothing comes.
    EXPECT_TRUE(A["Paste"]->isEnabled());
    A["Paste"]->trigger();
    EXPECT_EQ(M->Text(), u"");
    EXPECT_FALSE(A["Undo"]->isEnabled());

    M->SetSelText(u"hello world");
    EXPECT_TRUE(A["Undo"]->isEnabled());
    EXPECT_TRUE(A["Select all"]->isEnabled());
    EXPECT_FALSE(A["Cut"]->isEnabled());
    A["Select all"]->trigger();
    // The length is negative after Select all; its size is the 11 characters of "hello world".
    EXPECT_EQ(M->SelLength(), -11);
    EXPECT_TRUE(A["Cut"]->isEnabled());
    EXPECT_TRUE(A["Copy"]->isEnabled());
    A["Cut"]->trigger();
    Application->ProcessMessages();
    EXPECT_EQ(M->Text(), u"");
    EXPECT_TRUE(A["Paste"]->isEnabled());
    A["Paste"]->trigger();
    A["Paste"]->trigger();
    EXPECT_EQ(M->Text(), u"hello worldhello world");
    // Each paste is a step of its own: one Undo takes back the second and leaves the first, and
    // one Redo brings it back and uses up the redo list.
    A["Undo"]->trigger();
    EXPECT_EQ(M->Text(), u"hello world");
    EXPECT_TRUE(A["Redo"]->isEnabled());
    A["Redo"]->trigger();
    EXPECT_EQ(M->Text(), u"hello worldhello world");
    EXPECT_FALSE(A["Redo"]->isEnabled());

    // Nothing that changes the text is offered by a read-only control.
    M->SetReadOnly(true);
    // With the text selected, Cut can be off only because the control is read-only, while Copy,
    // which changes nothing, stays on.
    M->SelectAll();
    for (const char* Off : {"Undo", "Cut", "Paste"}) EXPECT_FALSE(A[Off]->isEnabled()) << Off;
    EXPECT_TRUE(A["Copy"]->isEnabled());
}

// The Edit menu acts on whichever target has the focus: a Qt text field in the window too,
// its items enabled by that field's state, and the editor again once it has the focus back.
TEST_F(Window, TheEditMenuFollowsTheFocusToAQtTextField) {
    std::map<std::string, QAction*> A;
    for (const char* Item : {"Undo", "Cut", "Copy", "Paste", "Select all"}) {
        A[Item] = MenuAction(W.get(), QStringLiteral("Edit"), QString::fromLatin1(Item));
        ASSERT_NE(A[Item], nullptr) << Item;
    }
    TKestoMemo* M = W->Memo();
    M->SetText(u"memo text");
    M->SetFocus();
    Application->ProcessMessages();
    // Qt's parent relation owns the field, so it is deleted with the window and needs no delete
    // here.
    auto* Field = new QLineEdit(W.get());
    W->statusBar()->addWidget(Field);
    Field->show();
    Field->setText(QStringLiteral("field"));
    Field->setFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(Field->hasFocus());
    // The field has no selection and no history: the editor's state does not count.
    EXPECT_FALSE(A["Cut"]->isEnabled());
    EXPECT_FALSE(A["Undo"]->isEnabled());
    EXPECT_TRUE(A["Select all"]->isEnabled());
    A["Select all"]->trigger();
    EXPECT_EQ(Field->selectedText(), QStringLiteral("field"));
    EXPECT_TRUE(A["Cut"]->isEnabled());
    A["Cut"]->trigger();
    EXPECT_EQ(Field->text(), QString());
    // The Qt field and the editor share one clipboard, and the text cut here is what the editor
    // pastes at the end of the test.
    EXPECT_EQ(Clipboard()->AsText(), u"field");
    EXPECT_TRUE(A["Undo"]->isEnabled());
    A["Undo"]->trigger();
    EXPECT_EQ(Field->text(), QStringLiteral("field"));
    EXPECT_EQ(M->Text(), u"memo text");
    // The text is selected as well, so a disabled Cut comes from the field being read-only and not
    // from an empty selection.
    Field->setReadOnly(true);
    Field->selectAll();
    // The menu is brought up to date as it opens.
    for (QAction* Menu : W->menuBar()->actions())
        if (Menu->text() == QStringLiteral("&Edit")) emit Menu->menu()->aboutToShow();
    EXPECT_FALSE(A["Cut"]->isEnabled());
    EXPECT_FALSE(A["Paste"]->isEnabled());
    EXPECT_TRUE(A["Copy"]->isEnabled());

    M->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(A["Cut"]->isEnabled());  // nothing selected in the editor
    EXPECT_TRUE(A["Paste"]->isEnabled());
    // The editor's caret is still at the start, so "field" lands in front of its text.
    A["Paste"]->trigger();
    EXPECT_EQ(M->Text(), u"fieldmemo text");
}

// Checks both directions: a menu command changes the control, and a change made through the
// window's methods moves the check mark. The three alignments exclude one another, so choosing one
// clears the mark of the one before.
TEST_F(Window, TheViewMenuTogglesWrapAndAlignmentBothWays) {
    QAction* Wrap = MenuAction(W.get(), QStringLiteral("View"), QStringLiteral("Word wrap"));
    QAction* Left = MenuAction(W.get(), QStringLiteral("View"), QStringLiteral("Align left"));
    QAction* Centre = MenuAction(W.get(), QStringLiteral("View"), QStringLiteral("Centre"));
    QAction* Right = MenuAction(W.get(), QStringLiteral("View"), QStringLiteral("Align right"));
    ASSERT_TRUE(Wrap && Left && Centre && Right);
    TKestoMemo* M = W->Memo();
    EXPECT_TRUE(Wrap->isChecked());
    EXPECT_TRUE(M->WordWrap());
    Wrap->trigger();
    EXPECT_FALSE(M->WordWrap());
    EXPECT_FALSE(Wrap->isChecked());
    W->SetWordWrap(true);
    EXPECT_TRUE(Wrap->isChecked());

    EXPECT_TRUE(Left->isChecked());
    Centre->trigger();
    EXPECT_EQ(M->Alignment(), taCenter);
    Right->trigger();
    EXPECT_EQ(M->Alignment(), taRightJustify);
    EXPECT_FALSE(Centre->isChecked());
    W->SetAlignment(taLeftJustify);
    EXPECT_TRUE(Left->isChecked());
    EXPECT_FALSE(Right->isChecked());
}

TEST_F(Window, HighlightingFollowsTheKindOfFile) {
    ASSERT_TRUE(W->OpenFile(QStringLiteral(KESTOEDIT_SAMPLE)));
    EXPECT_EQ(W->Memo()->Highlighter(), W->CPPHighlighter());
    EXPECT_EQ(W->Memo()->Keywords()->Count(), 0);
    // Attaching a highlighter styles the text but must not count as an edit.
    EXPECT_FALSE(W->Memo()->Modified());
    // Other text gets the links alone; mail files the quote levels too.
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("notes.txt", "int x;\n"))));
    // The text is C++ source but the name is not: the name decides. The .EML file below shows that
    // the case of the extension does not matter.
    EXPECT_EQ(W->Memo()->Highlighter(), W->URLHighlighter());
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("letter.EML", "> quoted\n"))));
    EXPECT_EQ(W->Memo()->Highlighter(), W->MailHighlighter());
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("box.mbox", "From a\n"))));
    EXPECT_EQ(W->Memo()->Highlighter(), W->MailHighlighter());
    // Pascal, SQL, HTML and XML files get their languages' highlighters.
    const struct {
        const char* Name;
        TKestoHighlighter* Highlighter;
    } Kinds[] = {{"unit.PAS", W->Languages().Pascal()}, {"q.sql", W->Languages().Sql()},
                 {"i.htm", W->Languages().Html()},      {"f.svg", W->Languages().Xml()},
                 {"m.cpp", W->CPPHighlighter()}};
    // The files have the same contents, so only the extension can account for the different
    // highlighters.
    for (const auto& K : Kinds) {
        ASSERT_TRUE(W->OpenFile(Q(WriteFile(K.Name, "begin\n"))));
        EXPECT_EQ(W->Memo()->Highlighter(), K.Highlighter) << K.Name;
    }
}

// A link in any kind of file is underlined, also inside a comment or a quote, and opens
// only on Ctrl+click.
TEST_F(Window, LinksAreUnderlinedAndOpenOnCtrlClick) {
    std::vector<std::string> Opened;
    // Records the links instead of starting a browser, and returns true to report them as opened.
    // The previous opener is kept and put back at the end, because this setting is global and the
    // recorder refers to a local vector.
    const TksURLOpener Previous = ksSetURLOpener([&](const String& U) {
        Opened.push_back(StringToUtf8(U));
        return true;
    });
    struct Case {
        const char* Name;
        const char* Text;
        // Two characters past the start of the link: in "see http" the link begins at 4 and At is
        // 6; in the other two it begins at 7 and 6.
        int32_t At;  // an offset inside the link
    } Cases[] = {{"links.txt", "see http://a.org/x now\n", 6},
                 {"links.cpp", "// see http://a.org/x now\n", 9},
                 {"links.eml", "> see http://a.org/x now\n", 8}};
    for (const Case& C : Cases) {
        ASSERT_TRUE(W->OpenFile(Q(WriteFile(C.Name, C.Text))));
        TKestoMemo* M = W->Memo();
        // Highlights the whole text now instead of waiting for the background formatting, so that
        // the style can be checked at once.
        M->DoDynParse(0, M->ParagraphCount() - 1, false);
        M->SetSelStart(C.At + 1);
        EXPECT_TRUE(M->SelStyle().Contains(kfsUnderline)) << C.Name;
        M->SetSelStart(0);
        Application->ProcessMessages();
        QWidget* Client = qt::ClientWidget(M);
        TKestoNavigator N(M);
        N.SetPos(C.At);
        const QPoint At(N.GetDisplayX() + 1, M->LineHeightRT() / 2);
        const auto Click = [&](Qt::KeyboardModifiers Mods) {
            QMouseEvent Down(QEvent::MouseButtonPress, QPointF(At), QPointF(Client->mapToGlobal(At)),
                             Qt::LeftButton, Qt::LeftButton, Mods);
            QApplication::sendEvent(Client, &Down);
            QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(At), QPointF(Client->mapToGlobal(At)),
                           Qt::LeftButton, Qt::NoButton, Mods);
            QApplication::sendEvent(Client, &Up);
            Application->ProcessMessages();
        };
        // The same spot is clicked twice, first without and then with Ctrl, so only the modifier
        // can make the difference.
        Click({});
        EXPECT_TRUE(Opened.empty()) << C.Name;
        Click(Qt::ControlModifier);
        EXPECT_EQ(Opened, std::vector<std::string>{"http://a.org/x"}) << C.Name;
        // Emptied for the next file, whose plain click must again find no link opened.
        Opened.clear();
    }
    ksSetURLOpener(Previous);
}

TEST_F(Window, TheViewMenuTurnsHighlightingOffAndOn) {
    QAction* H = MenuAction(W.get(), QStringLiteral("View"), QStringLiteral("Highlighting"));
    ASSERT_NE(H, nullptr);
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("view.cpp", "int x; // c\n"))));
    TKestoMemo* M = W->Memo();
    // Parses the text again before looking, since a changed highlighter shows in the styles only
    // after a parse. Offset 1 lies inside the keyword "int".
    auto boldAtStart = [M] {
        M->DoDynParse(0, M->ParagraphCount() - 1, false);
        M->SetSelStart(1);
        return M->SelStyle().Contains(kfsBold);
    };
    EXPECT_TRUE(H->isChecked());
    EXPECT_TRUE(boldAtStart());
    H->trigger();
    EXPECT_FALSE(W->Highlighting());
    EXPECT_EQ(M->Highlighter(), nullptr);
    EXPECT_FALSE(boldAtStart());
    // Off stays off for the next source file, until it is turned on again.
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("next.cpp", "int y;\n"))));
    EXPECT_EQ(M->Highlighter(), nullptr);
    // The file was opened while highlighting was off. Turning it on has to pick the highlighter
    // for this file's name, not merely restore an earlier one.
    H->trigger();
    EXPECT_EQ(M->Highlighter(), W->CPPHighlighter());
    EXPECT_TRUE(boldAtStart());
}

TEST_F(Window, SavingWritesTheEditedTextInTheFilesOwnFormat) {
    const auto P = WriteFile("edit.c", "\xEF\xBB\xBFint a;\r\nint b;\r\n");
    ASSERT_TRUE(W->OpenFile(Q(P)));
    TKestoMemo* M = W->Memo();
    M->SetSelStart(M->PargrphOffset(1));
    // The new line is inserted in front of "int b;". The file must get it in its own format:
    // behind the mark that was there, in UTF-8 and with CR LF.
    M->SetSelText(u"char* s = \"\u00e9\";\r\n");
    EXPECT_TRUE(M->Modified());
    EXPECT_TRUE(W->isWindowModified());
    ASSERT_TRUE(W->Save());
    EXPECT_FALSE(M->Modified());
    EXPECT_FALSE(W->isWindowModified());
    EXPECT_EQ(ReadFile(P), "\xEF\xBB\xBFint a;\r\nchar* s = \"\xC3\xA9\";\r\nint b;\r\n");
}

TEST_F(Window, ANameThatDoesNotExistYetStartsAnEmptyTextSavedUnderIt) {
    const auto P = OutputDir() / "fresh.cpp";
    // An earlier run leaves the saved file behind, and the test needs a name that does not exist.
    std::filesystem::remove(P);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    EXPECT_EQ(W->Memo()->CharCount(), 0);
    EXPECT_EQ(W->Memo()->Highlighter(), W->CPPHighlighter());
    W->Memo()->SetText(u"int main() {}\r\n");
    ASSERT_TRUE(W->Save());
    // A text started under a new name is written with LF, although it was set with CR LF.
    EXPECT_EQ(ReadFile(P), "int main() {}\n");
}

TEST_F(Window, AFileCutAtANulIsNotReplacedByTheShorterText) {
    const std::string Bytes("before\nmid\0after\n", 18);
    const auto P = WriteFile("nul.txt", Bytes);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    EXPECT_TRUE(W->Memo()->LoadStoppedAtNull());
    // With nobody to ask, the save refuses with an exception rather than writing the cut text over
    // the longer file.
    EXPECT_THROW(W->Save(), EInvalidOperation);
    EXPECT_EQ(ReadFile(P), Bytes);
    // Asked, Enter (the default answer) keeps the file.
    TQuestion Asked;
    // Answers with the question's own default, as Enter would, and keeps the question for the
    // checks below.
    W->SetAsker([&](const TQuestion& Q) {
        Asked = Q;
        return Q.Default;
    });
    EXPECT_FALSE(W->Save());
    EXPECT_TRUE(Asked.Text.contains(QStringLiteral("shorter"))) << Asked.Text.toStdString();
    EXPECT_EQ(Asked.Default, QMessageBox::No);
    EXPECT_EQ(ReadFile(P), Bytes);
}

// Presses Enter in every message box that comes up, and remembers each box's text and the
// caption of its default button.
class TEnterPresser {
  public:
    // A message box runs its own event loop and blocks the code that opened it, so the key has to
    // come from a timer that fires inside that loop. The handler holds a pointer to this object
    // and stops with the timer, which is a member.
    TEnterPresser() {
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box) return;
            // Recorded before the key is sent, because Enter closes the box. The picture is
            // numbered after the entry is added, so the first one is box-1.png.
            Boxes.push_back(
                {Box->text(), Box->defaultButton() ? Box->defaultButton()->text() : QString()});
            Box->grab().save(Q(OutputDir() / ("box-" + std::to_string(Boxes.size()) + ".png")));
            QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Goes to the widget with the focus, as a real key would, or to the box itself when no
            // widget has it.
            QApplication::sendEvent(Box->focusWidget() ? Box->focusWidget() : Box, &Enter);
        });
        fTimer.start(20);
    }
    std::vector<std::pair<QString, QString>> Boxes;

  private:
    QTimer fTimer;
};

TEST(InteractiveWindow, EnterInTheQuestionBeforeShorteningAFileKeepsIt) {
    Application->Initialize();
    const std::string Bytes("kept\nwhole\0tail\n", 17);
    const auto P = WriteFile("nul-enter.txt", Bytes);
    // Made with true, unlike the fixture's window: this one shows real message boxes, which is
    // what the test is about.
    TEditorWindow W(true);
    W.show();
    // Must exist before the file is opened, because the warning box already blocks there until
    // somebody closes it.
    TEnterPresser Presser;
    ASSERT_TRUE(W.OpenFile(Q(P)));  // warns that the text was cut
    ASSERT_EQ(Presser.Boxes.size(), 1u);
    W.Memo()->SetModified(true);
    EXPECT_FALSE(W.Save());
    ASSERT_EQ(Presser.Boxes.size(), 2u);
    EXPECT_TRUE(Presser.Boxes[1].first.contains(QStringLiteral("shorter")))
        << Presser.Boxes[1].first.toStdString();
    EXPECT_EQ(Presser.Boxes[1].second.remove(QLatin1Char('&')), QStringLiteral("No"));
    EXPECT_EQ(ReadFile(P), Bytes);
    // Presser is destroyed before W, so nobody would answer a box raised while the window goes.
    // With the mark cleared there are no changes left to ask about.
    W.Memo()->SetModified(false);
}

TEST_F(Window, Utf16WithoutAMarkOpensWholeAndIsSavedAsItWas) {
    std::string Bytes;
    // Appends each character followed by a zero byte, which is UTF-16 with the low byte first. The
    // braces make a string of exactly these two bytes; a literal would end at the NUL.
    for (char c : std::string("first line\nsecond\n")) Bytes += std::string{c, '\0'};
    const auto P = WriteFile("utf16-nomark.txt", Bytes);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    EXPECT_FALSE(W->Memo()->LoadStoppedAtNull());
    EXPECT_EQ(W->Memo()->Text(), u"first line\r\nsecond\r\n");
    EXPECT_TRUE(W->StatusLine().contains(QStringLiteral("UTF-16")))
        << W->StatusLine().toStdString();
    W->Memo()->SetParsArray(1, u"2nd");
    ASSERT_TRUE(W->Save());
    std::string Expected;
    for (char c : std::string("first line\n2nd\n")) Expected += std::string{c, '\0'};
    // The edited file is again UTF-16 without a mark, and with LF although the memo holds CR LF.
    EXPECT_EQ(ReadFile(P), Expected);
}

// Asks nothing of the window but records every question and answers it with Answer.
struct TRecorder {
    std::vector<TQuestion> Questions;
    QMessageBox::StandardButton Answer = QMessageBox::Cancel;
    TAsker Asker() {
        // The asker keeps a pointer to the recorder, which must therefore stay where it is while
        // the window may ask. Answer is read at each question, so a test can change it between
        // saves.
        return [this](const TQuestion& Q) {
            Questions.push_back(Q);
            return Answer;
        };
    }
};

TEST_F(Window, ACharacterTheCodePageCannotHoldIsNeverLostSilently) {
    const std::string Bytes = "caf\xE9\n";
    const auto P = WriteFile("latin.txt", Bytes);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    TKestoMemo* M = W->Memo();
    // Behind the four letters of the word. The inserted blank is column 5 and the character that
    // code page 1252 lacks is column 6, the place the question has to name.
    M->SetSelStart(4);
    M->SetSelText(u" \u0101");
    // Nobody to ask: refused.
    EXPECT_THROW(W->Save(), EInvalidOperation);
    EXPECT_EQ(ReadFile(P), Bytes);
    TRecorder R;
    W->SetAsker(R.Asker());
    EXPECT_FALSE(W->Save());
    ASSERT_EQ(R.Questions.size(), 1u);
    EXPECT_TRUE(R.Questions[0].Text.contains(QStringLiteral("paragraph 1, column 6")))
        << R.Questions[0].Text.toStdString();
    EXPECT_EQ(ReadFile(P), Bytes);
    // Yes agrees to saving as UTF-8. The accented letter that was one byte in the file is then
    // written as two, and the status line shows the new encoding.
    R.Answer = QMessageBox::Yes;
    ASSERT_TRUE(W->Save());
    EXPECT_EQ(ReadFile(P), "caf\xC3\xA9 \xC4\x81\n");
    EXPECT_TRUE(W->StatusLine().endsWith(QStringLiteral("UTF-8, LF")))
        << W->StatusLine().toStdString();
    // Now UTF-8: saved without a question.
    ASSERT_TRUE(W->Save());
    // Two in all: the one cancelled and the one answered with yes. The last save adds none, as
    // UTF-8 can hold the text.
    EXPECT_EQ(R.Questions.size(), 2u);
}

TEST_F(Window, ASaveCancelledLaterKeepsTheFilesEncoding) {
    const std::string Bytes = "caf\xE9\r\nb\nc\n";
    const auto P = WriteFile("latin-mixed.txt", Bytes);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    // One edit that leads to two questions in a single save: code page 1252 cannot hold the new
    // character, and the file mixes CR LF with LF.
    W->Memo()->SetParsArray(1, u"\u0101");
    std::vector<QString> Asked;
    W->SetAsker([&](const TQuestion& Q) {
        Asked.push_back(Q.Text);
        // UTF-8: yes; then the question about the breaks: cancel.
        return Asked.size() == 1 ? QMessageBox::Yes : QMessageBox::Cancel;
    });
    EXPECT_FALSE(W->Save());
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_EQ(ReadFile(P), Bytes);
    // The first answer agreed to UTF-8, but the save did not go through. The memo must be back at
    // the file's own code page, or the next save would convert without asking.
    EXPECT_EQ(W->Memo()->Encoding()->CodePage(), 1252);
}

TEST_F(Window, MixedLineBreaksAreKeptOrMadeOneAsTheUserSays) {
    const std::string Bytes = "a\r\nb\nc\r\nd\n";
    TKestoMemo* M = W->Memo();
    TRecorder R;
    W->SetAsker(R.Asker());
    // Cancel leaves the file alone, Yes keeps each paragraph's own break, and No writes the same
    // break everywhere, here LF.
    struct {
        QMessageBox::StandardButton Answer;
        bool Saved;
        std::string After;
    } Cases[] = {{QMessageBox::Cancel, false, Bytes},
                 {QMessageBox::Yes, true, "a\r\nB\nc\r\nd\n"},
                 {QMessageBox::No, true, "a\nB\nc\nd\n"}};
    for (const auto& C : Cases) {
        const auto P = WriteFile("mixed-window.txt", Bytes);
        ASSERT_TRUE(W->OpenFile(Q(P)));
        // Emptied after the file is opened, so that only questions raised by the save are counted.
        R.Questions.clear();
        R.Answer = C.Answer;
        M->SetParsArray(1, u"B");
        EXPECT_EQ(W->Save(), C.Saved);
        ASSERT_EQ(R.Questions.size(), 1u);
        EXPECT_TRUE(R.Questions[0].Text.contains(QStringLiteral("2 CR LF, 2 LF")))
            << R.Questions[0].Text.toStdString();
        EXPECT_EQ(R.Questions[0].Default, QMessageBox::Yes);
        EXPECT_EQ(ReadFile(P), C.After);
        if (!C.Saved) continue;
        // Answered once for the file: the next save does as it said.
        M->SetParsArray(0, u"A");
        ASSERT_TRUE(W->Save());
        EXPECT_EQ(R.Questions.size(), 1u);
        // The expected text is the earlier one with its first letter replaced, so the breaks must
        // be the same as after the first save.
        EXPECT_EQ(ReadFile(P), "A" + C.After.substr(1));
    }
}

TEST_F(Window, TheSelectionIsPaintedInTheSelectionColours) {
    std::string Text;
    for (int i = 0; i < 12; ++i) Text += "selected text, line after line\n";
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("selection.txt", Text))));
    W->Memo()->SelectAll();
    const QImage I = W->Render(5000);
    I.save(Q(OutputDir() / "selection.png"));
    // The colour is resolved to plain red, green and blue first, so that it can be compared with
    // pixels.
    const TColor Back = ColorToRGB(W->Memo()->SelBackColor());
    const QRgb Want = qRgb(GetRValue(Back), GetGValue(Back), GetBValue(Back));
    const QImage Rgb = I.convertToFormat(QImage::Format_RGB32);
    int Selected = 0, Black = 0;
    // A region of 200 by 170 pixels, 34000 in all, near the upper left where the selected lines
    // stand. A pixel counts as black when its three channels add up to less than 60.
    for (int y = 30; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb c = Rgb.pixel(x, y);
            Selected += c == Want;
            Black += qRed(c) + qGreen(c) + qBlue(c) < 60;
        }
    // Inverted, the white around the letters would turn black instead.
    EXPECT_GT(Selected, 5000);
    EXPECT_LT(Black, Selected / 4);
}

TEST_F(Window, EveryTextHasAFixedPitchAndTabsOfEightUnlessItSaysOtherwise) {
    // A mode line in the style of vi, vim or Emacs sets the tab width, on the first line or a
    // later one. Words that merely contain its keywords, such as "tab-widths" or "nots=4", do not
    // count, and a width of 99 is not accepted, so these files keep 8.
    const struct {
        const char* Name;
        const char* Text;
        int32_t Tabs;
    } Cases[] = {{"plain.txt", "a\tb\n", 8},
                 {"code.cpp", "int a;\n", 8},
                 {"vim.cpp", "int a;\n// vim: set ts=4 sw=4:\n", 4},
                 {"vi.txt", "text\nvi: tabstop=2\n", 2},
                 {"emacs.c", "/* -*- mode: c; tab-width: 3 -*- */\nint a;\n", 3},
                 {"notamode.txt", "tab-widths: 3 and nots=4 vim:\n", 8},
                 {"toowide.txt", "# vim: ts=99\n", 8}};
    for (const auto& C : Cases) {
        // Names the file in the message of a check that fails further down in the loop.
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(W->OpenFile(Q(WriteFile(C.Name, C.Text))));
        EXPECT_EQ(W->Memo()->Font()->Name(), u"DejaVu Sans Mono");
        EXPECT_EQ(W->Memo()->TabStops(), C.Tabs);
    }
    W->NewFile();
    EXPECT_EQ(W->Memo()->TabStops(), 8);
    EXPECT_EQ(W->Memo()->Font()->Name(), u"DejaVu Sans Mono");
}

TEST_F(Window, AFileThatCannotBeOpenedLeavesTheTextAsItWas) {
    ASSERT_TRUE(W->OpenFile(QStringLiteral(KESTOEDIT_SAMPLE)));
    const String Before = W->Memo()->Text();
    // A folder cannot be opened as a file. The exception must come before anything in the window
    // is changed: the name, the text, the modified mark and the highlighter are compared with
    // those of the file opened before.
    EXPECT_THROW(W->OpenFile(Q(OutputDir())), EFOpenError);
    EXPECT_EQ(W->FileName(), QFileInfo(QStringLiteral(KESTOEDIT_SAMPLE)).absoluteFilePath());
    EXPECT_EQ(W->Memo()->Text(), Before);
    EXPECT_FALSE(W->Memo()->Modified());
    EXPECT_EQ(W->Memo()->Highlighter(), W->CPPHighlighter());
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
