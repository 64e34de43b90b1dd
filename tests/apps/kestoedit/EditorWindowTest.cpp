// kestoedit's window in this process: the status line follows the caret and the view
// toggles, the rule set follows the file's kind, and saving keeps what was read.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <QApplication>
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <map>
#include <memory>
#include <string>

#include "apps/kestoedit/EditorWindow.h"
#include "apps/kestoedit/SourceRules.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtInterop.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        W = std::make_unique<TEditorWindow>(false);
        W->show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        W.reset();
        Application->ProcessMessages();
    }
    // The caret's place as the status line shows it once the background formatting is done
    // (bounded, so that a status line that never settles fails instead of hanging).
    QString Position() const {
        Application->ProcessMessages();
        for (int i = 0; i < 2000 && W->StatusPending(); ++i) {
            QThread::msleep(5);
            Application->ProcessMessages();
        }
        EXPECT_FALSE(W->StatusPending());
        return W->StatusLine().section(QStringLiteral(" | "), 0, 0);
    }
    std::unique_ptr<TEditorWindow> W;
};

TEST_F(Window, TheStatusLineFollowsTheCaret) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("status.txt", "first\nsecond line\nthird\n"))));
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 1, line 1, column 1"));
    TKestoMemo* M = W->Memo();
    M->SetSelStart(M->PargrphOffset(1) + 7);
    Application->ProcessMessages();
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 2, line 2, column 8"));
    M->SetSelText(u"\r\n");
    Application->ProcessMessages();
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 3, line 3, column 1"));
    EXPECT_TRUE(W->StatusLine().endsWith(QStringLiteral("UTF-8, LF")));
}

TEST_F(Window, TypingUpdatesTheStatusLineAndTheModifiedMark) {
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("keys.txt", "ab\ncd\n"))));
    EXPECT_FALSE(W->isWindowModified());
    QWidget* Client = qt::ClientWidget(W->Memo());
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
    Press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Position(), QStringLiteral("Paragraph 2, line 2, column 1"));
    EXPECT_EQ(W->Memo()->ParsArray(0), u"x");
    EXPECT_EQ(W->Memo()->ParsArray(1), u"ab");
}

TEST_F(Window, TheLineCountsDisplayLinesAndFollowsTheWrapToggle) {
    std::string Long;
    for (int i = 0; i < 80; ++i) Long += "wrapping words ";
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("wrap.txt", "top\n" + Long + "\n"))));
    TKestoMemo* M = W->Memo();
    W->SetWordWrap(true);
    M->SetSelStart(M->PargrphOffset(2) - 2);  // the end of the long paragraph
    Application->ProcessMessages();
    const QString Wrapped = Position();
    EXPECT_TRUE(Wrapped.startsWith(QStringLiteral("Paragraph 2, line "))) << Wrapped.toStdString();
    EXPECT_NE(Wrapped, QStringLiteral("Paragraph 2, line 2, column 1201"));
    // Half the width: the caret's line is further down, without the caret moving.
    W->resize(W->width() / 2, W->height());
    const QString Narrow = Position();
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
    for (QAction* M : W->menuBar()->actions()) {
        if (M->text().remove(QLatin1Char('&')) != Menu || !M->menu()) continue;
        for (QAction* A : M->menu()->actions())
            if (A->text().remove(QLatin1Char('&')) == Item) return A;
    }
    ADD_FAILURE() << "no " << Menu.toStdString() << " > " << Item.toStdString();
    return nullptr;
}

TEST_F(Window, TheFileMenuHasTheStandardCommands) {
    const struct {
        const char* Item;
        QKeySequence::StandardKey Key;
    } Items[] = {{"Open...", QKeySequence::Open},
                 {"Save", QKeySequence::Save},
                 {"Save As...", QKeySequence::SaveAs},
                 {"Quit", QKeySequence::Quit}};
    for (const auto& I : Items) {
        QAction* A = MenuAction(W.get(), QStringLiteral("File"), QString::fromLatin1(I.Item));
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->shortcut(), QKeySequence(I.Key)) << I.Item;
    }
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
    Clipboard()->Clear();
    Application->ProcessMessages();
    for (const char* Off : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select all"}) EXPECT_FALSE(A[Off]->isEnabled()) << Off;

    M->SetSelText(u"hello world");
    EXPECT_TRUE(A["Undo"]->isEnabled());
    EXPECT_TRUE(A["Select all"]->isEnabled());
    EXPECT_FALSE(A["Cut"]->isEnabled());
    A["Select all"]->trigger();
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
    A["Undo"]->trigger();
    EXPECT_EQ(M->Text(), u"hello world");
    EXPECT_TRUE(A["Redo"]->isEnabled());
    A["Redo"]->trigger();
    EXPECT_EQ(M->Text(), u"hello worldhello world");
    EXPECT_FALSE(A["Redo"]->isEnabled());

    // Nothing that changes the text is offered by a read-only control.
    M->SetReadOnly(true);
    M->SelectAll();
    for (const char* Off : {"Undo", "Cut", "Paste"}) EXPECT_FALSE(A[Off]->isEnabled()) << Off;
    EXPECT_TRUE(A["Copy"]->isEnabled());
}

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

TEST_F(Window, TheRuleSetFollowsTheKindOfFile) {
    ASSERT_TRUE(W->OpenFile(QStringLiteral(KESTOEDIT_SAMPLE)));
    EXPECT_GT(W->Memo()->Keywords()->Count(), 80);
    EXPECT_EQ(W->Memo()->StartStopKeys()->Count(), 4);
    EXPECT_FALSE(W->Memo()->Modified());
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("notes.txt", "int x;\n"))));
    EXPECT_EQ(W->Memo()->Keywords()->Count(), 0);
    EXPECT_EQ(W->Memo()->StartStopKeys()->Count(), 0);
}

TEST_F(Window, SavingWritesTheEditedTextInTheFilesOwnFormat) {
    const auto P = WriteFile("edit.c", "\xEF\xBB\xBFint a;\r\nint b;\r\n");
    ASSERT_TRUE(W->OpenFile(Q(P)));
    TKestoMemo* M = W->Memo();
    M->SetSelStart(M->PargrphOffset(1));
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
    std::filesystem::remove(P);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    EXPECT_EQ(W->Memo()->CharCount(), 0);
    EXPECT_EQ(W->Memo()->StartStopKeys()->Count(), 4);
    W->Memo()->SetText(u"int main() {}\r\n");
    ASSERT_TRUE(W->Save());
    EXPECT_EQ(ReadFile(P), "int main() {}\n");
}

TEST_F(Window, AFileCutAtANulIsNotReplacedByTheShorterText) {
    const std::string Bytes("before\nmid\0after\n", 18);
    const auto P = WriteFile("nul.txt", Bytes);
    ASSERT_TRUE(W->OpenFile(Q(P)));
    EXPECT_TRUE(W->Memo()->LoadStoppedAtNull());
    EXPECT_THROW(W->Save(), EInvalidOperation);
    EXPECT_EQ(ReadFile(P), Bytes);
}

TEST_F(Window, AFileThatCannotBeOpenedLeavesTheTextAsItWas) {
    ASSERT_TRUE(W->OpenFile(QStringLiteral(KESTOEDIT_SAMPLE)));
    const String Before = W->Memo()->Text();
    EXPECT_THROW(W->OpenFile(Q(OutputDir())), EFOpenError);
    EXPECT_EQ(W->FileName(), QFileInfo(QStringLiteral(KESTOEDIT_SAMPLE)).absoluteFilePath());
    EXPECT_EQ(W->Memo()->Text(), Before);
    EXPECT_FALSE(W->Memo()->Modified());
    EXPECT_EQ(W->Memo()->StartStopKeys()->Count(), 4);
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
